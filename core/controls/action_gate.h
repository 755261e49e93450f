#pragma once

#include <memory>
#include <optional>

namespace tarvik {

// One action at a time for its owner (a page or a dialog): while one runs, a second start is
// refused, so a button pressed twice (by mouse, Space or Enter) sends one request. The ticket
// is held by the action's coroutine; it may outlive the owner, and ending it then is harmless.
class ActionGate {
public:
  class Ticket {
  public:
    Ticket(Ticket &&other) noexcept = default;
    Ticket &operator=(Ticket &&other) noexcept;
    Ticket(const Ticket &) = delete;
    Ticket &operator=(const Ticket &) = delete;
    ~Ticket(); // opens the gate again

  private:
    friend class ActionGate;
    explicit Ticket(std::shared_ptr<bool> running) : m_running(std::move(running)) {}
    std::shared_ptr<bool> m_running;
  };

  ActionGate() : m_running(std::make_shared<bool>(false)) {}
  ActionGate(const ActionGate &) = delete;
  ActionGate &operator=(const ActionGate &) = delete;

  // A ticket when no action runs; nothing while one does.
  std::optional<Ticket> tryEnter();
  bool isRunning() const { return *m_running; }

private:
  std::shared_ptr<bool> m_running;
};

} // namespace tarvik

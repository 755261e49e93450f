#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace tarvik {

// A value that arrives once, awaited by at most one coroutine. Setting it after the waiter is gone
// is harmless; awaiting after it was set completes at once.
//
// The waiter resumes on a queued call, after the event that set the value has been handled: a
// dialog that closes, or a navigator that removes a page in the middle of replacing its stack,
// finishes what it is doing before the opener's code runs again (and finds its page deleted).
template <typename T>
class Completion {
  struct State {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
  };

public:
  Completion() : m_state(std::make_shared<State>()) {}

  bool isDone() const { return m_state->value.has_value(); }

  // First call wins; later calls are ignored.
  void finish(T value)
  {
    if (m_state->value)
      return;
    m_state->value = std::move(value);
    std::coroutine_handle<> waiter = std::exchange(m_state->waiter, {});
    if (!waiter)
      return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    T await_resume() { return *state->value; }
  };
  Awaiter operator co_await() const { return Awaiter{m_state}; }

private:
  std::shared_ptr<State> m_state;
};

} // namespace tarvik

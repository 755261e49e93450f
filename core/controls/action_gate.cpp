/*
 * Tickets share the gate's flag: tryEnter sets it, and a ticket clears it when it ends or is
 * overwritten.
 */
#include "core/controls/action_gate.h"

namespace tarvik {

ActionGate::Ticket &ActionGate::Ticket::operator=(Ticket &&other) noexcept
{
  if (this != &other) {
    // The gate this ticket held reopens before it takes the other's.
    if (m_running)
      *m_running = false;
    m_running = std::move(other.m_running);
  }
  return *this;
}

ActionGate::Ticket::~Ticket()
{
  if (m_running)
    *m_running = false;
}

std::optional<ActionGate::Ticket> ActionGate::tryEnter()
{
  if (*m_running)
    return std::nullopt;
  *m_running = true;
  return Ticket(m_running);
}

} // namespace tarvik

/*
 * Counts the writers waiting for the write lock. A Waiting object adds one for its lifetime and,
 * when it goes, wakes letWaitingIn, which sleeps until the count reaches zero or the deadline
 * passes.
 */
#include "standin_backend/write_turns.h"

#include <QDeadlineTimer>

namespace standin {

WriteTurns::Waiting::Waiting(WriteTurns &turns) : m_turns(turns)
{
  QMutexLocker lock(&m_turns.m_mutex);
  ++m_turns.m_waiting;
}

WriteTurns::Waiting::~Waiting()
{
  QMutexLocker lock(&m_turns.m_mutex);
  --m_turns.m_waiting;
  m_turns.m_left.wakeAll();
}

void WriteTurns::letWaitingIn(int maxMs)
{
  const QDeadlineTimer deadline(maxMs);
  QMutexLocker lock(&m_mutex);
  while (m_waiting > 0 && !deadline.hasExpired())
    m_left.wait(&m_mutex, deadline);
}

WriteTurns &writeTurns(Backend &backend)
{
  return *std::static_pointer_cast<WriteTurns>(
      backend.areaState(QStringLiteral("database.write.turns"), [] { return std::make_shared<WriteTurns>(); }));
}

} // namespace standin

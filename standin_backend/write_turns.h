#pragma once

#include "standin_backend/standin.h"

#include <QMutex>
#include <QWaitCondition>

namespace standin {

// The writers that wait for the database's write lock. SQLite queues nobody: a waiting writer
// sleeps and tries again (up to 100 ms apart), so a call that commits a batch and begins the next
// at once would take the lock again before any of them woke. Such a call lets the writers that
// wait go first between its batches.
class WriteTurns {
public:
  // A writer asks for the lock; it leaves the queue once it holds the lock or has given up.
  class Waiting {
  public:
    explicit Waiting(WriteTurns &turns);
    ~Waiting();
    Waiting(const Waiting &) = delete;
    Waiting &operator=(const Waiting &) = delete;

  private:
    WriteTurns &m_turns;
  };

  // Returns once no writer waits any more, or after `maxMs`.
  void letWaitingIn(int maxMs);

private:
  QMutex m_mutex;
  QWaitCondition m_left;
  int m_waiting = 0;
};

WriteTurns &writeTurns(Backend &backend);

} // namespace standin

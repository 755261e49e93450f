#pragma once

#include <QMutex>
#include <QWaitCondition>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace standin {

// A few threads that run the handlers, so that one slow request never stalls the others. Tasks
// come in two lanes: quick tasks are taken first, and slow tasks (password hashing, key
// generation, large bodies) never occupy the last free thread, which stays for quick ones.
class WorkerPool {
public:
  enum class Lane { Quick, Slow };

  // `threads` workers (at least 2); `onThreadEnd` runs on each worker thread as it ends.
  WorkerPool(int threads, std::function<void()> onThreadEnd);
  ~WorkerPool();

  void post(Lane lane, std::function<void()> task);
  // Drops the queued tasks, lets the running ones finish and ends the threads.
  void stop();

private:
  void work();

  QMutex m_mutex;
  QWaitCondition m_wake;
  std::deque<std::function<void()>> m_quick;
  std::deque<std::function<void()>> m_slow;
  int m_slowRunning = 0;
  bool m_stopping = false;
  int m_size = 0;
  std::function<void()> m_onThreadEnd;
  std::vector<std::unique_ptr<QThread>> m_threads;
};

} // namespace standin

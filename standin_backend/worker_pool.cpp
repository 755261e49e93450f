/*
 * Runs posted tasks on a fixed set of threads that share two queues under one mutex. post adds a
 * task to a lane and wakes a thread. Each thread's work loop takes quick tasks before slow ones
 * and holds slow tasks back while m_size - 1 are already running. stop empties the queues and
 * joins the threads.
 */
#include "standin_backend/worker_pool.h"

#include <QThread>
#include <algorithm>

namespace standin {

WorkerPool::WorkerPool(int threads, std::function<void()> onThreadEnd)
    : m_size(std::max(2, threads)), m_onThreadEnd(std::move(onThreadEnd))
{
  for (int i = 0; i < m_size; ++i) {
    std::unique_ptr<QThread> thread(QThread::create([this] { work(); }));
    thread->setObjectName(QStringLiteral("standin-worker-%1").arg(i + 1));
    thread->start();
    m_threads.push_back(std::move(thread));
  }
}

WorkerPool::~WorkerPool()
{
  stop();
}

void WorkerPool::post(Lane lane, std::function<void()> task)
{
  QMutexLocker lock(&m_mutex);
  if (m_stopping)
    return;
  (lane == Lane::Quick ? m_quick : m_slow).push_back(std::move(task));
  m_wake.wakeOne();
}

void WorkerPool::stop()
{
  {
    QMutexLocker lock(&m_mutex);
    // A second call, such as the destructor's after an explicit stop, returns here.
    if (m_stopping && m_threads.empty())
      return;
    m_stopping = true;
    m_quick.clear();
    m_slow.clear();
    m_wake.wakeAll();
  }
  for (auto &thread : m_threads)
    thread->wait();
  m_threads.clear();
}

void WorkerPool::work()
{
  QMutexLocker lock(&m_mutex);
  while (true) {
    // e.g. with 4 threads at most 3 slow tasks run at once.
    const bool slowAllowed = !m_slow.empty() && m_slowRunning < m_size - 1;
    if (m_stopping)
      break;
    if (m_quick.empty() && !slowAllowed) {
      m_wake.wait(&m_mutex);
      continue;
    }
    const bool slow = m_quick.empty();
    auto &queue = slow ? m_slow : m_quick;
    std::function<void()> task = std::move(queue.front());
    queue.pop_front();
    if (slow)
      ++m_slowRunning;
    lock.unlock();
    task();
    task = nullptr; // whatever the task holds goes before the next one starts
    lock.relock();
    if (slow) {
      --m_slowRunning;
      m_wake.wakeOne(); // a slow task may now run on another thread
    }
  }
  lock.unlock();
  if (m_onThreadEnd)
    m_onThreadEnd();
}

} // namespace standin

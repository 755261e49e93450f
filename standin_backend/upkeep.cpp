// What the stand-in gives back while it runs. The write-ahead log is folded into the database and
// emptied once writers pause, or once it passes its bound while they go on: SQLite's own
// checkpoints after each commit cannot pass a reader that is still on an older snapshot, so under
// a steady mix of long reads the log would only grow. And the memory a large call took is handed
// back to the system once the call is done: the allocator keeps what a thread freed for that
// thread's next use, which in the application's process the window would otherwise carry, and
// large blocks are mapped on their own so that they go back as soon as they are freed.

#include "standin_backend/backend_impl.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace standin {

namespace {

// How often the log is looked at; it is folded in once it stayed unchanged from one look to the
// next.
constexpr int logLookMs = 1000;
// How long a checkpoint on the way waits for the readers and the writer of the moment; it tries
// again at the next look.
constexpr int logCheckpointWaitMs = 250;
// Memory is given back this long after a large call, when its answer has been written out, and
// once no other request is under way (handing it back costs the calls that run meanwhile: they
// take their memory from the system again). Under a steady load it goes back at the latest after
// `giveBackLatestMs`.
constexpr int giveBackDelayMs = 200;
constexpr int giveBackLatestMs = 2000;

// Blocks at least this large are mapped on their own.
constexpr int ownMappingBytes = 1024 * 1024;

} // namespace

void returnFreedMemoryPromptly()
{
#if defined(__GLIBC__)
  // A fixed bound also fixes the heap's trim bound at its default (128 KB).
  mallopt(M_MMAP_THRESHOLD, ownMappingBytes);
#endif
}

void Backend::Impl::startUpkeep(Backend &backend)
{
  if (logTimer)
    return;
  logTimer = new QTimer(&backend);
  logTimer->setInterval(logLookMs);
  QObject::connect(logTimer, &QTimer::timeout, &backend, [this] {
    const QFileInfo log(databasePath + QStringLiteral("-wal"));
    const qint64 size = log.exists() ? log.size() : 0;
    const QDateTime changed = log.exists() ? log.lastModified() : QDateTime();
    const bool paused = size == logSize && changed == logChanged;
    logSize = size;
    logChanged = changed;
    if (size == 0 || (!paused && size <= options.logLimitBytes) || !workers || checkpointQueued.exchange(true))
      return;
    // On a worker: copying the log may take a moment, which the backend's thread does not wait.
    workers->post(WorkerPool::Lane::Slow, [this] {
      checkpoint(logCheckpointWaitMs);
      checkpointQueued = false;
    });
  });
  logTimer->start();
}

bool Backend::Impl::checkpoint(int waitMs) const
{
  QSqlDatabase db = connectionForThisThread();
  if (!db.isOpen())
    return false;
  QSqlQuery q(db);
  q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));
  // TRUNCATE: the whole log copied, then cut to nothing once no reader is on it.
  const bool done =
      q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next() && q.value(0).toLongLong() == 0;
  q.finish();
  q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs));
  return done;
}

void Backend::Impl::giveBackSoon(Backend &backend)
{
  if (giveBackQueued.exchange(true))
    return;
  QMetaObject::invokeMethod(
      &backend, [this, &backend] { giveBackWhenIdle(backend, 0); }, Qt::QueuedConnection);
}

void Backend::Impl::giveBackWhenIdle(Backend &backend, int waitedMs)
{
  QTimer::singleShot(giveBackDelayMs, &backend, [this, &backend, waitedMs] {
    const int waited = waitedMs + giveBackDelayMs;
    if (!pending.empty() && waited < giveBackLatestMs) {
      giveBackWhenIdle(backend, waited);
      return;
    }
    giveBackQueued = false;
#if defined(__GLIBC__)
    // Every thread's free memory, not only the calling one's.
    malloc_trim(0);
#endif
  });
}

} // namespace standin

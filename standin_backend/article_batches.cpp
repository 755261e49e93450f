#include "standin_backend/article_batches.h"

#include "standin_backend/write_turns.h"

#include <QElapsedTimer>
#include <algorithm>

namespace standin {

namespace {

// Ids named to the database at once, as one JSON list.
constexpr qsizetype kIdsPerStatement = 1000;
// Rows of the first batch that changes articles: one row may hold 4 million characters.
constexpr qsizetype kFirstChangeRows = 4;
// How long a batch lets the writers that wait for it go first. A waiting writer tries again at
// most 100 ms apart, and one that waits behind another call's long transaction is not ours to wait for.
constexpr int kTurnMs = 200;

QList<qint64> sortedOnce(QList<qint64> ids)
{
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Ends the call before its next batch once the backend stops: the batches committed stay, and the
// stop waits for one batch, not for the whole library.
void endWhenStopping(const Call &call)
{
  if (call.backend.stopping())
    reject(StoppedCode, QStringLiteral("后台服务正在退出，操作已中止，已完成的部分已保存"));
}

// Lets the writers that wait go first, unless the batches run inside a transaction of the caller's,
// which keeps the lock whatever they do.
void letWaitingWritersIn(const Call &call)
{
  if (call.transactionDepth == 0)
    writeTurns(call.backend).letWaitingIn(kTurnMs);
}

} // namespace

void readArticlesInBatches(const Call &call, const QList<qint64> &ids, const QString &select, bool writes,
                           const std::function<qint64(const QSqlQuery &)> &row, const std::function<void()> &batchDone,
                           const BatchBounds &bounds)
{
  const QList<qint64> sorted = sortedOnce(ids);
  for (qsizetype next = 0; next < sorted.size();) {
    endWhenStopping(call);
    const auto batch = [&] {
      QElapsedTimer clock;
      clock.start();
      const qsizetype end = std::min(sorted.size(), next + kIdsPerStatement);
      qsizetype reached = end;
      {
        Filter named;
        named.idIn(QStringLiteral("id"), sorted.mid(next, end - next));
        QSqlQuery q = call.query(select + named.where() + QStringLiteral(" ORDER BY id"), named.values());
        qint64 bytes = 0;
        while (q.next()) {
          bytes += row(q);
          if (bytes >= bounds.maxBytes || clock.elapsed() >= bounds.maxMs) {
            reached = std::upper_bound(sorted.cbegin() + next, sorted.cbegin() + end, q.value(0).toLongLong()) -
                      sorted.cbegin();
            break;
          }
        }
      } // the reading ends here, before anything is written
      if (batchDone)
        batchDone();
      next = reached;
    };
    if (!writes) {
      batch();
      continue;
    }
    call.transaction(batch);
    if (next < sorted.size())
      letWaitingWritersIn(call);
  }
}

qint64 changeArticlesInBatches(const Call &call, const QList<qint64> &ids, const QString &idColumn,
                               const std::function<qint64(const Filter &batch)> &change, const BatchBounds &bounds)
{
  const QList<qint64> sorted = sortedOnce(ids);
  qint64 changed = 0;
  qsizetype rows = kFirstChangeRows;
  for (qsizetype next = 0; next < sorted.size();) {
    endWhenStopping(call);
    const qsizetype count = std::min(rows, sorted.size() - next);
    Filter batch;
    batch.idIn(idColumn, sorted.mid(next, count));
    QElapsedTimer clock;
    clock.start();
    call.transaction([&] { changed += change(batch); });
    next += count;
    // Rows of a few characters change by the thousand in the time one long text takes.
    const qint64 ms = clock.elapsed();
    if (ms < bounds.maxMs / 4)
      rows = std::min(rows * 2, kIdsPerStatement);
    else if (ms > bounds.maxMs)
      rows = std::max<qsizetype>(rows / 2, 1);
    if (next < sorted.size())
      letWaitingWritersIn(call);
  }
  return changed;
}

void stepInBatches(const Call &call, qsizetype count, const std::function<void(qsizetype)> &step,
                   const BatchBounds &bounds)
{
  for (qsizetype next = 0; next < count;) {
    endWhenStopping(call);
    call.transaction([&] {
      QElapsedTimer clock;
      clock.start();
      do
        step(next++);
      while (next < count && clock.elapsed() < bounds.maxMs);
    });
    if (next < count)
      letWaitingWritersIn(call);
  }
}

} // namespace standin

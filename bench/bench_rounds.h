#pragma once

// Timing of a request shape over many rounds, shared by the list benches.

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace bench {

inline constexpr int kWarmUp = 5;

inline double timedMs(const std::function<void()> &run)
{
  QElapsedTimer clock;
  clock.start();
  run();
  return clock.nsecsElapsed() / 1e6;
}

// CPU time of the whole process (client and backend threads), which other work on a shared machine
// does not inflate the way it inflates wall time.
inline double cpuMs()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The total of the last answer and how many rows it listed, set by each bench's request and printed
// beside the figures, so that a shape that lists nothing shows.
inline qint64 g_total = 0;
inline size_t g_listed = 0;

// Runs `run` kWarmUp times, then `rounds` times timed, and prints the median and slowest wall time
// and the CPU time of one run, what the last run listed and, where there is one, the goal (the
// median must stay at or under it) with whether it was met. Returns the median.
inline double report(const char *name, int rounds, const std::function<void()> &run, double goalMs = 0)
{
  for (int i = 0; i < kWarmUp; ++i)
    run();
  std::vector<double> times;
  const double cpuBefore = cpuMs();
  for (int i = 0; i < rounds; ++i)
    times.push_back(timedMs(run));
  const double cpuEach = (cpuMs() - cpuBefore) / rounds;
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("%-46s median %6.2f ms  slowest %6.2f ms  cpu %6.2f ms  (total %lld, listed %zu)", name, median,
              times.back(), cpuEach, static_cast<long long>(g_total), g_listed);
  if (goalMs > 0)
    std::printf("  goal <= %.0f ms: %s", goalMs, median <= goalMs ? "met" : "MISSED");
  std::printf("\n");
  std::fflush(stdout);
  return median;
}

// The query plan of `sql` (with `values` bound), one line under `name`, so that a scan shows where
// an index should be.
inline void printQueryPlan(const QSqlDatabase &db, const char *name, const QString &sql,
                           const QVariantList &values = {})
{
  QSqlQuery q(db);
  q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
  for (const QVariant &value : values)
    q.addBindValue(value);
  q.exec();
  std::printf("  plan %-22s", name);
  while (q.next())
    std::printf(" | %s", q.value(3).toString().toUtf8().constData());
  std::printf("\n");
}

} // namespace bench

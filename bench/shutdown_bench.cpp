// How long the stand-in takes to stop while a call over the whole article library runs: the
// executable (norvane) after SIGTERM, and the backend inside the application's process as the
// application quits (the backend torn down on its thread).
//
//   build/bench/shutdown_bench [articles] [KB of text each] [ms into the call]
//
// Fills a library of `articles` (20,003 of 32 KB by default) and starts
// "article.task.add" over all of them (a ticked select-all), then stops the stand-in `ms` (1,500 by
// default) into the call. Prints how long the call runs when left alone, the time from the stop to
// the end (the process's exit, or the backend gone), against the goal (1,000 ms), and what the call
// had committed by then: the articles marked and their tasks, always as many (no half batch).
// TARVIK_ASSET_DIR points it at another build's backend files.

#include "bench/norvane_process.h"
#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr double kGoalMs = 1000;

using bench::answerOf;
using bench::exec;
using bench::fail;
using bench::Fields;
using bench::withDatabase;

// What the call committed: the articles marked as running the task, and the tasks.
struct Committed {
  qint64 articles = 0;
  qint64 marked = 0;
  qint64 tasks = 0;
};

Committed committedIn(const QString &path)
{
  Committed c;
  withDatabase(path, [&](QSqlDatabase &db) {
    QSqlQuery q(db);
    const auto count = [&](const char *sql) {
      exec(q, QString::fromUtf8(sql));
      return q.next() ? q.value(0).toLongLong() : -1;
    };
    c.articles = count("SELECT COUNT(*) FROM articles");
    c.marked = count("SELECT COUNT(*) FROM articles WHERE msg = '正在配图'");
    c.tasks = count("SELECT COUNT(*) FROM article_tasks");
  });
  return c;
}

const Fields kTaskAdd = {{QStringLiteral("method"), QStringLiteral("article.task.add")},
                         {QStringLiteral("check_all"), QStringLiteral("true")},
                         {QStringLiteral("name"), QStringLiteral("配图")},
                         {QStringLiteral("arg"), QStringLiteral("{}")}};

// Runs the event loop for `ms`.
void spin(int ms)
{
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QNetworkAccessManager *initialisedClient(quint16 port)
{
  auto *manager = new QNetworkAccessManager;
  manager->setProxy(QNetworkProxy::NoProxy);
  answerOf(*manager, port, {{QStringLiteral("method"), QStringLiteral("api.init")}, {QStringLiteral("agent_id"), "1"}});
  return manager;
}

// The call over the whole library on the stand-in at `port`, and `stop` `stopAfterMs` into it,
// which returns once the stand-in is gone: how long that took.
double timeStop(quint16 port, int stopAfterMs, const std::function<void()> &stop)
{
  const std::unique_ptr<QNetworkAccessManager> manager(initialisedClient(port));
  QNetworkReply *call = testing::postMultipart(*manager, port, kTaskAdd);
  spin(stopAfterMs);
  if (call->isFinished())
    fail("the call ended before the stop: give more articles or an earlier stop");
  QElapsedTimer clock;
  clock.start();
  stop();
  const double ms = clock.nsecsElapsed() / 1e6;
  call->abort();
  delete call;
  return ms;
}

// The executable on `path`: how long the call takes when left alone.
double wholeCallMs(const QString &path)
{
  QProcess standin;
  const quint16 port = bench::startNorvane(standin, path);
  const std::unique_ptr<QNetworkAccessManager> manager(initialisedClient(port));
  QElapsedTimer clock;
  clock.start();
  answerOf(*manager, port, kTaskAdd);
  const double ms = clock.nsecsElapsed() / 1e6;
  standin.terminate();
  standin.waitForFinished(60000);
  return ms;
}

// The executable on `path`, sent SIGTERM `stopAfterMs` into the call: the time until it exited.
double signalledMs(const QString &path, int stopAfterMs)
{
  QProcess standin;
  const quint16 port = bench::startNorvane(standin, path);
  return timeStop(port, stopAfterMs, [&] {
    standin.terminate();
    if (!standin.waitForFinished(120000))
      fail("the stand-in did not exit within 2 minutes");
  });
}

// The backend in this process on `path`, as the application runs it, torn down `stopAfterMs` into
// the call as when the application quits: the time that took.
double tornDownMs(const QString &path, int stopAfterMs)
{
  standin::Options options;
  options.port = 0;
  options.databasePath = path;
  auto backend = std::make_unique<standin::Backend>(options);
  const quint16 port = backend->start();
  if (port == 0)
    fail("the stand-in did not listen");
  return timeStop(port, stopAfterMs, [&] { backend.reset(); });
}

void copyDatabase(const QString &from, const QString &to)
{
  for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
    QFile::remove(to + suffix);
  QFile::remove(QFileInfo(to).absoluteDir().filePath(QStringLiteral("standin.key")));
  if (!QFile::copy(from, to))
    fail("cannot copy the database");
}

void report(const char *where, double ms, int stopAfterMs, const Committed &c)
{
  std::printf("%s: stopped %d ms into article.task.add over %lld articles, gone %.0f ms later (goal <= %.0f: %s);"
              " committed: %lld articles marked, %lld tasks (%s)\n",
              where, stopAfterMs, static_cast<long long>(c.articles), ms, kGoalMs, ms <= kGoalMs ? "met" : "MISSED",
              static_cast<long long>(c.marked), static_cast<long long>(c.tasks),
              c.marked == c.tasks ? "whole batches" : "A HALF BATCH");
  std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
  standin::returnFreedMemoryPromptly();
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20003;
  const int kilobytes = argc > 2 ? std::max(0, std::atoi(argv[2])) : 32;
  const int stopAfterMs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1500;

  QTemporaryDir dir;
  const QString filled = dir.filePath(QStringLiteral("filled/standin.sqlite"));
  QDir().mkpath(dir.filePath(QStringLiteral("filled")));
  bench::makeDatabase(filled);
  bench::fillArticles(filled, count, qint64(kilobytes) * 1000);

  QDir().mkpath(dir.filePath(QStringLiteral("run")));
  const QString copy = dir.filePath(QStringLiteral("run/standin.sqlite"));
  copyDatabase(filled, copy);
  const double whole = wholeCallMs(copy);
  std::printf("article.task.add over %lld articles of %d KB, left alone: %.1f s\n",
              static_cast<long long>(committedIn(copy).articles), kilobytes, whole / 1000);

  copyDatabase(filled, copy);
  const double signalled = signalledMs(copy, stopAfterMs);
  report("norvane, SIGTERM", signalled, stopAfterMs, committedIn(copy));

  copyDatabase(filled, copy);
  const double torn = tornDownMs(copy, stopAfterMs);
  report("in the application's process, backend torn down", torn, stopAfterMs, committedIn(copy));
  return 0;
}

// Calls over the whole article library against the built stand-in (norvane, a process of its own),
// with a library of large articles: 163 of 2 MB each by default, each within the TXT import's bound.
//
//   build/bench/bulk_articles_bench [articles] [megabytes each]
//
// Each call runs in a fresh stand-in on a fresh copy of the filled database. Prints, per call, the
// stand-in's peak resident memory while it ran (its high-water mark, the database pages SQLite maps
// included), what it still held afterwards, how long the call took, and how long the quick writes
// sent one after another while it ran waited at the longest. The goals: no call past 300 MB, and
// no quick write waiting more than about a second (1,000 ms). TARVIK_ASSET_DIR points it at another
// build's backend files.

#include "bench/norvane_process.h"
#include "tests/support/peak_memory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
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

namespace {

constexpr double kPeakGoalMb = 300;
constexpr double kWaitGoalMs = 1000;

using bench::answerOf;
using bench::fail;
using bench::Fields;

void resetPeak(qint64 pid)
{
  QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
  if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
    fail("cannot reset the stand-in's peak (/proc/PID/clear_refs)");
}

// Runs `statements` on the database at `path` and folds the log back into it, so that the stand-in
// finds the articles in the database file as an operator's would be.
void runSql(const QString &path, const QStringList &statements)
{
  bench::withDatabase(path, [&](QSqlDatabase &db) {
    QSqlQuery q(db);
    for (const QString &statement : statements)
      bench::exec(q, statement);
    bench::exec(q, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  });
}

QNetworkReply *post(QNetworkAccessManager &manager, quint16 port, const Fields &fields)
{
  return testing::postMultipart(manager, port, fields);
}

struct Shape {
  const char *name;
  Fields request;
  QStringList setup; // SQL run on the copy before the stand-in starts
};

struct Figures {
  double peakMb = 0;
  double heldMb = 0;
  double seconds = 0;
  int quickWrites = 0;
  int quickFailures = 0;
  double longestWaitMs = 0;
  QByteArray answer;
};

// The stand-in on `path`; the call, with quick writes one after another while it runs.
Figures measure(const QString &path, const Fields &request)
{
  QProcess standin;
  const quint16 port = bench::startNorvane(standin, path);
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  answerOf(manager, port, {{QStringLiteral("method"), QStringLiteral("api.init")}, {QStringLiteral("agent_id"), "1"}});

  Figures figures;
  const qint64 pid = standin.processId();
  resetPeak(pid);
  QElapsedTimer clock;
  clock.start();
  QNetworkReply *bulk = post(manager, port, request);
  QEventLoop loop;
  bool quickOut = false;
  const auto maybeDone = [&] {
    if (bulk->isFinished() && !quickOut)
      loop.quit();
  };
  QObject::connect(bulk, &QNetworkReply::finished, &loop, [&] {
    figures.seconds = clock.nsecsElapsed() / 1e9;
    figures.peakMb = testing::statusKb("VmHWM:", QString::number(pid)) / 1024.0;
    figures.heldMb = testing::statusKb("VmRSS:", QString::number(pid)) / 1024.0;
    maybeDone();
  });
  // A category renamed again and again: a write of a few bytes, as quick as writes come. One sent
  // while the call runs counts, however long after the call it is answered.
  QElapsedTimer wait;
  std::function<void()> sendQuick = [&] {
    if (bulk->isFinished())
      return;
    quickOut = true;
    wait.start();
    QNetworkReply *quick = post(manager, port,
                                {{QStringLiteral("method"), QStringLiteral("article.cate.save")},
                                 {QStringLiteral("id"), QStringLiteral("4")},
                                 {QStringLiteral("name"), QStringLiteral("产品中心%1").arg(figures.quickWrites % 2)},
                                 {QStringLiteral("parent_id"), QStringLiteral("0")}});
    QObject::connect(quick, &QNetworkReply::finished, &loop, [&, quick] {
      quick->deleteLater();
      quickOut = false;
      if (!quick->readAll().startsWith("{\"code\":0"))
        ++figures.quickFailures;
      figures.longestWaitMs = std::max(figures.longestWaitMs, wait.nsecsElapsed() / 1e6);
      ++figures.quickWrites;
      sendQuick();
      maybeDone();
    });
  };
  // Once the call has begun its work.
  QTimer::singleShot(50, &loop, sendQuick);
  loop.exec();
  figures.answer = bulk->readAll().left(120);
  bulk->deleteLater();
  answerOf(manager, port, {{QStringLiteral("method"), QStringLiteral("api.exit")}});
  if (!standin.waitForFinished(10000))
    standin.kill();
  return figures;
}

} // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 163;
  const int megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;

  QTemporaryDir dir;
  const QString filled = dir.filePath(QStringLiteral("filled.sqlite"));
  bench::makeDatabase(filled);
  QElapsedTimer fillClock;
  fillClock.start();
  bench::fillArticles(filled, count, qint64(megabytes) * 1000 * 1000);
  std::printf("%d articles of %d MB filled in %.1f s (database %.0f MB)\n", count, megabytes,
              fillClock.nsecsElapsed() / 1e9, QFileInfo(filled).size() / 1048576.0);

  const auto all = [](const char *method, Fields more = {}) {
    return Fields{{QStringLiteral("method"), QString::fromLatin1(method)}, {QStringLiteral("check_all"), "true"}} +
           more;
  };
  const QString tasks = QStringLiteral("INSERT INTO article_tasks (article_id, name, ends_at) SELECT id, '配图', %1"
                                       " FROM articles");
  const QString running = QStringLiteral("UPDATE articles SET msg = '正在配图'");
  const QString publishing =
      QStringLiteral("INSERT INTO article_publish (gid, title, article_id, web_id, web_domain, send_time, status)"
                     " SELECT 1, '任务', id, 0, 'a.com', '2020-01-01T00:00:00', %1 FROM articles");
  const QList<Shape> shapes = {
      {"article.export.excel", all("article.export.excel"), {}},
      {"article.export.txt", all("article.export.txt"), {}},
      {"article.code.insert.all",
       all("article.code.insert.all", {{QStringLiteral("gid_list"), QStringLiteral("1")},
                                       {QStringLiteral("every"), QStringLiteral("100")},
                                       {QStringLiteral("max"), QStringLiteral("3")}}),
       {}},
      {"article.cate.set (added)",
       all("article.cate.set", {{QStringLiteral("cate_keys"), QStringLiteral("k3m9q2")}}),
       {}},
      {"article.task.add",
       all("article.task.add",
           {{QStringLiteral("name"), QStringLiteral("配图")}, {QStringLiteral("arg"), QStringLiteral("{}")}}),
       {}},
      {"article.task.stop", all("article.task.stop"), {tasks.arg(Q_INT64_C(99999999999999)), running}},
      {"article.search (ended tasks settled)",
       {{QStringLiteral("method"), QStringLiteral("article.search")}},
       {tasks.arg(0), running}},
      {"article.publish.search (tasks caught up)",
       {{QStringLiteral("method"), QStringLiteral("article.publish.search")}},
       {publishing.arg(0)}},
      {"article.publish.delete (back to drafts)",
       all("article.publish.delete", {{QStringLiteral("draft"), QStringLiteral("true")}}),
       {publishing.arg(1), QStringLiteral("UPDATE articles SET status = 2")}},
      {"article.cate.delete",
       {{QStringLiteral("method"), "article.cate.delete"}, {QStringLiteral("cate_id"), "6"}},
       {}},
      {"article.delete", all("article.delete"), {}},
  };

  const QString copy = dir.filePath(QStringLiteral("run.sqlite"));
  bool met = true;
  for (const Shape &shape : shapes) {
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
      QFile::remove(copy + suffix);
    if (!QFile::copy(filled, copy))
      fail("cannot copy the database");
    if (!shape.setup.isEmpty())
      runSql(copy, shape.setup);
    const Figures f = measure(copy, shape.request);
    const bool peakMet = f.peakMb <= kPeakGoalMb;
    const bool waitMet = f.longestWaitMs <= kWaitGoalMs && f.quickFailures == 0;
    met = met && peakMet && waitMet;
    std::printf("%-42s peak %6.0f MB (goal <= %.0f: %s)  held after %5.0f MB  %6.1f s  quick writes %4d, longest "
                "wait %6.0f ms (goal <= %.0f: %s)%s\n    %s\n",
                shape.name, f.peakMb, kPeakGoalMb, peakMet ? "met" : "MISSED", f.heldMb, f.seconds, f.quickWrites,
                f.longestWaitMs, kWaitGoalMs, waitMet ? "met" : "MISSED", f.quickFailures > 0 ? ", some FAILED" : "",
                f.answer.constData());
    std::fflush(stdout);
  }
  std::printf("%s\n", met ? "all goals met" : "some goals MISSED");
  return 0;
}

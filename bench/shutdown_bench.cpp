// How long the stand-in takes to stop while a call over the whole article library runs: the
// executable (norvane) after SIGTERM, and the backend inside the application's process as the
// application quits (the backend torn down on its thread).
//
//   build/bench/shutdown_bench [articles] [KB of text each] [ms into the call]
//
// Fills a library of `articles` (20,000 of 32 KB by default, beside the 3 sample articles) and starts
// "article.task.add" over all of them (a ticked select-all), then stops the stand-in `ms` (1,500 by
// default) into the call. Prints how long the call runs when left alone, the time from the stop to
// the end (the process's exit, or the backend gone), against the goal (1,000 ms), and what the call
// had committed by then: the articles marked and their tasks, always as many (no half batch).
// TARVIK_ASSET_DIR points it at another build's backend files.

#include "standin_backend/standin.h"
#include "tests/support/multipart_post.h"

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
#include <memory>

namespace {

constexpr double kGoalMs = 1000;

using Fields = QList<QPair<QString, QString>>;

[[noreturn]] void fail(const char *what)
{
  std::fprintf(stderr, "%s\n", what);
  std::exit(1);
}

// Runs `use` on a connection of its own to the database at `path`.
template <typename Use>
void withDatabase(const QString &path, Use use)
{
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(path);
    if (!db.open())
      fail("cannot open the database");
    use(db);
  }
  QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

void exec(QSqlQuery &q, const QString &sql)
{
  if (!q.exec(sql)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    std::exit(1);
  }
}

void fill(const QString &path, int count, int kilobytes)
{
  withDatabase(path, [&](QSqlDatabase &db) {
    QSqlQuery q(db);
    exec(q, QStringLiteral("BEGIN"));
    const QString paragraph =
        QStringLiteral("<p>%1</p>\n").arg(QStringLiteral("绿茶细嫩，水温以八十度左右为宜。").repeated(6));
    const QString content =
        paragraph.repeated(std::max<qint64>(1, qint64(kilobytes) * 1000 / paragraph.toUtf8().size()));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO articles (title, content, description, keywords, cate_ids, status)"
                                  " VALUES (?, ?, ?, '[\"绿茶\",\"冲泡\"]', '[6]', 1)"));
    for (int i = 1; i <= count; ++i) {
      insert.addBindValue(QStringLiteral("文章%1").arg(i));
      insert.addBindValue(content);
      insert.addBindValue(QStringLiteral("摘要%1").arg(i));
      if (!insert.exec())
        fail("filling failed");
    }
    exec(q, QStringLiteral("COMMIT"));
    exec(q, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
  });
}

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

QString standinProgram()
{
  return qEnvironmentVariable("TARVIK_ASSET_DIR", QStringLiteral(TARVIK_BENCH_ASSET_DIR)) + QStringLiteral("/norvane");
}

const Fields kTaskAdd = {{QStringLiteral("method"), QStringLiteral("article.task.add")},
                         {QStringLiteral("check_all"), QStringLiteral("true")},
                         {QStringLiteral("name"), QStringLiteral("配图")},
                         {QStringLiteral("arg"), QStringLiteral("{}")}};

QByteArray answerOf(QNetworkAccessManager &manager, quint16 port, const Fields &fields)
{
  QNetworkReply *reply = testing::postMultipart(manager, port, fields);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  reply->deleteLater();
  return reply->readAll();
}

// Runs the event loop for `ms`.
void spin(int ms)
{
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The executable on `path`: the call, and SIGTERM `stopAfterMs` into it (0: the call runs to its
// end). Returns the time from the signal to the exit, or the call's own time.
double runExecutable(const QString &path, int stopAfterMs)
{
  QProcess standin;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TARVIK_STANDIN_SAMPLE_DATA"), QStringLiteral("0"));
  standin.setProcessEnvironment(env);
  standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  standin.start(standinProgram(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), path});
  if (!standin.waitForReadyRead(30000))
    fail("the stand-in did not start");
  const quint16 port = quint16(standin.readLine().trimmed().split(':').last().toUInt());
  if (port == 0)
    fail("the stand-in did not listen");
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  answerOf(manager, port, {{QStringLiteral("method"), QStringLiteral("api.init")}, {QStringLiteral("agent_id"), "1"}});

  QElapsedTimer clock;
  clock.start();
  if (stopAfterMs <= 0) {
    answerOf(manager, port, kTaskAdd);
    const double ms = clock.nsecsElapsed() / 1e6;
    standin.terminate();
    standin.waitForFinished(60000);
    return ms;
  }
  QNetworkReply *call = testing::postMultipart(manager, port, kTaskAdd);
  spin(stopAfterMs);
  if (call->isFinished())
    fail("the call ended before the stop: give more articles or an earlier stop");
  clock.restart();
  standin.terminate();
  if (!standin.waitForFinished(120000))
    fail("the stand-in did not exit within 2 minutes");
  const double ms = clock.nsecsElapsed() / 1e6;
  call->abort();
  call->deleteLater();
  return ms;
}

// The backend in this process, as the application runs it, on `path`: the call, and the backend
// torn down `stopAfterMs` into it, as when the application quits.
double runInProcess(const QString &path, int stopAfterMs)
{
  standin::Options options;
  options.port = 0;
  options.databasePath = path;
  auto backend = std::make_unique<standin::Backend>(options);
  const quint16 port = backend->start();
  if (port == 0)
    fail("the stand-in did not listen");
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  answerOf(manager, port, {{QStringLiteral("method"), QStringLiteral("api.init")}, {QStringLiteral("agent_id"), "1"}});
  QNetworkReply *call = testing::postMultipart(manager, port, kTaskAdd);
  spin(stopAfterMs);
  if (call->isFinished())
    fail("the call ended before the stop: give more articles or an earlier stop");
  QElapsedTimer clock;
  clock.start();
  backend.reset();
  const double ms = clock.nsecsElapsed() / 1e6;
  call->abort();
  call->deleteLater();
  return ms;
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
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
  const int kilobytes = argc > 2 ? std::max(0, std::atoi(argv[2])) : 32;
  const int stopAfterMs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1500;

  QTemporaryDir dir;
  const QString filled = dir.filePath(QStringLiteral("filled/standin.sqlite"));
  QDir().mkpath(dir.filePath(QStringLiteral("filled")));
  {
    // The stand-in makes its tables and its sample articles, and leaves.
    QProcess standin;
    standin.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    standin.start(standinProgram(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), filled});
    if (!standin.waitForReadyRead(30000))
      fail("the stand-in did not start");
    standin.terminate();
    standin.waitForFinished(10000);
  }
  fill(filled, count, kilobytes);

  QDir().mkpath(dir.filePath(QStringLiteral("run")));
  const QString copy = dir.filePath(QStringLiteral("run/standin.sqlite"));
  copyDatabase(filled, copy);
  const double whole = runExecutable(copy, 0);
  std::printf("article.task.add over %lld articles of %d KB, left alone: %.1f s\n",
              static_cast<long long>(committedIn(copy).articles), kilobytes, whole / 1000);

  copyDatabase(filled, copy);
  const double signalled = runExecutable(copy, stopAfterMs);
  report("norvane, SIGTERM", signalled, stopAfterMs, committedIn(copy));

  copyDatabase(filled, copy);
  const double torn = runInProcess(copy, stopAfterMs);
  report("in the application's process, backend torn down", torn, stopAfterMs, committedIn(copy));
  return 0;
}

// What the stand-in gives back while it runs: its write-ahead log is folded into the database and
// emptied once writers pause or it passes its bound, when it stops and when its process gets
// SIGTERM, and the memory a large call took goes back to the system once the call is done.

#include "standin/standin_test_support.h"
#include "support/peak_memory.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>

namespace {

constexpr qint64 kMb = 1024 * 1024;

qint64 logBytes(const QString &database)
{
  const QFileInfo log(database + QStringLiteral("-wal"));
  return log.exists() ? log.size() : 0;
}

void exec(Backend &backend, const QString &sql)
{
  const Json none = Json::object();
  standin::Call call{backend, none, backend.database()};
  call.query(sql);
}

qint64 countOf(Backend &backend, const QString &sql)
{
  const Json none = Json::object();
  standin::Call call{backend, none, backend.database()};
  QSqlQuery q = call.query(sql);
  return q.next() ? q.value(0).toLongLong() : -1;
}

// Some MB written in one transaction: articles with long texts.
void writeArticles(Backend &backend, int count)
{
  exec(backend, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                               "INSERT INTO articles (title, content, status) SELECT '文章' || i, "
                               "hex(randomblob(2000)), 1 FROM n")
                    .arg(count));
}

// A connection of the test's own to `database`, on the calling thread, for `use`; removed after.
void withConnection(const QString &database, const QString &name, const std::function<void(QSqlDatabase &)> &use)
{
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
    if (db.open())
      use(db);
  }
  QSqlDatabase::removeDatabase(name);
}

} // namespace

class StandinUpkeepTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase()
  {
    // As the executable and the library set their process up.
    standin::returnFreedMemoryPromptly();
  }

  // Writers pause: the log is folded in and emptied without anyone asking. Stopping the backend
  // (the end of a run, "api.exit" in the application's process) empties it at once.
  void logEmptiedWhenWritersPause()
  {
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("standin.sqlite"));
    auto backend = startedBackend([&](standin::Options &options) { options.databasePath = database; });
    QVERIFY(backend);
    initialised(*backend, {{"method", "api.pid.get"}});
    const QString count = QStringLiteral("SELECT COUNT(*) FROM articles");
    const qint64 before = countOf(*backend, count);
    writeArticles(*backend, 1000);
    QVERIFY2(logBytes(database) > kMb, qPrintable(QString::number(logBytes(database))));
    QTRY_COMPARE_WITH_TIMEOUT(logBytes(database), 0, testing::kComesWithinMs);
    QCOMPARE(countOf(*backend, count), before + 1000);

    writeArticles(*backend, 1000);
    QVERIFY(logBytes(database) > kMb);
    backend->stop();
    QCOMPARE(logBytes(database), 0);
    QCOMPARE(countOf(*backend, count), before + 2000);
  }

  // Writers never pause while readers overlap, so that SQLite's own checkpoints can never start
  // the log over: once it passes its bound it is folded in and emptied all the same.
  void logCutWhileWritersGoOn()
  {
    constexpr qint64 kLimit = 2 * kMb;
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("standin.sqlite"));
    auto backend = startedBackend([&](standin::Options &options) {
      options.databasePath = database;
      options.logLimitBytes = kLimit;
    });
    QVERIFY(backend);
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    // About 5 MB a second, in writes of 50 KB.
    QThread *writer = QThread::create([&] {
      withConnection(database, QStringLiteral("writer"), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        while (!stop) {
          q.exec(QStringLiteral("BEGIN IMMEDIATE"));
          q.exec(QStringLiteral("INSERT INTO articles (title, content, status) "
                                "VALUES ('文章', hex(randomblob(25000)), 1)"));
          if (q.exec(QStringLiteral("COMMIT")))
            ++writes;
          QThread::msleep(10);
        }
      });
    });
    // Two readers, each on its snapshot for 100 ms, one starting halfway through the other's.
    QList<QThread *> readers;
    for (int i = 0; i < 2; ++i)
      readers.append(QThread::create([&, i] {
        QThread::msleep(ulong(50 * i));
        withConnection(database, QStringLiteral("reader-%1").arg(i), [&](QSqlDatabase &db) {
          QSqlQuery q(db);
          while (!stop) {
            q.exec(QStringLiteral("BEGIN"));
            q.exec(QStringLiteral("SELECT id FROM articles LIMIT 1"));
            q.next();
            q.finish();
            QThread::msleep(100);
            q.exec(QStringLiteral("COMMIT"));
          }
        });
      }));
    writer->start();
    for (QThread *reader : readers)
      reader->start();
    const auto finish = qScopeGuard([&] {
      stop = true;
      for (QThread *thread : readers + QList<QThread *>{writer}) {
        thread->wait();
        delete thread;
      }
    });

    QTRY_VERIFY_WITH_TIMEOUT(logBytes(database) > kLimit, testing::kComesWithinMs);
    QTRY_VERIFY2_WITH_TIMEOUT(logBytes(database) < kLimit / 2, qPrintable(QString::number(logBytes(database))),
                              testing::kComesWithinMs);
    // The writers went on meanwhile.
    const int writtenBefore = writes;
    QTRY_VERIFY_WITH_TIMEOUT(writes > writtenBefore + 10, testing::kComesWithinMs);
  }

  // SIGTERM ends the executable as "api.exit" does: it exits cleanly, its log folded in, and what
  // it acknowledged is in the database file itself.
  void sigtermFoldsTheLogIn()
  {
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("standin.sqlite"));
    QProcess norvane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVIK_STANDIN_SAMPLE_DATA"), QStringLiteral("0"));
    norvane.setProcessEnvironment(environment);
    norvane.start(QStringLiteral(TARVIK_NORVANE_PATH),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), database});
    QVERIFY(norvane.waitForStarted(testing::kComesWithinMs));
    QTRY_VERIFY_WITH_TIMEOUT(norvane.canReadLine(), testing::kComesWithinMs);
    const quint16 port = QString::fromUtf8(norvane.readLine()).trimmed().section(u':', -1).toUShort();
    QVERIFY(port != 0);
    QCOMPARE(postJson(port, {{"method", "api.init"}, {"agent_id", "1000"}}).value("code", -1), 0);
    constexpr int kScripts = 10;
    for (int i = 0; i < kScripts; ++i) {
      const Json saved = postJson(port, {{"method", "code.web.save"},
                                         {"id", "0"},
                                         {"base", "自定义"},
                                         {"setup", "{}"},
                                         {"script", QString(300000, QChar(u'a' + i))}});
      QCOMPARE(saved.value("code", -1), 0);
    }
    QVERIFY2(logBytes(database) > kMb, qPrintable(QString::number(logBytes(database))));

    norvane.terminate();
    QVERIFY(norvane.waitForFinished(testing::kComesWithinMs));
    QCOMPARE(norvane.exitStatus(), QProcess::NormalExit);
    QCOMPARE(norvane.exitCode(), 0);
    QCOMPARE(logBytes(database), 0);
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("after-sigterm"));
      db.setDatabaseName(database);
      QVERIFY(db.open());
      QSqlQuery q(db);
      QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), SUM(length(script)) FROM code_web")) && q.next());
      QCOMPARE(q.value(0).toInt(), kScripts);
      QCOMPARE(q.value(1).toLongLong(), qint64(kScripts) * 300000);
      QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
      QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("after-sigterm"));
  }

  // The whole list of 100,000 websites (what the product dialogs load at every opening) takes
  // tens of MB on a worker; once it is answered, the process is back within 50 MB of where it was.
  void largeCallGivesMemoryBack()
  {
#ifdef TARVIK_PEAK_FROM_RESET
    QSKIP("resident memory under AddressSanitizer holds the runtime's own reserves");
#endif
    auto backend = startedBackend();
    QVERIFY(backend);
    initialised(*backend, {{"method", "api.pid.get"}});
    exec(*backend, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                                  "INSERT INTO websites (domain, title, gid, host_id, host_name, app_base, ssl, "
                                  "status, msg, tip, up_time, created_at) SELECT 'site' || i || '.example.com', "
                                  "'站点 ' || i, 0, 1, '10.0.0.1', 'WordPress', 0, 1, '', '', 0, 0 FROM n"));
    // The list's copy, made by the first search of the website list, stays: it is where the
    // process is.
    QCOMPARE(postJson(backend->port(), {{"method", "web.search"}, {"page", "1"}, {"limit", "20"}}).value("code", -1),
             0);
    const qint64 beforeKb = testing::statusKb("VmRSS:");

    QByteArray whole = postForm(
        backend->port(),
        {{"method", "web.search"}, {"status", "1"}, {"status", "2"}, {"gid", ""}, {"host_id", ""}, {"keyword", ""}});
    QVERIFY2(whole.startsWith("{\"code\":0,") && whole.contains("\"total\":100000"), whole.left(200).constData());
    QVERIFY(whole.size() > 5 * kMb);
    whole = QByteArray();
    QTRY_VERIFY2_WITH_TIMEOUT(
        testing::statusKb("VmRSS:") - beforeKb < 50 * 1024,
        qPrintable(QStringLiteral("%1 kB before, %2 kB after").arg(beforeKb).arg(testing::statusKb("VmRSS:"))), 5000);
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinUpkeepTest)
#include "test_standin_upkeep.moc"

// A stop while a call over the whole article library runs: the call ends after the batch it is in,
// its committed batches stay whole, and the backend is gone in moments rather than once the call
// would have reached the library's end.

#include "standin/standin_test_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

namespace {

// Articles of the library, each made slow to mark (below): the call over all of them runs far
// longer than the bound, however fast the machine.
constexpr int kArticles = 1500;
// The stop's bound, generous for a loaded machine: the batch under way (a few rows) and the last
// checkpoint. Left to its end, the call takes many times as long.
constexpr int kStopBoundMs = 8000;

const Json kTaskAdd = {{"method", "article.task.add"}, {"check_all", "true"}, {"name", "配图"}, {"arg", "{}"}};

void exec(QSqlDatabase db, const QString &sql)
{
  QSqlQuery q(db);
  QVERIFY2(q.exec(sql), qPrintable(sql));
}

qint64 countOf(QSqlDatabase db, const QString &sql)
{
  QSqlQuery q(db);
  return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// `kArticles` short articles in place of the samples. Marking each one burns a few milliseconds
// of the database's time (a trigger that counts a join of 500 x 500 rows), as a long article does.
void fillSlowLibrary(QSqlDatabase db)
{
  exec(db, QStringLiteral("DELETE FROM articles"));
  exec(db, QStringLiteral("CREATE TABLE slow_rows (n INTEGER)"));
  exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                          " INSERT INTO slow_rows SELECT i FROM n"));
  exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                          " INSERT INTO articles (title, content, status) SELECT '文章' || i, '<p>茶</p>', 1 FROM n")
               .arg(kArticles));
  exec(db, QStringLiteral("CREATE TRIGGER slow_mark AFTER UPDATE OF msg ON articles"
                          " BEGIN SELECT COUNT(*) FROM slow_rows a, slow_rows b WHERE a.n + b.n > 0; END"));
}

// What the call committed, read from the database: the articles marked, their tasks, and the
// marked articles that lie past an unmarked one (batches go in id order, so none should).
struct Committed {
  qint64 marked = -1;
  qint64 tasks = -1;
  qint64 outOfOrder = -1;
};

Committed committedIn(QSqlDatabase db)
{
  return {countOf(db, QStringLiteral("SELECT COUNT(*) FROM articles WHERE msg = '正在配图'")),
          countOf(db, QStringLiteral("SELECT COUNT(*) FROM article_tasks")),
          countOf(db, QStringLiteral("SELECT COUNT(*) FROM articles WHERE msg <> '正在配图' AND id <"
                                     " (SELECT MAX(id) FROM articles WHERE msg = '正在配图')"))};
}

void verifyWholeBatches(const Committed &c)
{
  QVERIFY2(c.marked > 0 && c.marked < kArticles,
           qPrintable(QStringLiteral("%1 of %2 articles marked").arg(c.marked).arg(kArticles)));
  QCOMPARE(c.tasks, c.marked);
  QCOMPARE(c.outOfOrder, 0);
}

} // namespace

class StandinStopTest : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_database = m_folder->filePath(QStringLiteral("standin.sqlite"));
    m_backend = startedBackend([this](standin::Options &options) {
      options.databasePath = m_database;
      options.workerThreads = 4;
    });
    QVERIFY(m_backend);
    initialised(*m_backend, {{"method", "api.pid.get"}});
    fillSlowLibrary(m_backend->database());
  }
  void cleanup()
  {
    m_backend.reset();
    m_folder.reset();
  }

  void backendGoesBetweenBatches();
  void stopEndsCallBetweenBatches();

private:
  // Waits until the call has committed its first batch.
  void waitForFirstBatch()
  {
    QTRY_VERIFY_WITH_TIMEOUT(countOf(m_backend->database(), QStringLiteral("SELECT COUNT(*) FROM article_tasks")) > 0,
                             30000);
  }

  std::unique_ptr<QTemporaryDir> m_folder;
  QString m_database;
  std::unique_ptr<Backend> m_backend;
};

// The backend goes (the executable's SIGTERM, the application quitting) while "article.task.add"
// over the whole library runs on a worker: it is gone after the batch under way.
void StandinStopTest::backendGoesBetweenBatches()
{
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QList<QPair<QString, QString>> fields;
  for (auto it = kTaskAdd.begin(); it != kTaskAdd.end(); ++it)
    fields.append({QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>())});
  QNetworkReply *call = startPost(manager, m_backend->port(), fields);
  waitForFirstBatch();
  QVERIFY2(!call->isFinished(), "the call ended before the stop");

  QElapsedTimer clock;
  clock.start();
  m_backend.reset();
  const qint64 ms = clock.elapsed();
  QVERIFY2(ms < kStopBoundMs, qPrintable(QStringLiteral("the backend took %1 ms to go").arg(ms)));

  const QString name = QStringLiteral("stop-test");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_database);
    QVERIFY(db.open());
    verifyWholeBatches(committedIn(db));
  }
  QSqlDatabase::removeDatabase(name);
}

// "api.exit" (`stop`) while the call runs: the call answers that it stopped, in Chinese, after the
// batch under way; what it committed stays.
void StandinStopTest::stopEndsCallBetweenBatches()
{
  Json answer;
  std::unique_ptr<QThread> caller(QThread::create([&] { answer = m_backend->handle(kTaskAdd); }));
  caller->start();
  waitForFirstBatch();
  QVERIFY2(!caller->isFinished(), "the call ended before the stop");

  QElapsedTimer clock;
  clock.start();
  m_backend->stop();
  const bool ended = caller->wait(kStopBoundMs);
  const qint64 ms = clock.elapsed();
  if (!ended)
    caller->wait(); // the call must end before the backend goes
  QVERIFY2(ended, qPrintable(QStringLiteral("the call ran on for %1 ms after the stop").arg(ms)));
  QCOMPARE(answer.value("code", 0), int(standin::StoppedCode));
  QVERIFY2(isChinese(msgOf(answer)), qPrintable(msgOf(answer)));
  verifyWholeBatches(committedIn(m_backend->database()));
}

TARVIK_TEST_GUILESS_MAIN(StandinStopTest)
#include "test_standin_stop.moc"

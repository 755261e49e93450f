// Calls over the whole article library, each article a megabyte: what a call holds stays bounded
// however large the library, and a quick write waits for one batch of such a call, not for all of it.

#include "standin/standin_test_support.h"
#include "support/peak_memory.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QSqlQuery>
#include <QThread>
#include <atomic>

#include <malloc.h>

using namespace testing;

namespace {

constexpr int kArticles = 64;
// What a call may take beyond what it began with, whatever the library holds (64 MB here).
constexpr qint64 kBoundKb = 40 * 1024;

void exec(Backend &backend, const QString &sql)
{
  QSqlQuery q(backend.database());
  QVERIFY2(q.exec(sql), qPrintable(sql));
}

qint64 countOf(Backend &backend, const QString &sql)
{
  QSqlQuery q(backend.database());
  return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

// `count` articles of about `bytes` of text each, with their `status` and `msg`, in one transaction,
// in place of the sample articles.
void fillArticles(Backend &backend, int count, int bytes, int status = 1, const QString &msg = {})
{
  exec(backend, QStringLiteral("DELETE FROM articles"));
  const QString paragraph = QStringLiteral("<p>%1</p>").arg(QString(100, u'茶'));
  const QString content = paragraph.repeated(bytes / paragraph.toUtf8().size());
  exec(backend, QStringLiteral("BEGIN"));
  QSqlQuery insert(backend.database());
  insert.prepare(QStringLiteral("INSERT INTO articles (title, content, keywords, cate_ids, status, msg)"
                                " VALUES (?, ?, '[\"茶\"]', '[6]', ?, ?)"));
  for (int i = 0; i < count; ++i) {
    insert.addBindValue(QStringLiteral("文章%1").arg(i));
    insert.addBindValue(content);
    insert.addBindValue(status);
    insert.addBindValue(msg.isNull() ? QStringLiteral("") : msg);
    QVERIFY(insert.exec());
  }
  exec(backend, QStringLiteral("COMMIT"));
}

qint64 snippetGroup(Backend &backend)
{
  return countOf(backend, QStringLiteral("SELECT gid FROM code_snippets ORDER BY id LIMIT 1"));
}

} // namespace

class StandinBulkArticlesTest : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    m_backend = startedBackend([](standin::Options &options) { options.workerThreads = 4; });
    QVERIFY(m_backend);
    initialised(*m_backend, {{"method", "api.pid.get"}});
  }
  void cleanup() { m_backend.reset(); }

  void wholeLibraryCallsStayBounded_data();
  void wholeLibraryCallsStayBounded();
  void quickWriteGoesBetweenBatches();

private:
  std::unique_ptr<Backend> m_backend;
};

// Each call over 64 articles of a megabyte: its peak stays within a bound below the library's size.
// The database's pages that SQLite maps are left out (no map on this connection): they are the
// database's, not the call's.
void StandinBulkArticlesTest::wholeLibraryCallsStayBounded_data()
{
  QTest::addColumn<QString>("request"); // the call, as JSON; "GROUP" stands for a snippet group's id
  QTest::addColumn<int>("status");      // of the articles
  QTest::addColumn<QString>("msg");     // of the articles
  QTest::addColumn<QString>("setup");   // SQL run before the call
  QTest::addColumn<QString>("check");   // SQL that counts the articles the call changed

  const QString all = QStringLiteral("SELECT COUNT(*) FROM articles");
  QTest::newRow("export to a workbook") << R"({"method":"article.export.excel","check_all":"true"})" << 1 << ""
                                        << "" << all + " WHERE status = 2";
  QTest::newRow("export to text files") << R"({"method":"article.export.txt","check_all":"true"})" << 1 << ""
                                        << "" << all + " WHERE status = 2";
  QTest::newRow("code into every article")
      << R"({"method":"article.code.insert.all","check_all":"true","gid_list":["GROUP"],"every":"100","max":"3"})" << 1
      << ""
      << "" << all + " WHERE content LIKE '%promo%'";
  QTest::newRow("a category added") << R"({"method":"article.cate.set","check_all":"true","cate_keys":["k3m9q2"]})" << 1
                                    << ""
                                    << "" << all + " WHERE cate_ids = '[1,6]'";
  QTest::newRow("tasks queued") << R"({"method":"article.task.add","check_all":"true","name":"配图","arg":"{}"})" << 1
                                << ""
                                << "" << all + " WHERE msg = '正在配图'";
  const QString tasks = QStringLiteral("INSERT INTO article_tasks (article_id, name, ends_at) SELECT id, '配图', %1"
                                       " FROM articles");
  QTest::newRow("tasks stopped") << R"({"method":"article.task.stop","check_all":"true"})" << 1 << "正在配图"
                                 << tasks.arg(Q_INT64_C(99999999999999)) << all + " WHERE msg = ''";
  QTest::newRow("tasks that ended, settled by a search")
      << R"({"method":"article.search"})" << 1 << "正在配图" << tasks.arg(0) << all + " WHERE msg = ''";
  const QString publishing =
      QStringLiteral("INSERT INTO article_publish (gid, title, article_id, web_id, web_domain, send_time, status)"
                     " SELECT 1, '任务', id, 0, 'a.com', '2020-01-01T00:00:00', %1 FROM articles");
  QTest::newRow("published tasks caught up")
      << R"({"method":"article.publish.search"})" << 1 << "" << publishing.arg(0) << all + " WHERE status = 2";
  QTest::newRow("published tasks deleted, back to drafts")
      << R"({"method":"article.publish.delete","check_all":"true","draft":"true"})" << 2 << "" << publishing.arg(1)
      << all + " WHERE status = 1";
  QTest::newRow("their category deleted") << R"({"method":"article.cate.delete","cate_id":"6"})" << 1 << ""
                                          << "" << all + " WHERE cate_ids = '[]'";
  QTest::newRow("deleted") << R"({"method":"article.delete","check_all":"true"})" << 1 << ""
                           << "" << QStringLiteral("SELECT %1 - COUNT(*) FROM articles").arg(kArticles);
}

void StandinBulkArticlesTest::wholeLibraryCallsStayBounded()
{
  QFETCH(QString, request);
  QFETCH(int, status);
  QFETCH(QString, msg);
  QFETCH(QString, setup);
  QFETCH(QString, check);
  fillArticles(*m_backend, kArticles, 1024 * 1024, status, msg);
  if (!setup.isEmpty())
    exec(*m_backend, setup);
  exec(*m_backend, QStringLiteral("PRAGMA mmap_size = 0"));
  const Json call =
      Json::parse(request.replace(QStringLiteral("GROUP"), QString::number(snippetGroup(*m_backend))).toStdString());

  // What the process keeps of blocks freed earlier would take in some of the growth unseen.
  malloc_trim(0);
  QVERIFY(resetPeakRss());
  const qint64 beforeKb = statusKb("VmRSS:");
  const Json answer = m_backend->handle(call);
  const qint64 grownKb = statusKb("VmHWM:") - beforeKb;
  QVERIFY2(answer.value("code", -1) == 0, qPrintable(msgOf(answer)));
  QCOMPARE(countOf(*m_backend, check), kArticles);
#ifndef TARVIK_PEAK_FROM_RESET // the sanitizer keeps freed blocks resident for a while
  QVERIFY2(grownKb < kBoundKb, qPrintable(QStringLiteral("the peak grew by %1 kB").arg(grownKb)));
#else
  Q_UNUSED(grownKb);
#endif
}

// A call that inserts code into 80 articles, each insertion taking 25 ms: a quick write sent while it
// runs is answered before it ends, between two of its batches.
void StandinBulkArticlesTest::quickWriteGoesBetweenBatches()
{
  fillArticles(*m_backend, 80, 1024);
  standin::Registry &registry = m_backend->registry();
  const standin::Handler insert = *registry.find(QStringLiteral("article.code.insert"));
  std::atomic<bool> began = false;
  registry.replace(QStringLiteral("article.code.insert"), [insert, &began](standin::Call &call) {
    began = true;
    QThread::msleep(25);
    return insert(call);
  });

  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  const quint16 port = m_backend->port();
  QNetworkReply *bulk = startPost(manager, port,
                                  {{QStringLiteral("method"), QStringLiteral("article.code.insert.all")},
                                   {QStringLiteral("check_all"), QStringLiteral("true")},
                                   {QStringLiteral("gid_list"), QString::number(snippetGroup(*m_backend))}});
  QTRY_VERIFY_WITH_TIMEOUT(began, testing::kComesWithinMs);
  QNetworkReply *quick = startPost(manager, port,
                                   {{QStringLiteral("method"), QStringLiteral("article.cate.save")},
                                    {QStringLiteral("id"), QStringLiteral("0")},
                                    {QStringLiteral("name"), QStringLiteral("新分类")},
                                    {QStringLiteral("parent_id"), QStringLiteral("0")}});
  QTRY_VERIFY_WITH_TIMEOUT(quick->isFinished(), 30000);
  QVERIFY2(!bulk->isFinished(), "the quick write waited for the whole call");
  QTRY_VERIFY_WITH_TIMEOUT(bulk->isFinished(), 60000);
  const Json quickAnswer = Json::parse(quick->readAll().toStdString(), nullptr, false);
  const Json bulkAnswer = Json::parse(bulk->readAll().toStdString(), nullptr, false);
  QVERIFY2(quickAnswer.value("code", -1) == 0, qPrintable(msgOf(quickAnswer)));
  QVERIFY2(bulkAnswer.value("code", -1) == 0, qPrintable(msgOf(bulkAnswer)));
  QCOMPARE(bulkAnswer.value("total", 0), 80);
}

TARVIK_TEST_GUILESS_MAIN(StandinBulkArticlesTest)
#include "test_standin_bulk_articles.moc"

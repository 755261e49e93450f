// "web.search" reads a copy of the websites kept in memory: it matches keywords as the trigram
// index and LIKE do, orders and pages as the SQL did, and follows every change at once.

#include "standin/standin_test_support.h"

#include <QSqlQuery>

class StandinSearchTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase()
  {
    startInitialised(m_backend);
    QVERIFY(m_backend);
    const Json none = Json::object();
    standin::Call call{*m_backend, none, m_backend->database()};
    // id: domain, title, status, up_time, created_at
    const struct {
      const char *domain, *title;
      int status, upTime, createdAt;
    } sites[] = {
      {"tea.com;www.tea.com", "绿野茶园", 1, 50, 10},
      {"Shop.EXAMPLE.com", "ÉCOLE 茶园商城", 1, 40, 40},
      {"blog.cn", "100%_真", 0, 50, 30},
      {"ab.net", "cd 博客", 1, 10, 20},
      {"xn--abc.org", "Über", 1, 60, 50},
    };
    for (const auto &site : sites) {
      const qint64 id = standin::addWebsite(call, {{"domain", site.domain}, {"title", site.title}, {"host_id", 1}, {"status", site.status}});
      call.query(QStringLiteral("UPDATE websites SET up_time = ?, created_at = ? WHERE id = ?"), {site.upTime, site.createdAt, id});
    }
  }
  void cleanupTestCase() { m_backend.reset(); }

  void matches_data()
  {
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("expected"); // total:ids of the page
    const QString none;
    QTest::newRow("everything, newest id first") << QStringList{} << none << none << 1 << "5:5,4,3,2,1";
    QTest::newRow("up_time desc, ties by id") << QStringList{} << "web.up_time desc" << none << 1 << "5:5,3,1,2,4";
    QTest::newRow("up_time asc") << QStringList{} << "web.up_time asc" << none << 1 << "5:4,2,1,3,5";
    QTest::newRow("created_at desc") << QStringList{} << "web.created_at desc" << none << 1 << "5:5,2,3,4,1";
    QTest::newRow("second page") << QStringList{} << "web.up_time desc" << none << 2 << "5:2,4";
    QTest::newRow("past the end") << QStringList{} << none << none << 9 << "5:";
    QTest::newRow("installed tab") << QStringList{} << none << "installed" << 1 << "4:5,4,2,1";
    QTest::newRow("two Chinese characters") << QStringList{"茶园"} << none << none << 1 << "2:2,1";
    QTest::newRow("short ASCII, any case") << QStringList{"Ab"} << none << none << 1 << "2:5,4";
    QTest::newRow("long ASCII, any case") << QStringList{"EXAMPLE.COM"} << none << none << 1 << "1:2";
    QTest::newRow("long, non-ASCII case") << QStringList{"école"} << none << none << 1 << "1:2";
    QTest::newRow("short, non-ASCII case kept") << QStringList{"üb"} << none << none << 1 << "0:";
    QTest::newRow("short, same case") << QStringList{"Üb"} << none << none << 1 << "1:5";
    QTest::newRow("percent and underscore literal") << QStringList{"%_"} << none << none << 1 << "1:3";
    QTest::newRow("underscore is no wildcard") << QStringList{"0_"} << none << none << 1 << "0:";
    QTest::newRow("every word") << QStringList{"茶园", "tea"} << none << none << 1 << "1:1";
    QTest::newRow("not across domain and title") << QStringList{"netcd"} << none << none << 1 << "0:";
    QTest::newRow("second domain") << QStringList{"www.tea"} << none << none << 1 << "1:1";
  }
  void matches()
  {
    QFETCH(QStringList, keywords);
    QFETCH(QString, order);
    QFETCH(QString, tap);
    QFETCH(int, page);
    QFETCH(QString, expected);
    Json request{{"method", "web.search"}, {"page", std::to_string(page)}, {"limit", "3"}};
    if (page == 1)
      request["limit"] = "20";
    if (!keywords.isEmpty()) {
      request["keywords"] = Json::array();
      for (const QString &k : keywords)
        request["keywords"].push_back(k.toStdString());
    }
    if (!order.isEmpty())
      request["order_by"] = order.toStdString();
    if (!tap.isEmpty())
      request["tap"] = tap.toStdString();
    QCOMPARE(idsOf(m_backend->handle(request)), expected);
  }

  // Every kind of change shows in the next search: a new website, a changed title or status, a
  // deletion.
  void followsChanges()
  {
    const Json byWord{{"method", "web.search"}, {"keywords", Json::array({"新标题"})}};
    QCOMPARE(idsOf(m_backend->handle(byWord)), QStringLiteral("0:"));
    const Json none = Json::object();
    standin::Call call{*m_backend, none, m_backend->database()};
    const qint64 added = standin::addWebsite(call, {{"domain", "new.com"}, {"title", "新标题"}, {"host_id", 1}});
    QCOMPARE(idsOf(m_backend->handle(byWord)), QStringLiteral("1:%1").arg(added));
    call.query(QStringLiteral("UPDATE websites SET title = '新标题二' WHERE id = 4"));
    QCOMPARE(idsOf(m_backend->handle(byWord)), QStringLiteral("2:%1,4").arg(added));
    call.query(QStringLiteral("UPDATE websites SET status = 0 WHERE id = 4"));
    QCOMPARE(idsOf(m_backend->handle(Json{{"method", "web.search"}, {"tap", "installed"}, {"keywords", Json::array({"新标题"})}})),
             QStringLiteral("1:%1").arg(added));
    standin::deleteWebsites(call, {added});
    QCOMPARE(idsOf(m_backend->handle(byWord)), QStringLiteral("1:4"));
  }

private:
  static QString idsOf(const Json &answer)
  {
    QStringList ids;
    for (const Json &w : answer.value("web_list", Json::array()))
      ids << QString::number(w["id"].get<qint64>());
    return QStringLiteral("%1:%2").arg(answer.value("total", qint64(-1))).arg(ids.join(u','));
  }

  std::unique_ptr<Backend> m_backend;
};

QTEST_GUILESS_MAIN(StandinSearchTest)
#include "test_standin_search.moc"

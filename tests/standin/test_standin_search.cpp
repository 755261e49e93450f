// "web.search" reads a copy of the websites kept in memory: it matches keywords as the trigram
// index and LIKE do, orders and pages as the SQL did, and follows every change at once.

#include "standin/standin_test_support.h"

#include <QRandomGenerator>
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

  // The copy is brought up to date from the changed rows only. After each kind of change (single
  // and bulk inserts, updates of texts, order keys, status and ids, deletions, more changes than
  // the log keeps, many rewrites of one text) every search lists what the table itself gives.
  void followsEveryKindOfChange()
  {
    auto backend = startedBackend();
    QVERIFY(backend);
    initialised(*backend, {{"method", "api.pid.get"}});
    const Json none = Json::object();
    standin::Call call{*backend, none, backend->database()};
    const char *const words[] = {"茶园", "绿野", "AB", "cd", "x"};
    QRandomGenerator random(2026);
    auto pick = [&] { return QString::fromUtf8(words[random.bounded(5)]); };
    auto insert = [&](int count) {
      call.transaction([&] {
        for (int i = 0; i < count; ++i)
          call.query(QStringLiteral("INSERT INTO websites (domain, title, gid, host_id, host_name, app_base, ssl, status, msg, "
                                    "tip, up_time, created_at) VALUES (?, ?, 1, 1, '', '', 0, ?, '', '', ?, ?)"),
                     {pick() + QStringLiteral("%1.com").arg(random.bounded(1000)), pick() + pick(), random.bounded(2),
                      random.bounded(20), random.bounded(20)});
      });
    };
    const auto sameAsTable = [&](const char *step) {
      // Each search beside the table's own answer: LIKE reads two-character words as the search does.
      const struct {
        const char *word, *order, *tap, *sql;
        int page, limit;
      } searches[] = {
        {"茶园", "web.up_time desc", "", "ORDER BY up_time DESC, id DESC", 1, 1000},
        {"ab", "web.id asc", "installed", "ORDER BY id", 2, 7},
        {"", "web.created_at desc", "", "ORDER BY created_at DESC, id DESC", 3, 50},
        {"x", "web.up_time asc", "", "ORDER BY up_time, id", 1, 20},
      };
      for (const auto &s : searches) {
        QString where = QStringLiteral(" WHERE 1");
        QVariantList values;
        if (*s.word) {
          where += QStringLiteral(" AND (domain LIKE ? OR title LIKE ?)");
          values << QStringLiteral("%%1%").arg(QString::fromUtf8(s.word)) << QStringLiteral("%%1%").arg(QString::fromUtf8(s.word));
        }
        if (*s.tap)
          where += QStringLiteral(" AND status > 0");
        QSqlQuery q = call.query(QStringLiteral("SELECT id FROM websites") + where + u' ' + QLatin1String(s.sql), values);
        QStringList all;
        while (q.next())
          all << q.value(0).toString();
        const QString expected =
          QStringLiteral("%1:%2").arg(all.size()).arg(all.mid((s.page - 1) * s.limit, s.limit).join(u','));
        Json request{{"method", "web.search"}, {"page", s.page}, {"limit", s.limit}, {"order_by", s.order}};
        if (*s.word)
          request["keywords"] = Json::array({s.word});
        if (*s.tap)
          request["tap"] = s.tap;
        const QString listed = idsOf(backend->handle(request));
        if (listed != expected)
          QFAIL(qPrintable(QStringLiteral("after %1, %2 %3: %4, the table gives %5")
                             .arg(QLatin1String(step), QString::fromUtf8(s.word), QLatin1String(s.order), listed, expected)));
      }
    };
    auto someId = [&] {
      QSqlQuery q = call.query(QStringLiteral("SELECT id FROM websites ORDER BY random() LIMIT 1"));
      return q.next() ? q.value(0).toLongLong() : 0;
    };

    insert(300);
    sameAsTable("the first inserts");
    for (int round = 0; round < 20; ++round) {
      insert(1);
      sameAsTable("one insert");
      call.query(QStringLiteral("UPDATE websites SET title = ? WHERE id = ?"), {pick() + pick(), someId()});
      sameAsTable("a new title");
      call.query(QStringLiteral("UPDATE websites SET domain = ? WHERE id = ?"), {pick() + QStringLiteral(".net"), someId()});
      sameAsTable("a new domain");
      call.query(QStringLiteral("UPDATE websites SET up_time = ?, created_at = ? WHERE id = ?"),
                 {random.bounded(20), random.bounded(20), someId()});
      sameAsTable("new times");
      call.query(QStringLiteral("UPDATE websites SET status = 1 - status WHERE id = ?"), {someId()});
      sameAsTable("a new status");
      call.query(QStringLiteral("DELETE FROM websites WHERE id = ?"), {someId()});
      sameAsTable("a deletion");
    }
    call.query(QStringLiteral("UPDATE websites SET id = id + 100000 WHERE id = ?"), {someId()});
    sameAsTable("a new id");
    call.query(QStringLiteral("UPDATE websites SET up_time = up_time + 3, title = title || 'x' WHERE id % 3 = 0"));
    sameAsTable("a bulk update");
    call.query(QStringLiteral("DELETE FROM websites WHERE id % 4 = 0"));
    sameAsTable("a bulk deletion");
    insert(25000); // more than the log keeps: the copy is read again whole
    sameAsTable("a bulk insert");
    const qint64 rewritten = someId();
    call.transaction([&] {
      for (int i = 0; i < 300; ++i)
        call.query(QStringLiteral("UPDATE websites SET title = ? WHERE id = ?"), {QString(5000, u'z') + QString::number(i), rewritten});
    });
    call.query(QStringLiteral("UPDATE websites SET title = title || '茶园' WHERE id = ?"), {rewritten});
    sameAsTable("many new titles of one website");
    call.query(QStringLiteral("DELETE FROM websites"));
    sameAsTable("deleting everything");
    insert(5);
    sameAsTable("inserts into an empty table");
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

// "web.search" reads a copy of the websites kept in memory: it matches keywords as the trigram
// index and LIKE do, orders and pages as the SQL did, and follows every change at once.
// "host.search" reads a copy of the server records: it lists what the host table gives after
// every change, with passwords for the session key of the moment.

#include "standin/standin_test_support.h"
#include "standin_backend/host_list.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>

class StandinSearchTest : public QObject {
  Q_OBJECT
private slots:
  // Starts the shared backend and seeds five websites; the expected rows in matches_data assume
  // these get ids 1 to 5 in the order listed, so adding or reordering entries changes every
  // expected string there.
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
      const qint64 id = standin::addWebsite(
          call, {{"domain", site.domain}, {"title", site.title}, {"host_id", 1}, {"status", site.status}});
      // Setting up_time and created_at straight in the table, after addWebsite, makes the two
      // order keys exactly the numbers in this struct.
      call.query(QStringLiteral("UPDATE websites SET up_time = ?, created_at = ? WHERE id = ?"),
                 {site.upTime, site.createdAt, id});
    }
  }
  void cleanupTestCase() { m_backend.reset(); }

  // Each row gives keywords, order_by, tap and page; an empty QString means the field is left out
  // of the request, so the search's defaults apply.
  void matches_data()
  {
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("tap");
    QTest::addColumn<int>("page");
    // For example, "5:2,4" means a total of 5 matching sites, of which this page holds ids 2 and
    // 4.
    QTest::addColumn<QString>("expected"); // total:ids of the page
    const QString none;
    QTest::newRow("everything, newest id first") << QStringList{} << none << none << 1 << "5:5,4,3,2,1";
    // up_time is 60 for id 5, 50 for ids 1 and 3, 40 for id 2 and 10 for id 4; the two 50s tie and
    // fall back to id descending, giving 5,3,1,2,4.
    QTest::newRow("up_time desc, ties by id") << QStringList{} << "web.up_time desc" << none << 1 << "5:5,3,1,2,4";
    QTest::newRow("up_time asc") << QStringList{} << "web.up_time asc" << none << 1 << "5:4,2,1,3,5";
    QTest::newRow("created_at desc") << QStringList{} << "web.created_at desc" << none << 1 << "5:5,2,3,4,1";
    // Pages after the first use a limit of 3 (see matches), so page 2 of the up_time order is the
    // fourth and fifth entries, 2 and 4, while the total stays 5.
    QTest::newRow("second page") << QStringList{} << "web.up_time desc" << none << 2 << "5:2,4";
    // A page beyond the last one still reports the full total but lists no ids.
    QTest::newRow("past the end") << QStringList{} << none << none << 9 << "5:";
    QTest::newRow("installed tab") << QStringList{} << none << "installed" << 1 << "4:5,4,2,1";
    QTest::newRow("two Chinese characters") << QStringList{"茶园"} << none << none << 1 << "2:2,1";
    // Two-character keywords fold ASCII case: "Ab" finds ab.net (id 4) and the "ab" inside
    // xn--abc.org (id 5).
    QTest::newRow("short ASCII, any case") << QStringList{"Ab"} << none << none << 1 << "2:5,4";
    QTest::newRow("long ASCII, any case") << QStringList{"EXAMPLE.COM"} << none << none << 1 << "1:2";
    // A keyword of three or more characters also folds non-ASCII case, so "école" finds "ÉCOLE"; a
    // two-character "üb" does not find "Über", while "Üb" in the same case does.
    QTest::newRow("long, non-ASCII case") << QStringList{"école"} << none << none << 1 << "1:2";
    QTest::newRow("short, non-ASCII case kept") << QStringList{"üb"} << none << none << 1 << "0:";
    QTest::newRow("short, same case") << QStringList{"Üb"} << none << none << 1 << "1:5";
    QTest::newRow("percent and underscore literal") << QStringList{"%_"} << none << none << 1 << "1:3";
    // If '_' were a wildcard, "0_" would match the "00" or "0%" in "100%_真"; no match proves it is
    // read literally.
    QTest::newRow("underscore is no wildcard") << QStringList{"0_"} << none << none << 1 << "0:";
    // Every keyword has to match: id 2 has 茶园 but no "tea", so only id 1 remains.
    QTest::newRow("every word") << QStringList{"茶园", "tea"} << none << none << 1 << "1:1";
    // "netcd" would match only if the domain "ab.net" and the title "cd 博客" were joined, so an
    // empty result shows that each field is searched on its own.
    QTest::newRow("not across domain and title") << QStringList{"netcd"} << none << none << 1 << "0:";
    // Domains are separated by ';' and each one is searched, so the second domain of id 1 is
    // found.
    QTest::newRow("second domain") << QStringList{"www.tea"} << none << none << 1 << "1:1";
  }
  void matches()
  {
    QFETCH(QStringList, keywords);
    QFETCH(QString, order);
    QFETCH(QString, tap);
    QFETCH(int, page);
    QFETCH(QString, expected);
    // page and limit go as strings here and as numbers in followsEveryKindOfChange, so the search
    // has to accept both forms.
    Json request{{"method", "web.search"}, {"page", std::to_string(page)}, {"limit", "3"}};
    // Page 1 asks for 20 so that all five sites fit; the other pages use 3 so that paging is
    // actually exercised.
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
    // Runs on m_backend after matches, so its seeded rows 1 to 5 are still there; none of them
    // contains 新标题 until this test adds it.
    const Json byWord{{"method", "web.search"}, {"keywords", Json::array({"新标题"})}};
    QCOMPARE(idsOf(m_backend->handle(byWord)), QStringLiteral("0:"));
    const Json none = Json::object();
    standin::Call call{*m_backend, none, m_backend->database()};
    const qint64 added = standin::addWebsite(call, {{"domain", "new.com"}, {"title", "新标题"}, {"host_id", 1}});
    // The new site's id comes after 5, so with newest id first it is listed before id 4 in the
    // next check.
    QCOMPARE(idsOf(m_backend->handle(byWord)), QStringLiteral("1:%1").arg(added));
    call.query(QStringLiteral("UPDATE websites SET title = '新标题二' WHERE id = 4"));
    // '新标题二' contains the keyword, so changing the title of id 4 alone adds it to the results.
    QCOMPARE(idsOf(m_backend->handle(byWord)), QStringLiteral("2:%1,4").arg(added));
    call.query(QStringLiteral("UPDATE websites SET status = 0 WHERE id = 4"));
    // With status 0, id 4 drops out of the installed tab but still matches without a tap, as the
    // last check shows.
    QCOMPARE(idsOf(m_backend->handle(
                 Json{{"method", "web.search"}, {"tap", "installed"}, {"keywords", Json::array({"新标题"})}})),
             QStringLiteral("1:%1").arg(added));
    standin::deleteWebsites(call, {added});
    // This leaves id 4 with the new title and status 0 in the shared backend; no later test uses
    // m_backend.
    QCOMPARE(idsOf(m_backend->handle(byWord)), QStringLiteral("1:4"));
  }

  // The copy is brought up to date from the changed rows only. After each kind of change (single
  // and bulk inserts, updates of texts, order keys, status and ids, deletions, more changes than
  // the log keeps, many rewrites of one text) every search lists what the table itself gives.
  void followsEveryKindOfChange()
  {
    // Uses a fresh backend so that the thousands of random rows never reach the fixed data that
    // matches relies on.
    auto backend = startedBackend();
    QVERIFY(backend);
    initialised(*backend, {{"method", "api.pid.get"}});
    const Json none = Json::object();
    standin::Call call{*backend, none, backend->database()};
    const char *const words[] = {"茶园", "绿野", "AB", "cd", "x"};
    // The fixed seed makes words, statuses and times the same on every run; the rows chosen by
    // someId use SQLite's random() and still vary.
    QRandomGenerator random(2026);
    auto pick = [&] { return QString::fromUtf8(words[random.bounded(5)]); };
    // Inserts with plain SQL in one transaction, bypassing addWebsite, so the search can only
    // learn of these rows from the table itself.
    auto insert = [&](int count) {
      call.transaction([&] {
        for (int i = 0; i < count; ++i)
          call.query(QStringLiteral(
                         "INSERT INTO websites (domain, title, gid, host_id, host_name, app_base, ssl, status, msg, "
                         "tip, up_time, created_at) VALUES (?, ?, 1, 1, '', '', 0, ?, '', '', ?, ?)"),
                     {pick() + QStringLiteral("%1.com").arg(random.bounded(1000)), pick() + pick(), random.bounded(2),
                      random.bounded(20), random.bounded(20)});
      });
    };
    // Fails at the first search whose total and page of ids differ from the same query run on the
    // table, naming the step.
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
          values << QStringLiteral("%%1%").arg(QString::fromUtf8(s.word))
                 << QStringLiteral("%%1%").arg(QString::fromUtf8(s.word));
        }
        // The installed tab is compared with status > 0.
        if (*s.tap)
          where += QStringLiteral(" AND status > 0");
        QSqlQuery q =
            call.query(QStringLiteral("SELECT id FROM websites") + where + u' ' + QLatin1String(s.sql), values);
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
          QFAIL(qPrintable(
              QStringLiteral("after %1, %2 %3: %4, the table gives %5")
                  .arg(QLatin1String(step), QString::fromUtf8(s.word), QLatin1String(s.order), listed, expected)));
      }
      // The whole list the product dialogs choose from (no `limit`): record for record the table's.
      QSqlQuery rows = call.query(
          QStringLiteral("SELECT id, title, domain, status FROM websites WHERE status IN (1) ORDER BY id DESC"));
      Json table = Json::array();
      while (rows.next()) {
        Json domains = Json::array();
        for (const QString &domain : rows.value(2).toString().split(u';', Qt::SkipEmptyParts))
          domains.push_back(domain.toStdString());
        table.push_back(Json{{"id", rows.value(0).toLongLong()},
                             {"title", rows.value(1).toString().toStdString()},
                             {"domain", domains},
                             {"status", rows.value(3).toLongLong()}});
      }
      const Json whole = backend->handle({{"method", "web.search"}, {"status", Json::array({1})}, {"keyword", ""}});
      if (whole.value("web_list", Json()) != table || whole.value("total", qint64(-1)) != qint64(table.size()))
        QFAIL(qPrintable(QStringLiteral("after %1, the whole list differs from the table's %2 rows")
                             .arg(QLatin1String(step))
                             .arg(table.size())));
    };
    // Returns 0 on an empty table; no row has id 0, so a change aimed at it does nothing.
    auto someId = [&] {
      QSqlQuery q = call.query(QStringLiteral("SELECT id FROM websites ORDER BY random() LIMIT 1"));
      return q.next() ? q.value(0).toLongLong() : 0;
    };

    insert(300);
    sameAsTable("the first inserts");
    // Also sets status to 1, so the row shows in the whole-list check, which keeps only installed
    // sites.
    call.query(QStringLiteral("UPDATE websites SET domain = 'a.com;;www.A.com;', status = 1 WHERE id = ?"), {someId()});
    sameAsTable("several domains");
    for (int round = 0; round < 20; ++round) {
      insert(1);
      sameAsTable("one insert");
      call.query(QStringLiteral("UPDATE websites SET title = ? WHERE id = ?"), {pick() + pick(), someId()});
      sameAsTable("a new title");
      call.query(QStringLiteral("UPDATE websites SET domain = ? WHERE id = ?"),
                 {pick() + QStringLiteral(".net"), someId()});
      sameAsTable("a new domain");
      call.query(QStringLiteral("UPDATE websites SET up_time = ?, created_at = ? WHERE id = ?"),
                 {random.bounded(20), random.bounded(20), someId()});
      sameAsTable("new times");
      call.query(QStringLiteral("UPDATE websites SET status = 1 - status WHERE id = ?"), {someId()});
      sameAsTable("a new status");
      call.query(QStringLiteral("DELETE FROM websites WHERE id = ?"), {someId()});
      sameAsTable("a deletion");
    }
    // Moving a row to a new id makes the copy drop the old id and add the new one.
    call.query(QStringLiteral("UPDATE websites SET id = id + 100000 WHERE id = ?"), {someId()});
    sameAsTable("a new id");
    // Changes both an order key and a text field on about a third of the rows in a single
    // statement.
    call.query(QStringLiteral("UPDATE websites SET up_time = up_time + 3, title = title || 'x' WHERE id % 3 = 0"));
    sameAsTable("a bulk update");
    call.query(QStringLiteral("DELETE FROM websites WHERE id % 4 = 0"));
    sameAsTable("a bulk deletion");
    insert(25000); // more than the log keeps: the copy is read again whole
    sameAsTable("a bulk insert");
    const qint64 rewritten = someId();
    // Three hundred long rewrites of one title in one transaction; only the last one, with 茶园
    // added after it, is ever visible, so the 茶园 search must find it and no earlier text.
    call.transaction([&] {
      for (int i = 0; i < 300; ++i)
        call.query(QStringLiteral("UPDATE websites SET title = ? WHERE id = ?"),
                   {QString(5000, u'z') + QString::number(i), rewritten});
    });
    call.query(QStringLiteral("UPDATE websites SET title = title || '茶园' WHERE id = ?"), {rewritten});
    sameAsTable("many new titles of one website");
    // With the table empty, each search must report a total of 0 and the whole list must be empty.
    call.query(QStringLiteral("DELETE FROM websites"));
    sameAsTable("deleting everything");
    insert(5);
    sameAsTable("inserts into an empty table");
  }

  // After each kind of change, for keywords LIKE reads in its own ways, and after the session key
  // changes, the list is record for record what the table holds.
  void serverListFollowsTheTable()
  {
    auto backend = startedBackend();
    QVERIFY(backend);
    initialised(*backend, {{"method", "api.pid.get"}});
    // Passwords are listed encrypted for this key; serverListMismatch decrypts them with whichever
    // key is current at the time.
    backend->setSessionKey(QStringLiteral("k1k1k1k1k1k1k1k1k1k1k1k1k1k1k1k1"));
    const Json none = Json::object();
    standin::Call call{*backend, none, backend->database()};
    // Every row gets the same config, with fail2Ban present and an extra field "x", so the listed
    // config must match the stored JSON as it is.
    const auto add = [&](const QString &name, const QString &alias, const QString &password) {
      call.query(QStringLiteral(
                     "INSERT INTO host (name, alias, password, os, config, add_time) VALUES (?, ?, ?, 'Debian', ?, 7)"),
                 {name, alias, backend->seal(password),
                  QStringLiteral(R"({"fail2Ban":{"status":true,"cc_port":"80"},"x":[1,2]})")});
    };
    add(QStringLiteral("10.2.0.1"), QStringLiteral("机房一"), QStringLiteral("pw-one"));
    // An alias holding '%' and '_' tests the literal matching of "%_" and "0_" below, and the
    // empty password tests the empty-cipher path in serverListMismatch.
    add(QStringLiteral("Node.Example"), QStringLiteral("100%_真"), QString());
    add(QStringLiteral("10.2.0.3"), QStringLiteral("Über 机房"), QStringLiteral("pw three"));
    // The empty keyword lists every server, and the last keyword tests trimming, since the table's
    // side trims it too.
    const QStringList keywords{QString(),
                               QStringLiteral("机房"),
                               QStringLiteral("node.EXAMPLE"),
                               QStringLiteral("%_"),
                               QStringLiteral("0_"),
                               QStringLiteral("üb"),
                               QStringLiteral("Üb"),
                               QStringLiteral("10.2"),
                               QStringLiteral("  10.2.0.3 ")};
    const auto sameAsTable = [&](const char *step) {
      for (const QString &keyword : keywords) {
        const QString mismatch = serverListMismatch(*backend, call, keyword);
        if (!mismatch.isEmpty())
          QFAIL(qPrintable(QStringLiteral("after %1, keyword \"%2\": %3").arg(QLatin1String(step), keyword, mismatch)));
      }
    };
    const auto someId = [&] {
      QSqlQuery q = call.query(QStringLiteral("SELECT id FROM host ORDER BY random() LIMIT 1"));
      return q.next() ? q.value(0).toLongLong() : 0;
    };

    sameAsTable("the first servers");
    sameAsTable("nothing"); // the kept copy
    add(QStringLiteral("10.2.0.4"), QStringLiteral("新机房"), QStringLiteral("pw-four"));
    sameAsTable("an insert");
    call.query(QStringLiteral("UPDATE host SET alias = 'Node 机房' WHERE id = ?"), {someId()});
    sameAsTable("a new alias");
    call.query(QStringLiteral("UPDATE host SET password = ? WHERE id = ?"),
               {backend->seal(QStringLiteral("新密码")), someId()});
    sameAsTable("a new password");
    // An install_done in the future makes bt_status 0 for that server; every other server shows 1.
    call.query(QStringLiteral("UPDATE host SET install_done = ? WHERE id = ?"),
               {QDateTime::currentSecsSinceEpoch() + 3600, someId()});
    sameAsTable("an installation started");
    // A config of '{}' lacks fail2Ban, so the expected record gets standin::defaultFail2ban()
    // filled in.
    call.query(QStringLiteral("UPDATE host SET config = '{}', port = 2222, bt_username = 'admin' WHERE id = ?"),
               {someId()});
    sameAsTable("new settings");
    // No row changes here; only the encryption of the listed passwords has to follow the new key.
    backend->setSessionKey(QStringLiteral("k2k2k2k2k2k2k2k2k2k2k2k2k2k2k2k2"));
    sameAsTable("a new session key");
    call.query(QStringLiteral("DELETE FROM host WHERE id = ?"), {someId()});
    sameAsTable("a deletion");
    call.query(QStringLiteral("UPDATE host SET id = id + 1000 WHERE id = ?"), {someId()});
    sameAsTable("a new id");

    // A search inside a transaction that is then undone, and a change that counts the same number
    // again: neither may leave the list showing what was undone.
    const qint64 undone = someId();
    try {
      call.transaction([&] {
        call.query(QStringLiteral("UPDATE host SET alias = '撤销' WHERE id = ?"), {undone});
        // Inside the transaction, the table's own reading already shows the alias '撤销', and the
        // list has to show it too.
        sameAsTable("a change not yet committed");
        throw std::runtime_error("undo");
      });
    } catch (const std::runtime_error &) {
    }
    // Only cpu changes here, so the alias the list shows for this row must come back from the
    // table, not from the undone '撤销'.
    call.query(QStringLiteral("UPDATE host SET cpu = 8 WHERE id = ?"), {undone});
    sameAsTable("a change undone and another made");

    // More changes than are worth reading one by one.
    call.transaction([&] {
      for (int i = 0; i < 700; ++i)
        call.query(QStringLiteral("INSERT INTO host (name, alias) VALUES (?, '机房批量')"),
                   {QStringLiteral("10.4.%1").arg(i)});
    });
    sameAsTable("700 new servers");
    call.query(QStringLiteral("DELETE FROM host WHERE alias = '机房批量' AND id % 2 = 0"));
    sameAsTable("350 deletions");

    // More servers than the copy keeps are read for every search.
    call.transaction([&] {
      for (int i = 0; i < 10001; ++i)
        call.query(QStringLiteral("INSERT INTO host (name, alias) VALUES (?, '批量')"),
                   {QStringLiteral("10.3.%1").arg(i)});
    });
    // Only two keywords are checked after the 10001 inserts, one over the whole table and one
    // after a single alias change.
    QCOMPARE(serverListMismatch(*backend, call, QString()), QString());
    call.query(QStringLiteral("UPDATE host SET alias = '新机房' WHERE id = ?"), {someId()});
    QCOMPARE(serverListMismatch(*backend, call, QStringLiteral("机房")), QString());
    // Brings the count back down below what the copy keeps before the full set of keywords is
    // checked again.
    call.query(QStringLiteral("DELETE FROM host WHERE alias = '批量'"));
    sameAsTable("most servers deleted");
  }

private:
  // What "host.search" lists against the table's own reading of the same search; empty when alike.
  static QString serverListMismatch(Backend &backend, const standin::Call &call, const QString &keyword)
  {
    const Json answer = backend.handle({{"method", "host.search"}, {"keyword", keyword.toStdString()}});
    // A non-zero or missing code (-1) is reported before any rows are compared.
    if (answer.value("code", -1) != 0)
      return QStringLiteral("code %1").arg(answer.value("code", -1));
    QString pattern = keyword.trimmed();
    // Backslashes are escaped first; done later, they would double the escapes added for '%' and
    // '_'. For example, "%_" becomes "\%\_" and then the pattern "%\%\_%".
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    pattern = u'%' + pattern + u'%';
    QSqlQuery q =
        call.query(QStringLiteral("SELECT id, name, alias, port, user, password, ssh_id, panel_name, bt_username, "
                                  "install_done, cpu, mem, os, config, add_time FROM host "
                                  "WHERE name LIKE ? ESCAPE '\\' OR alias LIKE ? ESCAPE '\\' ORDER BY id DESC"),
                   {pattern, pattern});
    const Json &list = answer["host_list"];
    const QString key = backend.sessionKey();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::size_t at = 0;
    // Walks the table rows and the listed records in step, both by id descending, so a record out
    // of order shows up as a field mismatch.
    for (; q.next(); ++at) {
      if (at >= list.size())
        return QStringLiteral("%1 servers listed, the table has more").arg(list.size());
      Json config = Json::parse(q.value(13).toString().toStdString());
      if (!config.contains("fail2Ban"))
        config["fail2Ban"] = standin::defaultFail2ban();
      // An undecryptable stored password becomes "?" and an undecryptable listed one becomes "!",
      // so two failures can never count as equal.
      const QString stored = backend.unseal(q.value(5).toString()).value_or(QStringLiteral("?"));
      const Json expected{{"id", q.value(0).toLongLong()},
                          {"name", q.value(1).toString().toStdString()},
                          {"alias", q.value(2).toString().toStdString()},
                          {"port", q.value(3).toLongLong()},
                          {"user", q.value(4).toString().toStdString()},
                          {"password", stored.toStdString()},
                          {"ssh_id", q.value(6).toLongLong()},
                          {"panel_name", q.value(7).toString().toStdString()},
                          {"bt_username", q.value(8).toString().toStdString()},
                          {"bt_status", now < q.value(9).toLongLong() ? 0 : 1},
                          {"cpu", q.value(10).toLongLong()},
                          {"mem", q.value(11).toLongLong()},
                          {"os", q.value(12).toString().toStdString()},
                          {"config", config},
                          {"add_time", q.value(14).toLongLong()}};
      Json listed = list[at];
      const QString cipher = QString::fromStdString(listed.value("password", std::string("?")));
      // An empty cipher stands for an empty password and is not decrypted.
      listed["password"] = cipher.isEmpty()
                               ? std::string()
                               : Backend::decryptFromClient(cipher, key).value_or(QStringLiteral("!")).toStdString();
      if (listed != expected)
        return QStringLiteral("listed %1, the table gives %2")
            .arg(QString::fromStdString(listed.dump()), QString::fromStdString(expected.dump()));
    }
    // Catches a list longer than the table, and a total that differs from the number of rows.
    if (at != list.size() || answer.value("total", qint64(-1)) != qint64(at))
      return QStringLiteral("%1 servers listed (total %2), the table has %3")
          .arg(list.size())
          .arg(answer.value("total", qint64(-1)))
          .arg(at);
    return {};
  }

  // Turns an answer into "total:id,id,…" in listed order; a missing total shows as -1 and a
  // missing web_list as no ids.
  static QString idsOf(const Json &answer)
  {
    QStringList ids;
    for (const Json &w : answer.value("web_list", Json::array()))
      ids << QString::number(w["id"].get<qint64>());
    return QStringLiteral("%1:%2").arg(answer.value("total", qint64(-1))).arg(ids.join(u','));
  }

  // Shared by initTestCase, matches and followsChanges, which run in that order; released in
  // cleanupTestCase.
  std::unique_ptr<Backend> m_backend;
};

TARVIK_TEST_GUILESS_MAIN(StandinSearchTest)
#include "test_standin_search.moc"

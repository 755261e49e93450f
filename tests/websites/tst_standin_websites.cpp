// The stand-in's website methods: what "web.search" lists under each filter, that a selection acts
// on exactly what the same filters list, the tasks the operations start and how they end, the
// checks of what is sent, and the sample data of a new database.

#include "support/test_main.h"
#include "websites_fixture.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <vector>

using standin::Json;

Q_DECLARE_METATYPE(standin::Json)

namespace {

// Collects the id of each entry in web_list and sorts them, so comparisons ignore the order the
// backend lists in. A missing list gives an empty result, and an entry without an id gives 0.
QList<qint64> idsOf(const Json &answer)
{
  QList<qint64> ids;
  for (const Json &site : answer.value("web_list", Json::array()))
    ids << site.value("id", qint64(0));
  std::sort(ids.begin(), ids.end());
  return ids;
}

int codeOf(const Json &answer)
{
  return answer.value("code", -999);
}

} // namespace

class StandinWebsitesTest : public QObject {
  Q_OBJECT
  WebsitesFixture f;
  // Positions 0 to 5 are on server 1, with 0 to 2 in group 2 and 3 to 5 in group 3. Positions 6 to
  // 9 are on server 2 with a quoted title. Position 10, tea.cn, has status 0 and a message in tip.
  QList<qint64> m_ids; // alpha-1..alpha-6, beta-1..beta-4, 茶园

  // Defaults to page 1 with a limit of 100, so all eleven websites fit on one page. The given
  // fields override the defaults.
  Json search(Json fields)
  {
    Json request{{"method", "web.search"}, {"page", 1}, {"limit", 100}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
      request[it.key()] = it.value();
    return f.handle(request);
  }

private slots:
  void init()
  {
    f.start();
    // addSite's ids are appended, so the list from the previous test is cleared first.
    m_ids.clear();
    for (int i = 1; i <= 6; ++i)
      m_ids << f.addSite(QStringLiteral("alpha-%1.com").arg(i), {{"gid", i <= 3 ? 2 : 3}, {"host_id", 1}});
    for (int i = 1; i <= 4; ++i)
      m_ids << f.addSite(QStringLiteral("beta-%1.net").arg(i), {{"host_id", 2}, {"title", "Beta \"quoted\" shop"}});
    m_ids << f.addSite(QStringLiteral("tea.cn"), {{"title", "绿野茶园"}, {"status", 0}, {"tip", "请续签"}});
  }
  void cleanup() { f.stop(); }

  void searchFilters_data()
  {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<QList<int>>("expected"); // positions in m_ids
    // The installed tab leaves out tea.cn, whose status is 0. The tip tab holds only tea.cn, the
    // one website with a tip.
    QTest::newRow("installed tab") << Json{{"tap", "installed"}} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("tip tab") << Json{{"tap", "tip"}} << QList<int>{10};
    QTest::newRow("group") << Json{{"gid", 3}} << QList<int>{3, 4, 5};
    QTest::newRow("server") << Json{{"host_id", 2}} << QList<int>{6, 7, 8, 9};
    QTest::newRow("empty group and server are no filter")
        << Json{{"gid", ""}, {"host_id", ""}, {"tap", ""}} << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("word in domains") << Json{{"keywords", {"alpha"}}} << QList<int>{0, 1, 2, 3, 4, 5};
    // Every keyword must match, and matching ignores case and looks at both domains and titles.
    // "alpha" and "-3." together leave only alpha-3.com.
    QTest::newRow("two words, both needed") << Json{{"keywords", {"alpha", "-3."}}} << QList<int>{2};
    QTest::newRow("case does not matter") << Json{{"keywords", {"BETA-2"}}} << QList<int>{7};
    QTest::newRow("word in the title") << Json{{"keywords", {"shop"}}} << QList<int>{6, 7, 8, 9};
    QTest::newRow("two-character Chinese word") << Json{{"keywords", {"茶园"}}} << QList<int>{10};
    // Even a two-character word matches inside names: "-4" finds alpha-4.com and beta-4.net.
    QTest::newRow("short word") << Json{{"keywords", {"-4"}}} << QList<int>{3, 9};
    QTest::newRow("quotes are text") << Json{{"keywords", {"\"quoted\""}}} << QList<int>{6, 7, 8, 9};
    // "OR" is matched as plain text, and no domain or title contains "alpha OR beta", so nothing
    // is listed.
    QTest::newRow("query syntax is text") << Json{{"keywords", {"alpha OR beta"}}} << QList<int>{};
    QTest::newRow("blank words are ignored") << Json{{"keywords", {"", "tea"}}} << QList<int>{10};
    // ids are table ids, which are positions plus one: ids 1 and 4 are positions 0 and 3.
    QTest::newRow("ids") << Json{{"ids", {1, 4}}} << QList<int>{0, 3};
  }
  void searchFilters()
  {
    QFETCH(Json, fields);
    QFETCH(QList<int>, expected);
    const Json answer = search(fields);
    QCOMPARE(codeOf(answer), 0);
    QList<qint64> ids;
    for (int position : expected)
      ids << m_ids[position];
    QCOMPARE(idsOf(answer), ids);
    QCOMPARE(answer.value("total", qint64(-1)), qint64(ids.size()));
  }

  void searchPagesAndOrders()
  {
    // The order "web.id asc" is accepted. An order_by outside the accepted ones is not used, and
    // the list falls back to newest first. A limit of 0 is refused with 400.
    const Json first = search({{"limit", 4}, {"order_by", "web.id asc"}});
    QCOMPARE(first["web_list"][0]["id"].get<qint64>(), m_ids[0]);
    QCOMPARE(first["total"].get<qint64>(), qint64(11));
    const Json unknown = search({{"limit", 4}, {"order_by", "id; DROP TABLE websites"}});
    QCOMPARE(unknown["web_list"][0]["id"].get<qint64>(), m_ids.last()); // the newest first
    QCOMPARE(codeOf(search({{"limit", 0}})), 400);
    // A renamed title is found under its new words only.
    f.sql(QStringLiteral("UPDATE websites SET title = 'Renamed Garden' WHERE id = %1").arg(m_ids[0]));
    QCOMPARE(idsOf(search({{"keywords", {"garden"}}})), QList<qint64>{m_ids[0]});
    QCOMPARE(idsOf(search({{"keywords", {"标题 alpha-1.com"}}})), QList<qint64>{});
  }

  // check_all under the filters minus the unticked ids names exactly what the filters list.
  void selectionNamesWhatTheFiltersList_data()
  {
    QTest::addColumn<Json>("selection");
    QTest::addColumn<QList<int>>("changed");
    // The string "true" counts as check_all. "alpha" selects positions 0 to 5, and the unticked
    // table ids 1 and 3 take out positions 0 and 2.
    QTest::newRow("all of a word minus two")
        << Json{{"check_all", "true"}, {"keywords", {"alpha"}}, {"uncheck_ids", {1, 3}}} << QList<int>{1, 3, 4, 5};
    QTest::newRow("all of a server on the installed tab")
        << Json{{"check_all", true}, {"tap", "installed"}, {"host_id", 2}} << QList<int>{6, 7, 8, 9};
    // With check_all false only the ticked ids count, so the host_id filter is ignored.
    QTest::newRow("ticked ids, filters aside")
        << Json{{"check_all", false}, {"check_ids", {11}}, {"host_id", 2}} << QList<int>{10};
  }
  void selectionNamesWhatTheFiltersList()
  {
    QFETCH(Json, selection);
    QFETCH(QList<int>, changed);
    // Ids in the table are positions + 1 (the sites were added in order on a new database).
    for (Json::iterator key : {selection.find("uncheck_ids"), selection.find("check_ids")})
      if (key != selection.end())
        for (Json &id : *key)
          id = m_ids[id.get<int>() - 1];
    // Moves the selection into group 1. The expected lists show that no website is in group 1
    // beforehand, so the group 1 listing is exactly what changed.
    Json request{{"method", "web.update"}, {"column", "gid"}, {"value", 1}};
    for (auto it = selection.begin(); it != selection.end(); ++it)
      request[it.key()] = it.value();
    QCOMPARE(codeOf(f.handle(request)), 0);
    QList<qint64> expected;
    for (int position : changed)
      expected << m_ids[position];
    QCOMPARE(idsOf(search({{"gid", 1}})), expected);
  }

  void refusals_data()
  {
    QTest::addColumn<Json>("request");
    QTest::addColumn<int>("code");
    // Each refused request must leave no task in web_tasks and tea.cn's tip as the only message.
    const Json one{{"check_ids", {1}}};
    QTest::newRow("empty selection") << Json{{"method", "web.tip.clear"}, {"check_all", false}} << 400;
    // Unlike "true", "yes" is not accepted as a flag.
    QTest::newRow("check_all not a flag") << Json{{"method", "web.tip.clear"}, {"check_all", "yes"}} << 400;
    QTest::newRow("ids not numbers") << Json{{"method", "web.tip.clear"}, {"check_ids", {"a"}}} << 400;
    QTest::newRow("selection matches nothing") << Json{{"method", "web.tip.clear"}, {"check_ids", {99999}}} << 410;
    // Only the gid column can be set through web.update.
    QTest::newRow("other column")
        << Json{{"method", "web.update"}, {"check_ids", {1}}, {"column", "title"}, {"value", 1}} << 400;
    QTest::newRow("unknown group")
        << Json{{"method", "web.update"}, {"check_ids", {1}}, {"column", "gid"}, {"value", 99}} << 410;
    // ssl_auto 0 means no choice was made. A positive value names an account, and 42 names none,
    // so that row gets 410.
    QTest::newRow("no certificate choice")
        << Json{{"method", "web.ssl.apply"}, {"check_ids", {1}}, {"ssl_auto", 0}} << 400;
    QTest::newRow("unknown Cloudflare account")
        << Json{{"method", "web.ssl.apply"}, {"check_ids", {1}}, {"ssl_auto", 42}} << 410;
    // The database can be deleted only together with the website.
    QTest::newRow("database without the website")
        << Json{{"method", "web.delete"}, {"check_ids", {1}}, {"del_web", false}, {"del_db", true}} << 400;
    QTest::newRow("unknown ad code") << Json{{"method", "code.web.insert"}, {"check_ids", {1}}, {"code_id", 5}} << 410;
    QTest::newRow("unknown link group") << Json{{"method", "code.link.insert"}, {"check_ids", {1}}, {"link_gid", 5}}
                                        << 410;
    QTest::newRow("ssl of an unknown website") << Json{{"method", "web.ssl.get"}, {"web_id", 99999}} << 410;
  }
  void refusals()
  {
    QFETCH(Json, request);
    QFETCH(int, code);
    const Json answer = f.handle(request);
    QCOMPARE(codeOf(answer), code);
    // Every refusal carries a non-empty message.
    QVERIFY(!answer.value("msg", "").empty());
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM web_tasks")), qint64(0));
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM websites WHERE tip <> ''")), qint64(1));
  }

  // HTTPS: the choice is kept at once; the certificate is on when the task ends, or the task
  // leaves a message for a domain that does not resolve. Closing turns it off.
  void httpsTasks()
  {
    const qint64 good = m_ids[0];
    const qint64 bad = f.addSite(QStringLiteral("shop.test"));
    // ssl_auto is stored at once, and both websites show a message and sit on the task tab until
    // time passes.
    QCOMPARE(codeOf(f.handle({{"method", "web.ssl.apply"}, {"check_ids", {good, bad}}, {"ssl_auto", -2}})), 0);
    QCOMPARE(f.site(good)["ssl_auto"].get<qint64>(), qint64(-2));
    QVERIFY(!f.site(good)["msg"].get<std::string>().empty());
    QCOMPARE(idsOf(search({{"tap", "task"}})), (QList<qint64>{good, bad}));
    // Advancing the fixture's clock by 10000 lets the tasks finish. The good site has its
    // certificate on and its message cleared, while shop.test stays off and gets a tip naming its
    // domain.
    f.passTime(10000);
    QCOMPARE(f.site(good)["ssl"], Json(true));
    QCOMPARE(f.site(good)["msg"], Json(""));
    QCOMPARE(f.site(bad)["ssl"], Json(false));
    QVERIFY(QString::fromStdString(f.site(bad)["tip"].get<std::string>()).contains(QStringLiteral("shop.test")));
    const Json state = f.handle({{"method", "web.ssl.get"}, {"web_id", good}});
    QCOMPARE(state["ssl"], Json(true));
    QCOMPARE(state["ssl_auto"].get<qint64>(), qint64(-2));

    // After closing and letting time pass, the certificate is off and ssl_auto is back at 0.
    QCOMPARE(codeOf(f.handle({{"method", "web.ssl.close"}, {"web_id", good}})), 0);
    f.passTime(10000);
    QCOMPARE(f.site(good)["ssl"], Json(false));
    QCOMPARE(f.site(good)["ssl_auto"].get<qint64>(), qint64(0));
  }

  void deletionDepths_data()
  {
    QTest::addColumn<bool>("delWeb");
    QTest::addColumn<bool>("delDb");
    QTest::addColumn<bool>("goneAtOnce");
    // A local-only deletion removes the row at once. Deleting on the server, with or without the
    // database, leaves the row on the task tab until the task ends.
    QTest::newRow("local only") << false << false << true;
    QTest::newRow("on the server") << true << false << false;
    QTest::newRow("with the database") << true << true << false;
  }
  void deletionDepths()
  {
    QFETCH(bool, delWeb);
    QFETCH(bool, delDb);
    QFETCH(bool, goneAtOnce);
    const qint64 id = m_ids[6];
    QCOMPARE(codeOf(f.handle({{"method", "web.delete"}, {"check_ids", {id}}, {"del_web", delWeb}, {"del_db", delDb}})),
             0);
    QCOMPARE(f.site(id).is_null(), goneAtOnce);
    if (!goneAtOnce) {
      QCOMPARE(idsOf(search({{"tap", "task"}})), QList<qint64>{id});
      f.passTime(10000);
      QVERIFY(f.site(id).is_null());
    }
    // Once gone, the website is no longer found, and its domain can be added again on server 2.
    QCOMPARE(idsOf(search({{"keywords", {"beta-1"}}})), QList<qint64>{});
    // The domain is free again on its server.
    QVERIFY(f.addSite(QStringLiteral("beta-1.net"), {{"host_id", 2}}) > 0);
  }

  // Stopping without ids stops the running tasks of the filters; with ids, those.
  void stoppingTasks()
  {
    f.startTask(m_ids[0], QStringLiteral("正在安装"));
    f.startTask(m_ids[1], QStringLiteral("正在安装"));
    f.startTask(m_ids[6], QStringLiteral("正在安装"));
    // The filters alone decide here: server 1 together with "alpha-1" matches only position 0, so
    // the other two tasks keep running.
    QCOMPARE(codeOf(f.handle({{"method", "web.task.stop"}, {"host_id", 1}, {"keywords", {"alpha-1"}}})), 0);
    QCOMPARE(idsOf(search({{"tap", "task"}})), (QList<qint64>{m_ids[1], m_ids[6]}));
    QCOMPARE(codeOf(f.handle({{"method", "web.task.stop"}, {"check_ids", {m_ids[6]}}})), 0);
    QCOMPARE(idsOf(search({{"tap", "task"}})), QList<qint64>{m_ids[1]});
    // Blank gid and host_id filter nothing, so every remaining task is stopped.
    QCOMPARE(codeOf(f.handle({{"method", "web.task.stop"}, {"gid", ""}, {"host_id", ""}})), 0);
    QCOMPARE(idsOf(search({{"tap", "task"}})), QList<qint64>{});
  }

  // A task stopped while readers settle the tasks at the same moment stays stopped: a reader that
  // saw it running just before the stop does not write its step back afterwards.
  void stoppedTaskStaysStoppedBesideReaders()
  {
    const qint64 id = m_ids[0];
    // Repeated for 30 rounds so that the stop and the reads overlap in different ways.
    for (int round = 0; round < 30; ++round) {
      f.startTask(id, QStringLiteral("正在安装"));
      // Sent together over the wire, so that the backend's workers run them at once.
      std::vector<QCoro::Task<tarvik::Json>> calls;
      // All four requests are started before any is awaited, so none waits for another to be
      // answered.
      calls.push_back(tarvik::callApi(tarvik::apiRequest("web.task.stop", "check_ids", tarvik::Json::array({id}))));
      for (int reader = 0; reader < 3; ++reader)
        calls.push_back(tarvik::callApi(tarvik::apiRequest("web.get", "web_id", id)));
      for (QCoro::Task<tarvik::Json> &call : calls)
        QVERIFY(tarvik::isSuccess(QCoro::waitFor(std::move(call))));
      // After every round the message must be empty, meaning no reader wrote the running step back
      // over the stop.
      QVERIFY2(
          f.site(id)["msg"] == "",
          qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromStdString(f.site(id)["msg"].dump()))));
    }
  }

  // Ad code and link groups go in as tasks; a website of an unknown program is told so.
  void insertions()
  {
    // Seeds ad code 5 and three links in two groups, two links in the older gid and one in the
    // newer.
    f.sql(QStringLiteral("INSERT INTO code_web (id, base, name) VALUES (5, '自定义', '统计代码')"));
    f.sql(QStringLiteral("INSERT INTO code_link (gid, txt, href) VALUES (250601120000, 'a', 'https://a.com'), "
                         "(250601120000, 'b', 'https://b.com'), (250602120000, 'c', 'https://c.com')"));
    QCOMPARE(f.handle({{"method", "code.web.search"}})["code_list"].size(), size_t(1));
    QCOMPARE(f.handle({{"method", "code.web.search"}, {"keywords", {"其它"}}})["code_list"].size(), size_t(0));
    // With gid 0 the answer lists one entry per group, and the larger gid comes first.
    const Json groups = f.handle({{"method", "code.link.search"}, {"gid", 0}});
    QCOMPARE(groups["link_list"].size(), size_t(2));
    QCOMPARE(groups["link_list"][0]["gid"].get<qint64>(), qint64(250602120000));
    QCOMPARE(f.handle({{"method", "code.link.search"}, {"gid", 250601120000}})["link_list"].size(), size_t(2));

    // A website with an empty app_base still takes the insertion, which answers 0 and records a
    // relation for it.
    const qint64 unknownProgram = f.addSite(QStringLiteral("plain.com"), {{"app_base", ""}});
    QCOMPARE(
        codeOf(f.handle({{"method", "code.web.insert"}, {"check_ids", {m_ids[0], unknownProgram}}, {"code_id", 5}})),
        0);
    // check_all with "beta" reaches the four beta websites, hence four link relations.
    QCOMPARE(
        codeOf(f.handle(
            {{"method", "code.link.insert"}, {"check_all", true}, {"keywords", {"beta"}}, {"link_gid", 250601120000}})),
        0);
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_web_relation")), qint64(2));
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_link_relation")), qint64(4));
    // When the tasks end, the known website's tip is empty, and the website of no known program is
    // left a message.
    f.passTime(10000);
    QCOMPARE(f.site(m_ids[0])["tip"], Json(""));
    QVERIFY(!f.site(unknownProgram)["tip"].get<std::string>().empty());
  }

  void clearingMessages()
  {
    // Positions 0 and 6 get a tip, on top of tea.cn's. With no tab, the clear covers every
    // matching website that has a message. Only position 6, on server 2, keeps its tip, so
    // tea.cn's tip is cleared too.
    f.sql(QStringLiteral("UPDATE websites SET tip = 'x' WHERE id IN (%1, %2)").arg(m_ids[0]).arg(m_ids[6]));
    // No tab goes with this request: everything of the filters that has a message.
    QCOMPARE(codeOf(f.handle({{"method", "web.tip.clear"}, {"check_all", true}, {"host_id", 1}})), 0);
    QCOMPARE(idsOf(search({{"tap", "tip"}})), QList<qint64>{m_ids[6]});
  }

  // A run's new database gets the samples once; a test's gets none. The pictures are served.
  void sampleDataOnlyForARun()
  {
    QTemporaryDir folder;
    // Each database, one with samples and one without, is started twice. The counts must be the
    // same both times, and the sample pictures are served either way.
    for (bool samples : {true, false}) {
      standin::Options options{.port = 0,
                               .databasePath = folder.filePath(QStringLiteral("standin_%1.sqlite").arg(samples))};
      options.sampleData = samples;
      for (int run = 0; run < 2; ++run) { // a second start adds nothing
        standin::Backend backend(options);
        QVERIFY(backend.start() != 0);
        QSqlQuery q(backend.database());
        QVERIFY(
            q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM host), (SELECT COUNT(*) FROM websites),"
                                  " (SELECT COUNT(*) FROM code_web), (SELECT COUNT(DISTINCT gid) FROM code_link)")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), samples ? 2 : 0);
        QCOMPARE(q.value(1).toInt(), samples ? 6 : 0);
        QCOMPARE(q.value(2).toInt(), samples ? 2 : 0);
        QCOMPARE(q.value(3).toInt(), samples ? 2 : 0);
        QVERIFY(backend.registry().staticFile(QStringLiteral("/logo/wordpress-60.png")).has_value());
        QVERIFY(backend.registry().staticFile(QStringLiteral("/static/websites/shot_1.png")).has_value());
      }
    }
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinWebsitesTest)
#include "tst_standin_websites.moc"

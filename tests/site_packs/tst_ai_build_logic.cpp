#include "ai_writing/ai_account_pick.h"
#include "core/base/record_list.h"
#include "site_packs/ai_build_queue.h"
#include "site_packs/ai_build_setup.h"
#include "support/test_main.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tarvik;

namespace {

// `count` sites on two servers, titled T0.. when `titled`.
Json sites(int count, bool titled = true)
{
  Json map = Json::object();
  for (int i = 0; i < count; ++i) {
    const std::string server = i % 2 ? "2" : "1";
    if (!map.contains(server))
      map[server] = Json::array();
    map[server].push_back(Json{{"domain", "s" + std::to_string(i) + ".com"},
                               {"title", titled ? "T" + std::to_string(i) : ""},
                               {"gid", 1},
                               {"host_id", std::stoi(server)},
                               {"host_name", "srv" + server}});
  }
  return map;
}

QList<AiBuildAccount> accounts(int count)
{
  QList<AiBuildAccount> list;
  for (int i = 0; i < count; ++i)
    list.append({qint64(100 + i), QString(QChar(u'A' + i))});
  return list;
}

Json success(const AiBuildQueue::Build &build, qint64 id)
{
  return Json{{"code", 0},
              {"msg", "ok"},
              {"web",
               {{"id", id},
                {"preview", "http://127.0.0.1/p.html"},
                {"domain", build.site["domain"]},
                {"title", build.site["title"]},
                {"gid", 1},
                {"host_id", build.site["host_id"]}}}};
}

const Json failure{{"code", 500}, {"msg", "busy"}};

QStringList domainsOf(const QList<AiBuildQueue::Build> &builds)
{
  QStringList domains;
  for (const auto &build : builds)
    domains << jsonText(build.site["domain"]) + u'/' + build.account.alias;
  return domains;
}

QStringList messages(const AiBuildQueue &queue)
{
  QStringList list;
  for (const Json &row : queue.rows()->rows())
    list << jsonText(row["msg"]);
  return list;
}

} // namespace

class AiBuildLogicTest : public QObject {
  Q_OBJECT

private slots:
  // Row order follows the servers, then their sites; row i uses account slot i mod models; no
  // more builds run at once than models are chosen.
  void buildsPerModel_data()
  {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("models");
    QTest::addColumn<int>("listed"); // accounts still in the list (a shrunk choice lists fewer)
    QTest::addColumn<QStringList>("first");
    QTest::newRow("one model, one at a time") << 3 << 1 << 1 << QStringList{"s0.com/A"};
    QTest::newRow("two models") << 3 << 2 << 2 << QStringList{"s0.com/A", "s2.com/B"};
    QTest::newRow("more models than rows") << 2 << 3 << 3 << QStringList{"s0.com/A", "s1.com/B"};
    QTest::newRow("shrunk choice skips the empty slot") << 4 << 2 << 1 << QStringList{"s0.com/A", "s1.com/A"};
    QTest::newRow("no model") << 3 << 0 << 0 << QStringList{};
  }
  void buildsPerModel()
  {
    QFETCH(int, rows);
    QFETCH(int, models);
    QFETCH(int, listed);
    QFETCH(QStringList, first);
    AiBuildQueue queue;
    queue.setSites(sites(rows));
    queue.startStage(AiBuildQueue::Stage::Sites);
    QCOMPARE(domainsOf(queue.takeBuilds(accounts(listed), models, false, 99, 0)), first);
    QCOMPARE(queue.buildsRunning(), int(first.size()));
    // Nothing more starts while every model is busy.
    if (models > 0)
      QCOMPARE(queue.takeBuilds(accounts(listed), models, false, 99, 0).size(), qsizetype(0));
  }

  // A failed row shows the retry message, is not taken again for 10 s while the others go on,
  // and the stage ends only once every row is built.
  void failureRetriedAfterTenSeconds()
  {
    AiBuildQueue queue;
    queue.setSites(sites(2));
    queue.startStage(AiBuildQueue::Stage::Sites);
    QCOMPARE(messages(queue), (QStringList{"准备生成网站", "准备生成网站"}));
    const auto a = accounts(1);
    auto builds = queue.takeBuilds(a, 1, false, 1, 0);
    QCOMPARE(domainsOf(builds), QStringList{"s0.com/A"});
    QCOMPARE(messages(queue).first(), QStringLiteral("正在生成网站 [A]"));
    QVERIFY(queue.finishBuild(builds[0], failure, 1000));
    QCOMPARE(messages(queue).first(), QStringLiteral("准备重试 [A] busy"));

    builds = queue.takeBuilds(a, 1, false, 1, 1000);
    QCOMPARE(domainsOf(builds), QStringList{"s1.com/A"}); // the other row goes on meanwhile
    QVERIFY(queue.finishBuild(builds[0], success(builds[0], 7), 2000));
    QCOMPARE(queue.stage(), AiBuildQueue::Stage::Sites); // not every row is built yet
    QVERIFY(queue.takeBuilds(a, 1, false, 1, 10999).isEmpty());

    builds = queue.takeBuilds(a, 1, false, 1, 11000);
    QCOMPARE(domainsOf(builds), QStringList{"s0.com/A"});
    QVERIFY(queue.finishBuild(builds[0], success(builds[0], 8), 12000));
    QCOMPARE(queue.stage(), AiBuildQueue::Stage::Idle);
    QVERIFY(queue.allGenerated());
    QCOMPARE(messages(queue), (QStringList{"", ""}));
    QCOMPARE(queue.rowAt(0)["id"].get<int>(), 8);
  }

  // An answer whose row was removed, restarted by a new stage or accepted for a rebuild lands
  // nowhere; it only frees its place.
  void lateAnswersDropped_data()
  {
    QTest::addColumn<int>("change"); // 0 remove, 1 new stage, 2 stop
    QTest::newRow("row removed") << 0;
    QTest::newRow("stage started again") << 1;
    QTest::newRow("stopped") << 2;
  }
  void lateAnswersDropped()
  {
    QFETCH(int, change);
    AiBuildQueue queue;
    queue.setSites(sites(3));
    queue.startStage(AiBuildQueue::Stage::Sites);
    const auto builds = queue.takeBuilds(accounts(2), 2, false, 99, 0);
    QCOMPARE(builds.size(), qsizetype(2));
    const qint64 key = builds[0].rowKey;
    if (change == 0)
      QVERIFY(queue.removeRow(key));
    else if (change == 1)
      queue.startStage(AiBuildQueue::Stage::Sites);
    else
      queue.stop();

    const bool applied = queue.finishBuild(builds[0], success(builds[0], 5), 0);
    QCOMPARE(queue.buildsRunning(), 1);
    if (change == 0) {
      QVERIFY(!applied);
      QCOMPARE(queue.rowCount(), 2);
      QCOMPARE(queue.indexOf(key), -1);
      QVERIFY(queue.siteMap().dump().find("s0.com") == std::string::npos);
      for (const Json &row : queue.rows()->rows())
        QVERIFY(!row.contains("id"));
    } else if (change == 1) {
      QVERIFY(!applied);
      QVERIFY(!queue.rowAt(0).contains("id"));
      QCOMPARE(jsonText(queue.rowAt(0)["msg"]), QStringLiteral("准备生成网站"));
    } else {
      // A build under way when the operator stopped still lands; nothing new starts.
      QVERIFY(applied);
      QVERIFY(queue.rowAt(0).contains("id"));
      QCOMPARE(queue.stage(), AiBuildQueue::Stage::Idle);
      QVERIFY(queue.takeBuilds(accounts(2), 2, false, 99, 0).isEmpty());
      QVERIFY(queue.finishBuild(builds[1], failure, 0));
      QCOMPARE(jsonText(queue.rowAt(1)["msg"]), QString()); // no retry after the stop
    }
  }

  // A rebuild drops the row's id and sends the stage back to building; an answer of the old
  // build is dropped. The rebuild's account wraps around a shrunk choice and needs one.
  void rebuild()
  {
    AiBuildQueue queue;
    queue.setSites(sites(3));
    queue.startStage(AiBuildQueue::Stage::Sites);
    auto builds = queue.takeBuilds(accounts(3), 3, false, 99, 0);
    for (const auto &build : builds)
      QVERIFY(queue.finishBuild(build, success(build, build.index + 1), 0));
    QCOMPARE(queue.stage(), AiBuildQueue::Stage::Idle);
    const qint64 key = queue.rowAt(2)["row_key"].get<qint64>();
    QVERIFY(queue.markRebuilt(key));
    QCOMPARE(queue.stage(), AiBuildQueue::Stage::Sites);
    QCOMPARE(jsonText(queue.rowAt(2)["msg"]), QStringLiteral("准备重构网站"));
    QVERIFY(!queue.rowAt(2).contains("id"));
    QVERIFY(!queue.finishBuild(builds[2], success(builds[2], 99), 0)); // the old build's answer
    builds = queue.takeBuilds(accounts(3), 3, false, 99, 0);
    QCOMPARE(domainsOf(builds), QStringList{"s1.com/C"}); // rows go server by server

    QCOMPARE(AiBuildQueue::rebuildAccount(2, accounts(1))->alias, QStringLiteral("A"));
    QCOMPARE(AiBuildQueue::rebuildAccount(3, accounts(2))->alias, QStringLiteral("B"));
    QVERIFY(!AiBuildQueue::rebuildAccount(0, {}));
  }

  // Titles are handed out i mod n; an empty list fails without touching the rows.
  void titles_data()
  {
    QTest::addColumn<Json>("list");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("expected"); // empty: a failure
    QTest::newRow("two for five") << Json{"a", "b"} << 5 << QStringList{"a", "b", "a", "b", "a"};
    QTest::newRow("extra ignored") << Json{"a", "b", "c"} << 2 << QStringList{"a", "b"};
    QTest::newRow("empty list") << Json::array() << 3 << QStringList{};
    QTest::newRow("no list") << Json() << 3 << QStringList{};
  }
  void titles()
  {
    QFETCH(Json, list);
    QFETCH(int, rows);
    QFETCH(QStringList, expected);
    const std::optional<QStringList> titles = distributeTitles(list, rows);
    QCOMPARE(titles.value_or(QStringList{}), expected);

    AiBuildQueue queue;
    queue.setSites(sites(rows, false));
    queue.startStage(AiBuildQueue::Stage::Titles);
    QVERIFY(queue.beginTitles());
    QCOMPARE(queue.stageText(), QStringLiteral("正在生成标题"));
    QCOMPARE(queue.finishTitles(titles), !expected.isEmpty());
    QCOMPARE(queue.stage(), AiBuildQueue::Stage::Idle);
    QStringList shown;
    for (const Json &row : queue.rows()->rows())
      shown << jsonText(row["title"]);
    QCOMPARE(shown, expected.isEmpty() ? QStringList(rows, QString()) : expected);
    QCOMPARE(messages(queue), QStringList(rows, QString()));
    // The sites take the titles too (the installation and a new stage start from them).
    if (!expected.isEmpty())
      QCOMPARE(jsonText(queue.siteMap()["1"][0]["title"]), expected.first());
  }

  void ringLinks_data()
  {
    QTest::addColumn<Json>("rows");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    const Json abc{{{"title", "Alpha-One"}, {"domain", "a.com;www.a.com"}},
                   {{"title", " Beta Site "}, {"domain", " b.com "}},
                   {{"title", "-Gamma"}, {"domain", "c.com"}}};
    QTest::newRow("first links to the last; leading hyphen keeps the whole title")
        << abc << 0 << QStringLiteral("底部增加友情链接 标题 -Gamma 链接到 http://c.com");
    QTest::newRow("hyphen ends the anchor; first domain")
        << abc << 1 << QStringLiteral("底部增加友情链接 标题 Alpha 链接到 http://a.com");
    QTest::newRow("blank ends the anchor; trimmed")
        << abc << 2 << QStringLiteral("底部增加友情链接 标题 Beta 链接到 http://b.com");
    QTest::newRow("alone links to itself") << Json{{{"title", "x_y#z"}, {"domain", "x.com"}}} << 0
                                           << QStringLiteral("底部增加友情链接 标题 x 链接到 http://x.com");
    QTest::newRow("outside the rows") << abc << 3 << QString();
  }
  void ringLinks()
  {
    QFETCH(Json, rows);
    QFETCH(int, index);
    QFETCH(QString, text);
    QCOMPARE(ringLinkText(rows, index), text);
  }

  // Keys never reach the settings: stored settings keep each account's id and name only, and
  // what is read back is completed with the built-in lines and the language.
  void storedSettings()
  {
    Json setup = completeAiBuildSetup(Json::object());
    QCOMPARE(jsonText(setup["lang"]["name"]), QStringLiteral("英文"));
    QCOMPARE(jsonText(setup["style"]).split(u'\n').size(), 20);
    QCOMPARE(jsonText(setup["layout"]).split(u'\n').first(), QStringLiteral("左侧固定导航栏，右侧内容区"));
    setup["ai_ids"] = Json{3, 1};
    const Json listed{{{"id", 1}, {"name", "DeepSeek"}, {"alias", "主"}, {"api", {{"API_KEY", "sk-secret-123"}}}},
                      {{"id", 2}, {"name", "Other"}, {"alias", ""}, {"api", {{"API_KEY", "sk-other"}}}},
                      {{"id", 3}, {"name", "Kimi"}, {"alias", ""}, {"api", {{"API_KEY", "sk-kimi-456"}}}}};
    applyAccountList(setup, listed);
    QCOMPARE(chosenAccountIds(setup), (QList<qint64>{1, 3})); // list order; gone ids drop out
    QCOMPARE(setup["ai_list"].size(), size_t(2));
    const std::string stored = storableAiBuildSetup(setup).dump();
    QVERIFY(!QString::fromStdString(stored).contains(QStringLiteral("sk-")));
    QVERIFY(!QString::fromStdString(stored).contains(QStringLiteral("API_KEY")));
    QCOMPARE(chosenAccountIds(storableAiBuildSetup(setup)), (QList<qint64>{1, 3}));
    setup["ai_ids"] = Json{2};
    applyAccountList(setup, Json::array());
    QVERIFY(setup["ai_ids"].empty() && setup["ai_list"].empty());
  }

  // The picker's ticks: records follow each fresh list (in list order, once each), ids of
  // accounts that are gone drop out so that ids and records always match, and a deleted
  // account leaves both.
  void accountPick()
  {
    const Json listed{{{"id", 1}, {"name", "A"}},
                      {{"id", 2}, {"name", "B"}},
                      {{"id", 3}, {"name", "C"}},
                      {{"id", 1}, {"name", "A2"}}};
    AiAccountPick pick({3, 9, 1, 3});
    pick.setAccounts(listed);
    QCOMPARE(pick.accounts().size(), size_t(3));
    QCOMPARE(pick.selectedIds(), (QList<qint64>{1, 3}));
    QCOMPARE(pick.result()["select_gpt"].size(), size_t(2));
    pick.setTicked(listed[1], true);
    pick.setTicked(listed[1], true); // twice is once
    QCOMPARE(pick.selectedIds(), (QList<qint64>{1, 3, 2}));
    QCOMPARE(jsonText(pick.result()["select_gpt"][2]["name"]), QStringLiteral("B"));
    pick.replaceAccount(Json{{"id", 3}, {"name", "C*"}});
    QCOMPARE(jsonText(pick.selectedAccounts()[1]["name"]), QStringLiteral("C*"));
    QCOMPARE(jsonText(pick.accounts()[2]["name"]), QStringLiteral("C*"));
    pick.forget(1);
    QCOMPARE(pick.selectedIds(), (QList<qint64>{3, 2}));
    QCOMPARE(pick.accounts().size(), size_t(2));
    pick.setTicked(listed[2], false);
    QCOMPARE(pick.result(), (Json{{"select_ids", {2}}, {"select_gpt", {listed[1]}}}));
  }

  void lines()
  {
    QCOMPARE(normalisedLines(QStringLiteral("a\r\nb\rc\n")), QStringLiteral("a\nb\nc\n"));
    QRandomGenerator random(7);
    for (int i = 0; i < 20; ++i)
      QCOMPARE(pickLine(QStringLiteral("only"), random), QStringLiteral("only"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i)
      seen.insert(pickLine(QStringLiteral("a\nb\nc"), random));
    QCOMPARE(seen.size(), 3);
  }
};

TARVIK_TEST_GUILESS_MAIN(AiBuildLogicTest)
#include "tst_ai_build_logic.moc"

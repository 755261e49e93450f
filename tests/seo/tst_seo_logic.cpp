/*
 * Tests, without any widgets, the SEO helper functions that the pages build on. The helpers
 * covered are the push-log line split, whether a task has sites, the Bing refusal messages, the
 * fields a Bing save sends, cookie masking, and the round trip of a site selection. Each
 * data-driven slot reads the columns that its `_data` function declares, row by row, through
 * QFETCH and QTEST. selectionMaps replays a stored choice into a SelectionModel the way the dialog
 * does, counts it against a list of 250, and checks the map that siteSelectionResult hands back.
 */
#include "core/base/selection_model.h"
#include "servers/seo_logic.h"
#include "support/test_main.h"

#include <QTest>

using namespace tarvik;

class SeoLogicTest : public QObject {
  Q_OBJECT

private slots:
  // The split is made at the first run of two spaces. For example, "a  b  c   d" gives "a" and
  // then "b  c   d" with its later gaps untouched. A line with no double space keeps an empty
  // first field and goes whole into rest. In these rows, only the "[warning]" line sets warning.
  void logLines_data()
  {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<bool>("warning");
    QTest::newRow("warning") << "2025-01-01 10:00  [warning]  Cookies无效"
                             << "2025-01-01 10:00"
                             << "[warning]  Cookies无效" << true;
    QTest::newRow("two fields") << "10:00  推送完成"
                                << "10:00"
                                << "推送完成" << false;
    QTest::newRow("no double space: shown whole") << "单独 一行"
                                                  << ""
                                                  << "单独 一行" << false;
    QTest::newRow("more gaps kept") << "a  b  c   d"
                                    << "a"
                                    << "b  c   d" << false;
    QTest::newRow("empty") << ""
                           << ""
                           << "" << false;
  }
  void logLines()
  {
    QFETCH(QString, line);
    const SeoLogLine parsed = parseSeoLogLine(line);
    QTEST(parsed.first, "first");
    QTEST(parsed.rest, "rest");
    QTEST(parsed.warning, "warning");
  }

  // A filter counts as having sites when check_ids is non-empty or check_all is true, and
  // check_all still counts even with uncheck_ids. A task without web_filter, or with only a group,
  // counts as having none.
  void hasSites_data()
  {
    QTest::addColumn<Json>("task");
    QTest::addColumn<bool>("has");
    QTest::newRow("no filter") << Json{{"id", 1}} << false;
    QTest::newRow("empty ids") << Json{{"web_filter", {{"check_all", false}, {"check_ids", Json::array()}}}} << false;
    QTest::newRow("no ids key") << Json{{"web_filter", {{"gid", 2}}}} << false;
    QTest::newRow("ids") << Json{{"web_filter", {{"check_ids", {4}}}}} << true;
    QTest::newRow("all") << Json{{"web_filter", {{"check_all", true}, {"uncheck_ids", {1}}}}} << true;
  }
  void hasSites()
  {
    QFETCH(Json, task);
    QTEST(seoTaskHasSites(task), "has");
  }

  // The rows cover both counts at 0, a sum of 60+50=110 over the limit, and exactly 50+50=100
  // accepted with no refusal. In the last row a running task (auto_push true) is refused with the
  // stop message although 10 and 0 would pass the count checks.
  void bingRefusals_data()
  {
    QTest::addColumn<int>("web");
    QTest::addColumn<int>("article");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("both zero") << 0 << 0 << false << "首页日推和文章日推数不能同时为0";
    QTest::newRow("over 100") << 60 << 50 << false << "首页日推加文章日推数量不能大于100";
    QTest::newRow("exactly 100") << 50 << 50 << false << "";
    QTest::newRow("running") << 10 << 0 << true << "修改配置，请先停止推送任务。";
  }
  void bingRefusals()
  {
    QFETCH(int, web);
    QFETCH(int, article);
    QFETCH(bool, running);
    const Json config{{"bing_web", web}, {"bing_article", article}, {"auto_push", running}};
    // value_or turns "no refusal" into an empty string, so the accepted row compares with "".
    QTEST(bingConfigRefusal(config).value_or(QString()), "refusal");
  }

  // The save sends the Bing keys only; stored cookies travel only when new ones were typed.
  void bingSave()
  {
    const Json task{{"id", 3},
                    {"name", "任务"},
                    {"web_filter", {{"check_all", true}}},
                    {"warn", false},
                    {"auto_push", false},
                    {"bing_id", 2},
                    {"bing_web", 10},
                    {"bing_article", 20},
                    {"link_prefix", "?x=x"},
                    {"username", "a@b.c"},
                    {"cookies", ""},
                    {"base", "必应"}};
    // A QStringList compares in order, so this checks the key order as well as the set. cookies is
    // absent because the stored value is empty, while max_web and max_article are present although
    // the task has neither key.
    Json fields = bingSaveFields(task);
    QStringList keys;
    for (auto it = fields.begin(); it != fields.end(); ++it)
      keys << QString::fromStdString(it.key());
    QCOMPARE(keys,
             (QStringList{"bing_web", "bing_article", "link_prefix", "username", "base", "max_web", "max_article"}));
    // Once the cookies hold typed text, that text is sent under cookies.
    Json typed = task;
    typed["cookies"] = "MUID=1";
    QCOMPARE(jsonText(bingSaveFields(typed)["cookies"]), QStringLiteral("MUID=1"));

    // An empty value stays empty. "short" becomes six asterisks with nothing shown.
    // "MUID=abcdef123456" shows six asterisks and then its last four characters, "3456".
    QCOMPARE(maskedCookies(QString()), QString());
    QCOMPARE(maskedCookies(QStringLiteral("short")), QStringLiteral("******"));
    QCOMPARE(maskedCookies(QStringLiteral("MUID=abcdef123456")), QStringLiteral("******3456"));
  }

  // What the dialog starts from and what it hands back: without 全选 the ids stand for
  // themselves; with it, the group and the search that was applied, and the ids left out.
  void selectionMaps_data()
  {
    QTest::addColumn<Json>("stored");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<Json>("result"); // null: nothing chosen
    QTest::addColumn<qint64>("countOf250");
    // Without check_all the result drops the stored gid 5 and keyword "abc" to 0 and "", and the
    // count is just the two ticked ids.
    QTest::newRow("ticked ids drop group and keyword") << Json{{"gid", 5},
                                                               {"keyword", "abc"},
                                                               {"check_all", false},
                                                               {"check_ids", {1, 2}},
                                                               {"uncheck_ids", Json::array()}}
                                                       << "abc"
                                                       << Json{{"gid", 0},
                                                               {"keyword", ""},
                                                               {"check_all", false},
                                                               {"check_ids", {1, 2}},
                                                               {"uncheck_ids", Json::array()}}
                                                       << qint64(2);
    // Under check_all the stored gid 5 and the applied "abc" are kept, and the count is 250 minus
    // the 2 left out, which gives 248.
    QTest::newRow("all but two keep the applied search") << Json{{"gid", 5},
                                                                 {"keyword", "abc"},
                                                                 {"check_all", true},
                                                                 {"check_ids", Json::array()},
                                                                 {"uncheck_ids", {7, 8}}}
                                                         << "abc"
                                                         << Json{{"gid", 5},
                                                                 {"keyword", "abc"},
                                                                 {"check_all", true},
                                                                 {"check_ids", Json::array()},
                                                                 {"uncheck_ids", {7, 8}}}
                                                         << qint64(248);
    // The stored map lacks check_ids and uncheck_ids, yet the result holds both as empty arrays,
    // and nothing is left out of 250.
    QTest::newRow("typed text that was never searched is not the keyword")
        << Json{{"gid", 0}, {"keyword", ""}, {"check_all", true}} << ""
        << Json{{"gid", 0},
                {"keyword", ""},
                {"check_all", true},
                {"check_ids", Json::array()},
                {"uncheck_ids", Json::array()}}
        << qint64(250);
    // check_ids {3} is ignored because check_all holds, so only id 4 is left out, which gives 249.
    QTest::newRow("mixed halves: ids are dropped under check_all")
        << Json{{"check_all", true}, {"check_ids", {3}}, {"uncheck_ids", {4}}} << ""
        << Json{{"gid", 0}, {"keyword", ""}, {"check_all", true}, {"check_ids", Json::array()}, {"uncheck_ids", {4}}}
        << qint64(249);
    // A null stored map gives a count of 0 and no result, and value_or maps that empty optional to
    // a null Json.
    QTest::newRow("nothing") << Json() << "" << Json() << qint64(0);
  }
  void selectionMaps()
  {
    QFETCH(Json, stored);
    QFETCH(QString, applied);
    QFETCH(Json, result);
    QFETCH(qint64, countOf250);
    const SiteSelectionStart start = readSiteSelection(stored);
    SelectionModel model;
    // Under check_all, every row is selected first and the left-out ids are then unticked;
    // otherwise each stored id is ticked.
    if (start.ticks.checkAll()) {
      model.selectAll(true);
      for (qint64 id : start.ticks.uncheckIds())
        model.untick(id);
    } else {
      for (qint64 id : start.ticks.checkIds())
        model.tick(id);
    }
    QCOMPARE(model.count(250), countOf250);
    // gid comes from the stored start but the keyword comes from the applied search, so typed text
    // that was never searched does not reach the result.
    const std::optional<Json> handed = siteSelectionResult(start.gid, applied, model.snapshot());
    QCOMPARE(handed.value_or(Json()), result);
  }

  // Re-ticking a row left out of 全选 takes it back into uncheck_ids' complement, never into
  // check_ids.
  void retickUnderSelectAll()
  {
    SelectionModel model;
    model.selectAll(true);
    model.untick(7);
    model.untick(8);
    QCOMPARE(model.count(250), 248);
    // Ticking 7 under select-all only removes it from the left-out set, so the count goes from 248
    // to 249.
    model.tick(7);
    QCOMPARE(model.count(250), 249);
    const Json handed = *siteSelectionResult(0, {}, model.snapshot());
    QCOMPARE(handed["check_ids"], Json::array());
    QCOMPARE(handed["uncheck_ids"], Json::array({8}));
  }
};

TARVIK_TEST_GUILESS_MAIN(SeoLogicTest)
#include "tst_seo_logic.moc"

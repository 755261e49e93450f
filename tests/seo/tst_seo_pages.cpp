#include "core/base/record_list.h"
#include "core/controls/labeled_checkbox.h"
#include "core/dialogs/name_edit_dialog.h"
#include "core/shell/navigator.h"
#include "core/shell/paged_list.h"
#include "core/shell/route_table.h"
#include "core/shell/site_picker.h"
#include "seo_fixture.h"
#include "servers/bing_config_dialog.h"
#include "servers/register.h"
#include "servers/seo_push_log_page.h"
#include "servers/seo_push_page.h"
#include "servers/seo_requests.h"
#include "servers/seo_task_card.h"
#include "servers/site_selection_dialog.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "support/wire_order.h"

#include <QMutex>
#include <QSqlQuery>
#include <atomic>
#include <memory>

using namespace tarvik;
using standin::Json;

class SeoPagesTest : public QObject {
  Q_OBJECT
  SeoFixture f;
  // Maps each added domain to the id the backend gave it. It is rebuilt in init() because the
  // store is cleared before every test.
  QHash<QString, qint64> m_sites;

  // Returns null if no selection dialog is on top, if testing::settled() fails, or if the picker's
  // first site list does not load within kComesWithinMs. Callers therefore QVERIFY the pointer
  // before using it. The dialog's eventual result is kept in outcome.
  SiteSelectionDialog *openSelection(const std::optional<Json> &stored, Outcome<std::optional<Json>> *outcome)
  {
    keep(showSiteSelectionDialog(stored), outcome);
    auto *dialog = testing::topDialog<SiteSelectionDialog>();
    if (!dialog || !testing::settled() ||
        !QTest::qWaitFor([dialog] { return dialog->picker()->sites()->hasLoaded(); }, testing::kComesWithinMs))
      return nullptr;
    return dialog;
  }

private slots:
  void initTestCase()
  {
    registerCorePages();
    registerSeoRoutes();
  }

  // Five sites in two groups give the tests fixed counts: 5 in all, 3 in group 1, and 2 in group
  // 2.
  void init()
  {
    f.start();
    QVERIFY(f.store->clear());
    m_sites.clear();
    for (const auto &[domain, gid] :
         {std::pair{"s1.com", 1}, {"s2.com", 1}, {"s3.com", 1}, {"t1.com", 2}, {"t2.com", 2}})
      m_sites.insert(QString::fromLatin1(domain), f.addSite(domain, "站点", gid));
  }

  void cleanup() { f.stop(); }

  // Each row names a request method and the keys its wrapper is expected to send in order.
  void wrapperKeyOrder_data()
  {
    keyOrderColumns();
    keyOrderRowMethodPlaced("seo.search", {"method"});
    keyOrderRowMethodPlaced("seo.save", {"name", "remark", "method", "id"});
    keyOrderRowMethodPlaced("seo.delete", {"method", "id"});
    keyOrderRowMethodPlaced("seo.account.get", {"method", "id"});
    keyOrderRowMethodPlaced("seo.log.search", {"method", "seo_id", "base", "page"});
  }
  void wrapperKeyOrder()
  {
    checkKeyOrder({
        {"seo.search", [] { return searchSeoPushTasks(); }},
        {"seo.save",
         [] {
           // The keys are passed as name, method, remark, id, but the seo.save row expects name,
           // remark, method, id, so the order sent does not follow the order given.
           return saveSeoPushTask(Json{{"name", "任务"}, {"method", "x"}, {"remark", ""}, {"id", 9}});
         }},
        {"seo.delete", [] { return deleteSeoPushTask(1); }},
        {"seo.account.get", [] { return getSeoAccount(1); }},
        {"seo.log.search", [] { return searchSeoPushLogs(1, QStringLiteral("日志"), 1); }},
    });
  }

  // 全选 with text typed but never searched: the result covers the listed, counted sites, not
  // the typed text; one row left out.
  void selectAllKeepsTheAppliedSearch()
  {
    Outcome<std::optional<Json>> outcome;
    SiteSelectionDialog *dialog = openSelection(std::nullopt, &outcome);
    QVERIFY(dialog);
    QCOMPARE(dialog->picker()->sites()->size(), 5);
    QCOMPARE(dialog->picker()->groups()->size(), 4); // 全部网站 and the backend's three
    QCOMPARE(dialog->countText(), QStringLiteral("共选中0个网站"));
    // Typing "s" without running the search leaves the applied keyword empty, so 全选 covers all
    // five listed sites, t1.com included.
    testing::type(dialog->picker()->searchField(), QStringLiteral("s"));
    dialog->picker()->selectAllBox()->tapBox();
    QTRY_COMPARE(dialog->countText(), QStringLiteral("共选中5个网站"));
    // With one row left out, the count drops to 4 and the 全选 box shows unticked, yet the result
    // keeps check_all with that id in uncheck_ids.
    dialog->picker()->toggleSiteRow(m_sites.value("t1.com"));
    QCOMPARE(dialog->countText(), QStringLiteral("共选中4个网站"));
    QVERIFY(!dialog->picker()->selectAllBox()->shownValue());
    dialog->submitSiteSelection();
    QTRY_VERIFY(outcome.done);
    QVERIFY(outcome.value);
    QCOMPARE(*outcome.value, (Json{{"gid", 0},
                                   {"keyword", ""},
                                   {"check_all", true},
                                   {"check_ids", Json::array()},
                                   {"uncheck_ids", {m_sites.value("t1.com")}}}));
  }

  // A stored choice reopens on its group and search; a search that finds nothing keeps the
  // search box; a group choice clears ticks and search.
  void storedChoiceSearchAndGroups()
  {
    // The stored choice reopens with "s" in the search box and lists only the three group-1 sites.
    // It counts the two ticked ids.
    const Json stored{{"gid", 1},
                      {"keyword", "s"},
                      {"check_all", false},
                      {"check_ids", {m_sites.value("s1.com"), m_sites.value("s2.com")}},
                      {"uncheck_ids", Json::array()}};
    const Json before = stored;
    Outcome<std::optional<Json>> outcome;
    SiteSelectionDialog *dialog = openSelection(stored, &outcome);
    QVERIFY(dialog);
    QCOMPARE(dialog->picker()->searchField()->text(), QStringLiteral("s"));
    QCOMPARE(dialog->picker()->sites()->size(), 3);
    QCOMPARE(dialog->countText(), QStringLiteral("共选中2个网站"));
    // Opening the dialog must leave the caller's stored map unchanged.
    QCOMPARE(stored, before);

    // "zzz" matches nothing, so the list empties while the search box stays visible and "zzz"
    // becomes the applied keyword.
    testing::type(dialog->picker()->searchField(), QStringLiteral("zzz"));
    dialog->picker()->runSiteSearch();
    QTRY_COMPARE(dialog->picker()->sites()->size(), 0);
    QVERIFY(testing::settled());
    QVERIFY(dialog->picker()->searchField()->isVisible());
    QCOMPARE(dialog->picker()->appliedKeyword(), QStringLiteral("zzz"));
    testing::type(dialog->picker()->searchField(), QString());
    dialog->picker()->runSiteSearch(); // 请输入网站域名或标题; the applied search stays
    QCOMPARE(dialog->picker()->appliedKeyword(), QStringLiteral("zzz"));

    // A failed search leaves the listed search applied.
    const standin::Handler search = *f.backend->registry().find(QStringLiteral("web.search"));
    // failed flips to true on the first call, so only the first web.search after the swap answers
    // code 500. Later calls go to the handler captured as search.
    const auto failed = std::make_shared<std::atomic_bool>(false);
    f.backend->registry().replace(QStringLiteral("web.search"), [search, failed](standin::Call &call) {
      if (failed->exchange(true))
        return search(call);
      return Json{{"code", 500}, {"msg", "服务繁忙"}};
    });
    testing::type(dialog->picker()->searchField(), QStringLiteral("s2"));
    dialog->picker()->runSiteSearch();
    // Waiting for the failing call to arrive comes before checking that the applied keyword stayed
    // "zzz" and did not become "s2".
    QTRY_VERIFY(failed->load());
    QVERIFY(testing::settled());
    QCOMPARE(dialog->picker()->appliedKeyword(), QStringLiteral("zzz"));

    // Index 0 is 全部网站, which lists all five sites and clears the search text, the applied keyword
    // and every tick.
    dialog->picker()->selectGroup(0);
    QTRY_COMPARE(dialog->picker()->sites()->size(), 5);
    QCOMPARE(dialog->picker()->appliedKeyword(), QString());
    QCOMPARE(dialog->picker()->searchField()->text(), QString());
    QCOMPARE(dialog->countText(), QStringLiteral("共选中0个网站"));
    dialog->submitSiteSelection(); // 请选择网站: stays open
    // An empty choice is refused, so the dialog must remain the top layer for the whole 50 ms.
    QVERIFY(testing::staysTrueFor(50, [dialog] { return topDialogLayer() == dialog; }));
    dialog->picker()->toggleSiteRow(m_sites.value("t2.com"));
    dialog->picker()->toggleSiteRow(m_sites.value("s3.com"));
    dialog->submitSiteSelection();
    QTRY_VERIFY(outcome.done);
    // check_ids keep the order the rows were ticked in, t2.com before s3.com, and a Json array
    // compares in order.
    QCOMPARE(*outcome.value, (Json{{"gid", 0},
                                   {"keyword", ""},
                                   {"check_all", false},
                                   {"check_ids", {m_sites.value("t2.com"), m_sites.value("s3.com")}},
                                   {"uncheck_ids", Json::array()}}));
  }

  // A task from creation to its log: sites chosen, Bing configured (with the daily limits
  // checked), started, its log and pushed addresses read, stopped.
  void taskRoad()
  {
    // Every seo.save request is collected here. The count is 1 after creation, and each refused
    // step below must leave it unchanged.
    QList<Json> saves;
    f.record(QStringLiteral("seo.save"), &saves);
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/site/seo"));
    auto *page = qobject_cast<SeoPushPage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    QTRY_VERIFY(page->tasks()->hasLoaded());
    QCOMPARE(page->tasks()->size(), 0);

    page->addSeoPushTask();
    auto *name = testing::topDialog<NameEditDialog>();
    QVERIFY(name);
    testing::type(name->field(), QStringLiteral("每日推送"));
    name->submit();
    QTRY_COMPARE(page->tasks()->size(), 1);
    const qint64 id = page->tasks()->at(0)["id"].get<qint64>();
    QTRY_VERIFY(page->cardFor(id));
    QCOMPARE(page->cardFor(id)->pushText(), QStringLiteral("开始推送"));

    // Starting without sites is refused before any save, so saves stays at 1 for 50 ms.
    page->toggleSeoPush(id); // 请先指定网站
    QVERIFY(testing::staysTrueFor(50, [&saves] { return saves.size() == 1; }));

    page->chooseSeoPushSites(id);
    auto *sites = testing::topDialog<SiteSelectionDialog>();
    QVERIFY(sites && testing::settled());
    QTRY_VERIFY(sites->picker()->sites()->hasLoaded());
    sites->picker()->selection()->selectAll(true);
    sites->submitSiteSelection();
    QTRY_COMPARE(saves.size(), 2);
    // web_filter is sent as JSON text, but the reloaded record holds it as an object whose
    // check_all is true.
    QVERIFY(saves[1]["web_filter"].is_string()); // the map as JSON text
    QTRY_VERIFY(jsonBool(page->tasks()->recordFor(Json(id))["web_filter"]["check_all"]));

    page->toggleSeoPush(id); // 请先配置必应
    QVERIFY(testing::staysTrueFor(50, [&saves] { return saves.size() == 2; }));

    page->configureBing(id);
    auto *bing = testing::topDialog<BingConfigDialog>();
    QVERIFY(bing);
    testing::type(bing->field(QStringLiteral("账号")), QStringLiteral("ops@example.com"));
    testing::type(bing->field(QStringLiteral("Cookies")), QStringLiteral("MUID=0123456789abcdef; _U=xyz"));
    // 0+0 and 60+50=110 are both refused without a save. Afterwards 50+50 reaches the limit of 100
    // exactly and is saved.
    for (const auto &[web, article] : {std::pair{"0", "0"}, {"60", "50"}}) {
      testing::type(bing->numberField(QStringLiteral("首页日推")), QString::fromLatin1(web));
      testing::type(bing->numberField(QStringLiteral("文章日推")), QString::fromLatin1(article));
      bing->submitBingConfig();
      QVERIFY(testing::staysTrueFor(50, [&saves] { return saves.size() == 2; }));
    }
    testing::type(bing->numberField(QStringLiteral("首页日推")), QStringLiteral("50"));
    testing::type(bing->numberField(QStringLiteral("文章日推")), QStringLiteral("50"));
    bing->submitBingConfig();
    QTRY_COMPARE(saves.size(), 3);
    QTRY_VERIFY(!topDialogLayer());
    // cookies is sent this time because new ones were typed, and method and id follow the Bing
    // keys.
    QCOMPARE(sentKeys(saves[2]), (QStringList{"bing_web", "bing_article", "link_prefix", "username", "cookies", "base",
                                              "max_web", "max_article", "method", "id"}));
    QTRY_VERIFY(jsonInt(page->tasks()->recordFor(Json(id))["bing_id"]) > 0);
    // The cookies are sealed at rest.
    QSqlQuery stored(f.backend->database());
    QVERIFY(stored.exec(QStringLiteral("SELECT cookies FROM seo_accounts")) && stored.next());
    QVERIFY(!stored.value(0).toString().contains(QStringLiteral("MUID")));

    // With sites and Bing set, the toggle now saves auto_push "start" as the fourth save.
    page->toggleSeoPush(id);
    QTRY_COMPARE(saves.size(), 4);
    QCOMPARE(jsonText(saves[3]["auto_push"]), QStringLiteral("start"));
    QTRY_COMPARE(page->cardFor(id)->pushText(), QStringLiteral("停止推送"));

    // While it runs, the stored cookies are not shown and the configuration is refused.
    page->configureBing(id);
    bing = testing::topDialog<BingConfigDialog>();
    QVERIFY(bing && testing::settled());
    // While running, the Cookies field opens empty but the account is shown. The submit is
    // refused, leaving four saves, and 取消 closes the dialog.
    QCOMPARE(bing->field(QStringLiteral("Cookies"))->text(), QString());
    QCOMPARE(bing->field(QStringLiteral("账号"))->text(), QStringLiteral("ops@example.com"));
    bing->submitBingConfig();
    QTRY_COMPARE(saves.size(), 4);
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    QTRY_VERIFY(!topDialogLayer());

    page->openSeoPushLog(id);
    auto *log = qobject_cast<SeoPushLogPage *>(Navigator::instance()->currentPage());
    // The current page may not be the log page right after openSeoPushLog, so the cast is retried
    // until it is.
    QTRY_VERIFY((log = qobject_cast<SeoPushLogPage *>(Navigator::instance()->currentPage())));
    QTRY_VERIFY(log->lines()->hasLoaded() && log->lines()->size() >= 2);
    QVERIFY(log->countText().startsWith(QStringLiteral("共发现 ")));
    QVERIFY(jsonText(log->lines()->at(0)["line"]).contains(QStringLiteral("第1轮推送完成")));
    log->showTab(QStringLiteral("必应"));
    // The 必应 tab reloads with 10 lines, each holding an address after a double space.
    QTRY_VERIFY(log->tab() == QStringLiteral("必应") && log->lines()->hasLoaded() && log->lines()->size() == 10);
    for (const Json &line : log->lines()->rows())
      QVERIFY(jsonText(line["line"]).contains(QStringLiteral("  https://")));
    Navigator::instance()->pop(log);
    QTRY_COMPARE(Navigator::instance()->currentPage(), page);

    page->toggleSeoPush(id);
    QTRY_COMPARE(saves.size(), 5);
    QCOMPARE(jsonText(saves[4]["auto_push"]), QStringLiteral("stop"));
    QTRY_COMPARE(page->cardFor(id)->pushText(), QStringLiteral("开始推送"));
  }

  // Pages follow until the total is reached or a page comes back empty; a tab starts again
  // from its first page.
  void logPaging()
  {
    // Shared with the backend's worker threads, and kept alive by the handler itself.
    struct Asked {
      // Guards pages, because the handler appends from the backend's worker threads while the test
      // thread reads through the accessors below.
      QMutex lock;
      QList<QPair<qint64, QString>> pages; // page, base
      qsizetype size()
      {
        QMutexLocker locker(&lock);
        return pages.size();
      }
      QPair<qint64, QString> at(qsizetype i)
      {
        QMutexLocker locker(&lock);
        return pages.value(i);
      }
      qsizetype count(qint64 page)
      {
        QMutexLocker locker(&lock);
        return std::count_if(pages.begin(), pages.end(), [page](const auto &asked) { return asked.first == page; });
      }
    };
    const auto asked = std::make_shared<Asked>();
    f.backend->registry().replace(QStringLiteral("seo.log.search"), [asked](standin::Call &call) {
      // A request without page is recorded as page 0.
      const qint64 page = call.optInt("page").value_or(0);
      {
        QMutexLocker locker(&asked->lock);
        asked->pages.append({page, call.text("base")});
      }
      Json lines = Json::array();
      // Only page 1 carries lines, 20 of them. Every answer claims a total of 45, so the paging
      // here stops at the empty page 2 and not at the total.
      if (page == 1)
        for (int i = 0; i < 20; ++i)
          lines.push_back("10:00  第" + std::to_string(i) + "行");
      return Json{{"code", 0}, {"msg", ""}, {"total", 45}, {"log_list", lines}};
    });
    Navigator::instance()->push(QStringLiteral("/site/seo_detail"), Json{{"id", 7}, {"name", "任务"}});
    auto *log = qobject_cast<SeoPushLogPage *>(Navigator::instance()->currentPage());
    QVERIFY(log);
    QTRY_VERIFY(log->lines()->hasLoaded() && log->lines()->size() == 20);
    QCOMPARE(log->countText(), QStringLiteral("共发现 45 条记录"));
    // The list asks for page 2 as its end comes into view (or when told to); the empty page
    // ends the paging.
    log->lines()->loadMore();
    // Exactly one request for page 2 must end the paging, and the list keeps its 20 lines.
    QTRY_VERIFY(asked->count(2) == 1 && !log->lines()->hasMore());
    QCOMPARE(log->lines()->size(), 20);
    // No second request for page 2 may follow within 100 ms.
    QVERIFY(testing::staysTrueFor(100, [&asked] { return asked->count(2) == 1; }));
    // The size is taken before the switch so that the first request made by the new tab can be
    // picked out: page 1 with base 必应.
    const qsizetype before = asked->size();
    log->showTab(QStringLiteral("必应"));
    QTRY_VERIFY(asked->size() > before);
    QCOMPARE(asked->at(before), (QPair<qint64, QString>{1, QStringLiteral("必应")}));
    QTRY_VERIFY(log->lines()->size() == 20 && !log->lines()->isLoading());
  }

  // The backend's own checks, whatever a client sends.
  void standinRefusals_data()
  {
    // Each row is merged into a seo.save request for a freshly created task.
    QTest::addColumn<Json>("change");
    QTest::addColumn<QString>("msg");
    QTest::newRow("both zero") << Json{{"username", "a@b.c"}, {"cookies", "k=v"}, {"bing_web", 0}, {"bing_article", 0}}
                               << "首页日推和文章日推数不能同时为0";
    QTest::newRow("over 100") << Json{{"username", "a@b.c"}, {"cookies", "k=v"}, {"bing_web", 60}, {"bing_article", 50}}
                              << "首页日推加文章日推数量不能大于100";
    QTest::newRow("new account without cookies")
        << Json{{"username", "a@b.c"}, {"bing_web", 5}, {"bing_article", 5}} << "请输入必应的Cookies";
    QTest::newRow("start without sites") << Json{{"auto_push", "start"}} << "请先指定网站";
    QTest::newRow("bad filter") << Json{{"web_filter", "[1]"}} << "参数格式错误: web_filter";
    QTest::newRow("unknown state") << Json{{"auto_push", "go"}} << "参数错误: auto_push";
  }
  void standinRefusals()
  {
    QFETCH(Json, change);
    QFETCH(QString, msg);
    // Saving with id 0 creates the task and returns it under seo.id. The change is then aimed at
    // that id, whatever id it carries.
    const qint64 id = f.handle({{"method", "seo.save"}, {"name", "任务"}, {"id", 0}})["seo"]["id"].get<qint64>();
    Json request{{"method", "seo.save"}};
    request.update(change);
    request["id"] = id;
    const Json answer = f.handle(request);
    // Any nonzero code counts as a refusal, and the message must match exactly.
    QVERIFY(answer["code"] != 0);
    QCOMPARE(jsonText(answer["msg"]), msg);
  }
};

TARVIK_TEST_MAIN(SeoPagesTest)
#include "tst_seo_pages.moc"

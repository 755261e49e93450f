// The website list against the stand-in: the wrappers' keys, paging as the list scrolls, the rows'
// layers and controls, the selection with the bulk group change, the deletion alerts, the HTTPS
// row flow with a new Cloudflare account, and stopping one website's task.

#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/list_picker_dialog.h"
#include "core/shell/navigator.h"
#include "core/shell/paged_list.h"
#include "core/shell/route_table.h"
#include "servers/cloudflare_picker.h"
#include "site_targets.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "support/wire_order.h"
#include "websites/https_choice_dialog.h"
#include "websites/register.h"
#include "websites/site_list_page.h"
#include "websites/site_list_state.h"
#include "websites/site_row.h"
#include "websites/website_requests.h"
#include "websites_page_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tarvik;
using testing::topDialog;

namespace {

// Counts the recorded requests whose key holds the given number. The scrolling test uses it to
// count how often each page was asked for.
int countOf(const QList<Json> &log, const char *key, qint64 value)
{
  int count = 0;
  for (const Json &request : log)
    if (jsonInt(jsonAt(request, key)) == value)
      ++count;
  return count;
}

} // namespace

class SiteListPageTest : public QObject {
  Q_OBJECT
  WebsitesPageFixture f;

  // Replaces the stack with the website list, opened with args, and waits until its sites have
  // loaded and no busy indicator remains. It returns nullptr if the top page is not a SiteListPage
  // or loading does not finish within kComesWithinMs. Events still queued afterwards are processed
  // before the page is returned.
  SiteListPage *openPage(Json args = Json::object())
  {
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/site/web"), args);
    auto *page = qobject_cast<SiteListPage *>(Navigator::instance()->currentPage());
    if (!page)
      return nullptr;
    if (!QTest::qWaitFor([page] { return page->state()->sites()->hasLoaded() && busyCount() == 0; },
                         testing::kComesWithinMs))
      return nullptr;
    testing::runPendingEvents();
    return page;
  }

  // The page that now stands alone on the stack, once it is loaded.
  SiteListPage *reopenedPage(SiteListPage *before)
  {
    // Polls up to 5000 ms for a current SiteListPage other than before that has loaded with no
    // busy indicator. The wait's own result is discarded; the last page the poll saw is returned,
    // or nullptr if none was a SiteListPage.
    SiteListPage *page = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          page = qobject_cast<SiteListPage *>(Navigator::instance()->currentPage());
          return page && page != before && page->state()->sites()->hasLoaded() && busyCount() == 0;
        },
        5000);
    return page;
  }

private slots:
  // Registers the websites pages once, before any test navigates to "/site/web".
  void initTestCase() { WebsitesPageFixture::registerPages(); }

  void init() { f.start(); }

  void cleanup() { f.stop(); }

  // Every wrapper's keys in their order under its method, for a bulk selection and for one row
  // (empty lists send no field at all); the bulk search words go as a list.
  void requestKeys_data()
  {
    keyOrderColumns();
    // The tick keys. Bulk rows send them after the filter keys, while a row target sends only
    // check_all and check_ids.
    const QStringList selection{"check_all", "check_ids", "uncheck_ids"};
    const QStringList filters{"gid", "host_id", "keywords"};
    keyOrderRow("web.tip.clear", filters + selection, R"({"method":"web.tip.clear","keywords":["a","b"]})");
    // A row sends the same wrappers with its id alone, no filter values and `check_all` false.
    keyOrderRow("web.tip.clear, row", {"gid", "host_id", "check_all", "check_ids"},
                R"({"method":"web.tip.clear","gid":"","host_id":"","check_all":"false","check_ids":"3"})");
    // web.update puts column and value after the selection; setSitesGroup(…, 2) sends the group
    // change.
    keyOrderRow("web.update", QStringList{"tap"} + filters + selection + QStringList{"column", "value"},
                R"({"method":"web.update","keywords":["a","b"]})");
    keyOrderRow("web.update, row", {"tap", "gid", "host_id", "check_all", "check_ids", "column", "value"},
                R"({"method":"web.update","tap":"","gid":"","host_id":"","check_all":"false","check_ids":"3"})");
    // The every key comes from the options object passed to insertAdCodeIntoSites and follows
    // code_id.
    keyOrderRow("code.web.insert", QStringList{"tap"} + filters + selection + QStringList{"code_id", "every"},
                R"({"method":"code.web.insert","keywords":["a","b"]})");
    keyOrderRow("code.link.insert", QStringList{"tap"} + filters + selection + QStringList{"link_gid"},
                R"({"method":"code.link.insert","keywords":["a","b"]})");
    // A bulk stop sends filters only and no tick keys, because stopSiteTasks is given std::nullopt
    // instead of an id list.
    keyOrderRow("web.task.stop", {"gid", "host_id", "keywords"}, R"({"method":"web.task.stop","keywords":["a","b"]})");
    // Given a list of ids, stopSiteTasks adds check_ids, still without check_all.
    keyOrderRow("web.task.stop, row", {"gid", "host_id", "check_ids"},
                R"({"method":"web.task.stop","gid":"","host_id":"","check_ids":"3"})");
    // ssl_auto carries the value passed to applySiteSsl, here -1.
    keyOrderRow("web.ssl.apply", QStringList{"tap"} + filters + selection + QStringList{"ssl_auto"},
                R"({"method":"web.ssl.apply","keywords":["a","b"]})");
    keyOrderRow("web.ssl.apply, row", {"tap", "gid", "host_id", "check_all", "check_ids", "ssl_auto"},
                R"({"method":"web.ssl.apply","tap":"","gid":"","host_id":"","check_all":"false","check_ids":"3"})");
    keyOrderRow("web.delete", QStringList{"tap"} + filters + selection + QStringList{"del_web", "del_db"},
                R"({"method":"web.delete","keywords":["a","b"]})");
    // The detail page deletes its one website through the same row target, with both deletion
    // flags.
    keyOrderRow("web.delete, detail page", {"tap", "gid", "host_id", "check_all", "check_ids", "del_web", "del_db"},
                R"({"method":"web.delete","tap":"","gid":"","host_id":"","check_all":"false","check_ids":"3"})");
    keyOrderRow("web.ssl.get", {"web_id"}, R"({"method":"web.ssl.get"})");
    keyOrderRow("web.ssl.close", {"web_id"}, R"({"method":"web.ssl.close"})");
    keyOrderRow("code.web.search", {"keywords"}, R"({"method":"code.web.search","keywords":["a","b"]})");
    keyOrderRow("code.link.search", {"gid", "keywords"}, R"({"method":"code.link.search","keywords":["a","b"]})");
  }
  void requestKeys()
  {
    static const QHash<QString, WireSender> senders{
        {"web.tip.clear", [] { return clearSiteTips(bulkTarget()); }},
        {"web.tip.clear, row", [] { return clearSiteTips(SiteTarget::row(3)); }},
        {"web.update", [] { return setSitesGroup(bulkTarget(), 2); }},
        {"web.update, row", [] { return setSitesGroup(SiteTarget::row(3), 2); }},
        {"code.web.insert",
         [] {
           return insertAdCodeIntoSites(bulkTarget(), 5, Json{{"every", 3}});
         }},
        {"code.link.insert", [] { return insertLinkGroupIntoSites(bulkTarget(), 7); }},
        {"web.task.stop", [] { return stopSiteTasks(bulkTarget().filters, std::nullopt); }},
        {"web.task.stop, row", [] { return stopSiteTasks(SiteTarget::row(3).filters, QList<qint64>{3}); }},
        {"web.ssl.apply", [] { return applySiteSsl(bulkTarget(), -1); }},
        {"web.ssl.apply, row", [] { return applySiteSsl(SiteTarget::row(3), -1); }},
        {"web.delete", [] { return deleteSites(bulkTarget(), true, false); }},
        {"web.delete, detail page", [] { return deleteSites(SiteTarget::row(3), true, true); }},
        {"web.ssl.get", [] { return getSiteSsl(3); }},
        {"web.ssl.close", [] { return closeSiteSsl(3); }},
        {"code.web.search", [] { return searchAdCodes(QStringLiteral("a b")); }},
        {"code.link.search", [] { return searchLinkGroups(0, QStringLiteral("a b")); }},
    };
    // Each row's call is run and its request compared against that row's key order and values.
    checkKeyOrder(senders);
  }

  // A request that names websites but came out with no id is answered here, not sent.
  void emptyNamedSelectionIsRefused()
  {
    QList<standin::Json> log;
    // One shared log for all three methods, so a single emptiness check covers every call below.
    for (const char *method : {"web.task.stop", "web.update", "web.delete"})
      f.record(QString::fromLatin1(method), &log);
    const SiteTarget none = SiteTarget::selected(SiteFilters{}, SelectionSnapshot());
    // An empty id list differs from std::nullopt: it names websites, but none of them, so
    // stopSiteTasks refuses it. none likewise carries no filters and an empty snapshot.
    const QList<Json> answers{QCoro::waitFor(stopSiteTasks(SiteFilters{}, QList<qint64>{})),
                              QCoro::waitFor(setSitesGroup(none, 2)), QCoro::waitFor(deleteSites(none, false, false))};
    // Each refusal answers code -1 with a non-empty message.
    for (const Json &answer : answers) {
      QCOMPARE(jsonInt(jsonAt(answer, "code")), qint64(-1));
      QVERIFY(!answerMessage(answer).isEmpty());
    }
    QVERIFY(log.isEmpty());
  }

  void pagesLoadAsTheListScrolls()
  {
    // 100 websites, which makes five pages of 20.
    for (int i = 1; i <= 100; ++i)
      f.addSite(QStringLiteral("site-%1.com").arg(i));
    QList<standin::Json> log;
    f.record(QStringLiteral("web.search"), &log);
    SiteListPage *page = openPage();
    QVERIFY(page);
    // Only the first page of 20 has loaded; the count text shows loaded over total.
    QCOMPARE(page->state()->sites()->size(), 20);
    QCOMPARE(page->countText(), QStringLiteral("共发现 20/100 个网站"));
    // With no tap in the args, the list opens on the installed tab.
    QCOMPARE(jsonText(jsonAt(page->state()->args(), "tap")), QStringLiteral("installed"));
    QVERIFY(page->grid()->cardCount() < 20); // rows are made as they come into view
    const Json &first = log.first();
    // The first request asks for 20 rows ordered by up_time, newest first.
    QCOMPARE(jsonInt(jsonAt(first, "limit")), qint64(20));
    QCOMPARE(jsonText(jsonAt(first, "order_by")), QStringLiteral("web.up_time desc"));

    // The grid sits two widgets below the scroll area, so the area is found through the
    // grandparent.
    auto *area = qobject_cast<QScrollArea *>(page->grid()->parentWidget()->parentWidget());
    QVERIFY(area);
    QScrollBar *bar = area->verticalScrollBar();
    // Reaching the bottom asks for page 2, which grows the list to 40.
    bar->setValue(bar->maximum());
    QTRY_COMPARE(page->state()->sites()->size(), 40);
    // setValue emits only on a change, so stepping off the end first makes the next call a fresh
    // arrival at the bottom.
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    QTRY_COMPARE(page->state()->sites()->size(), 60);
    // Scrolled to the end twice while page 3 loaded: it is asked for once.
    QVERIFY(
        testing::staysTrueFor(100, [&log] { return countOf(log, "page", 2) == 1 && countOf(log, "page", 3) == 1; }));
    // 60 of 100 are loaded after three pages.
    QCOMPARE(page->countText(), QStringLiteral("共发现 60/100 个网站"));
    testing::saveShot(QStringLiteral("site-list.png"));
  }

  // What a row shows for a plain website, one with a message, and one with a task over a message.
  void rowLayers()
  {
    // ssl false and ssl_auto -1 give a plain row whose Ssl control is checked below.
    const qint64 plain = f.addSite(QStringLiteral("plain.com"), {{"ssl", false}, {"ssl_auto", -1}});
    const qint64 message = f.addSite(QStringLiteral("message.com"), {{"tip", "证书即将到期"}});
    const qint64 both = f.addSite(QStringLiteral("both.com"), {{"tip", "旧消息"}});
    // An empty app_base leaves the website without a back-office address.
    const qint64 plainHtml = f.addSite(QStringLiteral("static.com"), {{"app_base", ""}});
    // both.com gets a running task over its older message.
    f.startTask(both, QStringLiteral("正在部署"));
    SiteListPage *page = openPage();
    QVERIFY(page);

    SiteRow *row = page->rowFor(plain);
    QVERIFY(row);
    // A plain row shows the action bar and neither layer.
    QVERIFY(row->showsActionBar() && !row->showsMessageLayer() && !row->showsTaskLayer());
    for (SiteRow::Action shown :
         {SiteRow::Action::Home, SiteRow::Action::Ssl, SiteRow::Action::Panel, SiteRow::Action::AdminAccount,
          SiteRow::Action::SitePack, SiteRow::Action::Edit, SiteRow::Action::Detail})
      QVERIFY(row->isControlShown(shown));
    QVERIFY(!row->isControlShown(SiteRow::Action::StopTask));
    // 后台 only where the website's program has a back-office address.
    QVERIFY(!page->rowFor(plainHtml)->isControlShown(SiteRow::Action::AdminAccount));
    // With ssl false, the Ssl control's tooltip offers to turn HTTPS on.
    QCOMPARE(row->actionControl(SiteRow::Action::Ssl)->toolTip(), QStringLiteral("开启HTTPS"));
    // The title takes the row's width above the action bar, which shares only the domains' line.
    const TextLabel *title = nullptr;
    // The title label is found by its text matching titleLine.
    for (const TextLabel *label : row->findChildren<TextLabel *>())
      if (label->text() == row->titleLine())
        title = label;
    QVERIFY(title);
    const QWidget *home = row->actionControl(SiteRow::Action::Home);
    // In row coordinates, the title's right edge lies right of the Home control's left edge, so
    // title and action bar cannot share a line.
    QVERIFY(title->mapTo(row, QPoint(title->width(), 0)).x() > home->mapTo(row, QPoint(0, 0)).x());

    row = page->rowFor(message);
    // The message layer replaces the action bar and offers ClearTip and PanelCheck instead.
    QVERIFY(row->showsMessageLayer() && !row->showsActionBar() && !row->showsTaskLayer());
    QVERIFY(row->layerSiteLine().contains(QStringLiteral("message.com"))); // which website, under the layer
    QVERIFY(row->isControlShown(SiteRow::Action::ClearTip) && row->isControlShown(SiteRow::Action::PanelCheck));
    QVERIFY(!row->isControlShown(SiteRow::Action::StopTask));

    row = page->rowFor(both);
    // A task layer wins over a message, and the row keeps both StopTask and ClearTip.
    QVERIFY(row->showsTaskLayer() && !row->showsMessageLayer());
    QVERIFY(row->layerSiteLine().contains(QStringLiteral("both.com")));
    QWidget *stop = row->actionControl(SiteRow::Action::StopTask);
    QWidget *clear = row->actionControl(SiteRow::Action::ClearTip);
    QVERIFY(row->isControlShown(SiteRow::Action::StopTask) && row->isControlShown(SiteRow::Action::ClearTip));
    // Their geometries do not overlap, so neither control covers the other.
    QVERIFY(!stop->geometry().intersects(clear->geometry())); // both stay reachable
    QVERIFY(!row->isControlShown(SiteRow::Action::Home));
    // Only the row with a running task is in watchedIds.
    QCOMPARE(page->state()->watchedIds(), QList<qint64>{both});
  }

  // 全选 on a list of 25 websites found by a word, two rows unticked, then 分组: exactly the 23
  // change, and the list opens anew on the same tab.
  void bulkGroupChangeActsOnTheSelection()
  {
    // 25 alpha websites and 5 beta ones; the search for alpha must leave the beta ones out.
    QList<qint64> alpha;
    for (int i = 1; i <= 25; ++i)
      alpha << f.addSite(QStringLiteral("alpha-%1.com").arg(i));
    for (int i = 1; i <= 5; ++i)
      f.addSite(QStringLiteral("beta-%1.com").arg(i));
    SiteListPage *page = openPage();
    QVERIFY(page);
    QTest::keyClicks(page->searchField()->editor(), QStringLiteral("alpha"));
    QCoro::waitFor(page->pressSearch());
    QCOMPARE(page->state()->sites()->total(), qint64(25));
    // Select-all goes out as check_all with the unticked ids, so all 25 matches count whether or
    // not every row is loaded.
    page->selectAllBox()->tapBox();
    QVERIFY(page->state()->selection()->allTicked());
    // The ids of the first two listed rows, which are unticked next.
    const qint64 first = jsonInt(jsonAt(page->state()->sites()->at(0), "id"));
    const qint64 second = jsonInt(jsonAt(page->state()->sites()->at(1), "id"));
    page->rowFor(first)->checkbox()->tapBox();
    page->rowFor(second)->checkbox()->tapBox();
    // Unticking rows clears the select-all box, yet the request still carries check_all with two
    // exclusions, as the log shows.
    QVERIFY(!page->selectAllBox()->shownValue());
    const qint64 third = jsonInt(jsonAt(page->state()->sites()->at(2), "id"));
    QVERIFY(!page->rowFor(first)->checkbox()->shownValue() && page->rowFor(third)->checkbox()->shownValue());
    // The third row stays ticked and is one of the alpha websites.
    QVERIFY(alpha.contains(third));

    QList<standin::Json> log;
    f.record(QStringLiteral("web.update"), &log);
    page->groupSelection();
    auto *picker = topDialog<ListPickerDialog>();
    QVERIFY(picker);
    // The picker offers groups 1, 2 and 3, keyed by id.
    QCOMPARE(picker->keys(), (QStringList{"1", "2", "3"}));
    picker->onItemTap(QStringLiteral("3"));
    // Choosing a group sends web.update and reopens the list on the same tab and keyword.
    SiteListPage *reopened = reopenedPage(page);
    QVERIFY(reopened);
    QCOMPARE(jsonText(jsonAt(reopened->state()->args(), "tap")), QStringLiteral("installed"));
    QCOMPARE(jsonText(jsonAt(reopened->state()->args(), "keyword")), QStringLiteral("alpha"));
    QCOMPARE(log.size(), 1);
    // check_all goes out as the string "true", and the two unticked ids go out as uncheck_ids.
    QCOMPARE(log.first()["check_all"], Json("true"));
    QCOMPARE(log.first()["uncheck_ids"].size(), size_t(2));
    // 25 matches minus the 2 unticked give 23. No unticked row and no beta website changed group.
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM websites WHERE gid = 3")), qint64(23));
    QCOMPARE(f.sqlInt(QStringLiteral(
                          "SELECT COUNT(*) FROM websites WHERE gid = 3 AND (id = %1 OR id = %2 OR domain LIKE 'beta%')")
                          .arg(first)
                          .arg(second)),
             qint64(0));
  }

  // Each bulk operation that goes through a picker or a confirmation: the row tapped (or the button
  // pressed) decides the value sent, and the list reopens on the operation's tab. The link groups
  // have no id, so a picker keyed by id would send the first group whatever was tapped.
  void bulkPickSendsTappedItem_data()
  {
    // flow selects the page action in the switch below: 0 ad code, 1 link group, 2 group, 3 clear
    // tips, and anything else SSL.
    QTest::addColumn<int>("flow");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("item");   // the picker row tapped, by the text it shows
    QTest::addColumn<QString>("button"); // or the button pressed
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("tab");
    // Tapping 乙 must send its id 42, seeded below, not the first ad code's 41.
    QTest::newRow("广告代码") << 0 << "code.web.insert"
                              << "乙"
                              << ""
                              << "code_id"
                              << "42"
                              << "task";
    // Three link-group rows, so sending the first group whatever was tapped fails at least two of
    // them.
    QTest::newRow("内链外链, group 222") << 1 << "code.link.insert"
                                         << "222"
                                         << ""
                                         << "link_gid"
                                         << "222"
                                         << "task";
    QTest::newRow("内链外链, group 111") << 1 << "code.link.insert"
                                         << "111"
                                         << ""
                                         << "link_gid"
                                         << "111"
                                         << "task";
    QTest::newRow("内链外链, group 333") << 1 << "code.link.insert"
                                         << "333"
                                         << ""
                                         << "link_gid"
                                         << "333"
                                         << "task";
    // The group shown as 博客站 goes out as value 3.
    QTest::newRow("分组") << 2 << "web.update"
                          << "博客站"
                          << ""
                          << "value"
                          << "3"
                          << "installed";
    // A confirmation instead of a picker. Pressing 清除 sends check_all true and reopens on the tip
    // tab.
    QTest::newRow("清除消息") << 3 << "web.tip.clear"
                              << ""
                              << "清除"
                              << "check_all"
                              << "true"
                              << "tip";
    // The pressed button sends ssl_auto -2 and reopens on the task tab.
    QTest::newRow("SSL证书") << 4 << "web.ssl.apply"
                             << ""
                             << "使用ZeroSSL"
                             << "ssl_auto"
                             << "-2"
                             << "task";
  }
  void bulkPickSendsTappedItem()
  {
    QFETCH(int, flow);
    QFETCH(QString, method);
    QFETCH(QString, item);
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, tab);
    // Reseeds both tables so the pickers show exactly these ad codes and link groups.
    f.sql(QStringLiteral("DELETE FROM code_web"));
    f.sql(QStringLiteral("INSERT INTO code_web (id, base, name) VALUES (41, '自定义', '甲'), (42, '自定义', '乙')"));
    f.sql(QStringLiteral("DELETE FROM code_link"));
    f.sql(QStringLiteral("INSERT INTO code_link (gid, txt, href) VALUES (111, 'a', 'https://a.cn/'), "
                         "(222, 'b', 'https://b.cn/'), (333, 'c', 'https://c.cn/')"));
    // Two websites, all ticked below, so every operation has a selection.
    f.addSites({"one.com", "two.com"});
    SiteListPage *page = openPage();
    QVERIFY(page);
    page->selectAllBox()->tapBox();
    QList<standin::Json> log;
    // Recording starts after the page has loaded, so only the operation's request is logged.
    f.record(method, &log);
    switch (flow) {
    case 0:
      page->insertAdCodeIntoSelection();
      break;
    case 1:
      page->insertLinkGroupIntoSelection();
      break;
    case 2:
      page->groupSelection();
      break;
    case 3:
      page->clearTipsOfSelection();
      break;
    default:
      page->applySslToSelection();
      break;
    }
    // Picker flows find the item by its exact shown text, require it to be unique, and emit
    // itemClicked as a click would.
    if (!item.isEmpty()) {
      ListPickerDialog *picker = nullptr;
      QTRY_VERIFY((picker = topDialog<ListPickerDialog>()) && picker->listView());
      const QList<QListWidgetItem *> shown = picker->listView()->findItems(item, Qt::MatchExactly);
      QCOMPARE(shown.size(), 1);
      emit picker->listView()->itemClicked(shown.first());
    } else {
      QTRY_VERIFY(topDialog<DialogBase>());
      QVERIFY2(pressDialogButton(button), qPrintable(button));
    }
    SiteListPage *reopened = reopenedPage(page);
    QVERIFY(reopened);
    QCOMPARE(log.size(), 1);
    // The value under the row's key. Strings compare as they are and other JSON values by their
    // dump, so 42 compares as "42".
    const standin::Json &sent = log.first()[key.toStdString()];
    QCOMPARE(QString::fromStdString(sent.is_string() ? sent.get<std::string>() : sent.dump()), value);
    QCOMPARE(jsonText(jsonAt(reopened->state()->args(), "tap")), tab);
  }

  // The alerts' road decides the two flags; the list reopens on the task tab only after success.
  void deletionRoad_data()
  {
    // presses is the path through the alerts, and typedSubject is what the final question names
    // for deletion.
    QTest::addColumn<QStringList>("presses");
    QTest::addColumn<QString>("typedSubject");
    QTest::addColumn<bool>("delWeb");
    QTest::addColumn<bool>("delDb");
    QTest::newRow("local only") << QStringList{"仅删除本地"} << "网站(仅本地)" << false << false;
    QTest::newRow("server, database kept") << QStringList{"同时删除服务器", "保留数据库"} << "网站" << true << false;
    QTest::newRow("server and database") << QStringList{"同时删除服务器", "删除数据库"} << "网站及该网站数据库" << true
                                         << true;
  }
  void deletionRoad()
  {
    QFETCH(QStringList, presses);
    QFETCH(QString, typedSubject);
    QFETCH(bool, delWeb);
    QFETCH(bool, delDb);
    const qint64 id = f.addSite(QStringLiteral("gone.com"));
    f.addSite(QStringLiteral("stays.com"));
    SiteListPage *page = openPage();
    QVERIFY(page);
    QList<standin::Json> log;
    f.record(QStringLiteral("web.delete"), &log);
    page->rowFor(id)->checkbox()->tapBox();
    // Ticking one row and deleting starts the alerts, answered press by press below.
    page->deleteSelection();
    // Each press must bring up a new top dialog before the next press is made.
    for (const QString &press : presses) {
      const QPointer<QWidget> pressedOn = topDialog<DialogBase>();
      QVERIFY(pressedOn);
      QVERIFY2(pressDialogButton(press), qPrintable(press));
      QTRY_VERIFY(topDialogLayer() && topDialogLayer() != pressedOn); // the next question is up
    }
    QWidget *typed = topDialog<DialogBase>();
    QVERIFY(typed);
    // Nothing is sent before the typed confirmation.
    QVERIFY(log.isEmpty());
    auto *question = typed->findChild<TextLabel *>(QStringLiteral("deleteQuestion"));
    // Zero-width spaces (U+200B) are removed from the question before matching the subject.
    QVERIFY(question && question->text()
                            .remove(QChar(0x200B))
                            .contains(QStringLiteral("永久删除 ") + typedSubject + QStringLiteral("，")));
    auto *field = typed->findChild<TextInputField *>();
    QVERIFY(field);
    // The deletion runs only after 确认删除 is typed and 删除 pressed.
    field->setText(QStringLiteral("确认删除"));
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    SiteListPage *reopened = reopenedPage(page);
    QVERIFY(reopened);
    QCOMPARE(log.size(), 1);
    // del_web is "true" once 同时删除服务器 was pressed, and del_db only when 删除数据库 was pressed too; both
    // go out as strings.
    QCOMPARE(log.first()["del_web"], Json(delWeb ? "true" : "false"));
    QCOMPARE(log.first()["del_db"], Json(delDb ? "true" : "false"));
    // After a successful deletion, the reopened list shows the task tab.
    QCOMPARE(jsonText(jsonAt(reopened->state()->args(), "tap")), QStringLiteral("task"));
  }

  void failedDeletionKeepsTheTab()
  {
    const qint64 id = f.addSite(QStringLiteral("kept.com"));
    SiteListPage *page = openPage();
    QVERIFY(page);
    // Every web.delete is answered with code 7 and this message.
    f.answerWith(QStringLiteral("web.delete"), {{"code", 7}, {"msg", "服务器连接失败"}});
    page->rowFor(id)->checkbox()->tapBox();
    page->deleteSelection();
    QVERIFY(topDialog<DialogBase>());
    QVERIFY(pressDialogButton(QStringLiteral("仅删除本地")));
    QWidget *typed = topDialog<DialogBase>();
    typed->findChild<TextInputField *>()->setText(QStringLiteral("确认删除"));
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    // The backend's message is shown, and the same page object stays on the installed tab.
    QTRY_COMPARE(overlayText(), QStringLiteral("服务器连接失败"));
    QCOMPARE(Navigator::instance()->currentPage(), page);
    QCOMPARE(page->state()->tap(), QStringLiteral("installed"));
  }

  // The row's SSL with no Cloudflare account yet: the account is made in the picker and its id
  // goes out as the choice; the row shows the task at once and is followed.
  void httpsRowWithNewCloudflareAccount()
  {
    const qint64 id = f.addSite(QStringLiteral("secure.com"));
    SiteListPage *page = openPage();
    QVERIFY(page);
    QList<standin::Json> applied;
    f.record(QStringLiteral("web.ssl.apply"), &applied);
    // The row's Ssl action opens the choice dialog with four options.
    page->runRowAction(id, SiteRow::Action::Ssl);
    auto *dialog = topDialog<HttpsChoiceDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("申请SSL证书"));
    QCOMPARE(dialog->optionButtons().size(), 4);
    // Choosing Cloudflare with no account yet opens a picker holding the account form.
    dialog->choose(HttpsSource::Cloudflare);
    auto *picker = topDialog<ListPickerDialog>();
    QVERIFY(picker);
    QCOMPARE(picker->title(), QStringLiteral("设置Cloudflare"));
    auto *form = picker->findChild<CloudflareAccountForm *>();
    QVERIFY(form);
    // The key field hides what is typed.
    QCOMPARE(static_cast<QLineEdit *>(form->keyField()->editor())->echoMode(), QLineEdit::Password);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // Submitting empty fields only shows a message, and tapOverlay dismisses it before typing.
    QCOMPARE(overlayText(), QStringLiteral("请输入账号和密钥"));
    tapOverlay();
    QTest::keyClicks(form->accountField()->editor(), QStringLiteral("ops@example.com"));
    QTest::keyClicks(form->keyField()->editor(), QStringLiteral("cf-global-key"));
    // Submitting the filled form creates the account and sends web.ssl.apply.
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(applied.size(), 1);
    // The new account is the only row in cdn_account, and its id goes out as ssl_auto, as a
    // string.
    const qint64 account = f.sqlInt(QStringLiteral("SELECT id FROM cdn_account"));
    QVERIFY(account > 0);
    QCOMPARE(applied.first()["ssl_auto"], Json(std::to_string(account)));
    QCOMPARE(applied.first()["check_ids"], Json(std::to_string(id)));
    // The row's msg fills without waiting for a reload, and the row joins watchedIds.
    QTRY_COMPARE(jsonText(jsonAt(page->state()->sites()->recordFor(id), "msg")).isEmpty(), false);
    QVERIFY(page->state()->watchedIds().contains(id));
    // No dialog remains once the request is sent.
    QVERIFY(!topDialogLayer());
  }

  // Stopping one task takes the row off the task tab; elsewhere the row stays without its task.
  void stoppingOneTask_data()
  {
    QTest::addColumn<QString>("tap");
    QTest::addColumn<bool>("listed");
    QTest::newRow("installed tab") << "installed" << true;
    QTest::newRow("task tab") << "task" << false;
  }
  void stoppingOneTask()
  {
    QFETCH(QString, tap);
    QFETCH(bool, listed);
    const qint64 id = f.addSite(QStringLiteral("busy.com"));
    f.startTask(id, QStringLiteral("正在安装"));
    // The page opens on the tab under test; toStd converts the QString for Json.
    SiteListPage *page = openPage(Json{{"tap", toStd(tap)}});
    QVERIFY(page);
    page->runRowAction(id, SiteRow::Action::StopTask);
    QVERIFY(topDialog<DialogBase>());
    QVERIFY(pressDialogButton(QStringLiteral("停止任务")));
    // The backend clears the website's task msg.
    QTRY_VERIFY(f.site(id)["msg"] == "");
    // The stand-in has cleared the task before its answer reaches the page: wait for the page.
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    // On the task tab the stopped row leaves the list; on installed it stays with an empty msg.
    QTRY_COMPARE(page->state()->sites()->indexOf(Json(id)) >= 0, listed);
    if (listed)
      QTRY_COMPARE(jsonText(jsonAt(page->state()->sites()->recordFor(id), "msg")), QString());
  }

  // Stopping tasks (all of them, or one row's) keeps the spinner up, and with it every control
  // inert, until the answer is in: one request per press.
  void stoppingIsOneRequestAtATime_data()
  {
    QTest::addColumn<bool>("all");
    QTest::newRow("全部停止") << true;
    QTest::newRow("one row") << false;
  }
  void stoppingIsOneRequestAtATime()
  {
    QFETCH(bool, all);
    const qint64 id = f.addSite(QStringLiteral("busy.com"));
    f.startTask(id, QStringLiteral("正在安装"));
    SiteListPage *page = openPage(Json{{"tap", "task"}});
    QVERIFY(page);
    QList<standin::Json> log;
    f.record(QStringLiteral("web.task.stop"), &log);
    // A copy of the recording handler, taken before replacement so the wrapper can pass each call
    // on.
    const standin::Handler recorded = *f.backend->registry().find(QStringLiteral("web.task.stop"));
    f.backend->registry().replace(QStringLiteral("web.task.stop"), [recorded](standin::Call &call) {
      // deferOnce(400) holds the answer back, leaving a window during which the busy overlay must
      // stay up.
      call.deferOnce(400);
      return recorded(call);
    });
    if (all)
      page->stopAllTasks();
    else
      page->runRowAction(id, SiteRow::Action::StopTask);
    QVERIFY(topDialog<DialogBase>());
    QVERIFY(pressDialogButton(QStringLiteral("停止任务")));
    // While the answer is held, the busy overlay is shown.
    QTRY_COMPARE(overlayKind(), OverlayKind::Busy);
    QVERIFY(isOverlayShown());
    QTRY_VERIFY(busyCount() == 0);
    // Only one request went out for the press.
    QCOMPARE(log.size(), 1);
    // With the task stopped, the task tab lists nothing.
    QTRY_VERIFY(page->state()->sites()->isEmpty());
  }

  // A refused select-all leaves the ticks exactly as they were.
  void refusedSelectAllKeepsTheTicks()
  {
    const qint64 busy = f.addSite(QStringLiteral("busy.com"));
    const qint64 idle = f.addSite(QStringLiteral("idle.com"));
    // A running task on busy.com makes select-all refused.
    f.startTask(busy, QStringLiteral("正在安装"));
    SiteListPage *page = openPage();
    QVERIFY(page);
    page->rowFor(idle)->checkbox()->tapBox();
    page->selectAllBox()->tapBox();
    // Select-all is refused with this message.
    QTRY_COMPARE(overlayText(), QStringLiteral("任务执行中 不支持全选"));
    QTRY_VERIFY(!page->selectAllBox()->shownValue());
    SelectionModel *selection = page->state()->selection();
    // The refusal leaves checkAll false and keeps the earlier tick on idle.
    QVERIFY(!selection->checkAll());
    QCOMPARE(selection->checkIds(), QList<qint64>{idle});
    QVERIFY(page->rowFor(idle)->checkbox()->shownValue());
  }

  void tabsAndBottomBars()
  {
    f.addSite(QStringLiteral("one.com"));
    SiteListPage *page = openPage();
    QVERIFY(page);
    // The installed tab offers 删除, 执行SQL and 设置TDK, but neither 清除消息 nor 全部停止.
    QVERIFY(page->barButton(QStringLiteral("删除")) && !page->barButton(QStringLiteral("清除消息")));
    QVERIFY(page->barButton(QStringLiteral("执行SQL")) && page->barButton(QStringLiteral("设置TDK")));
    QVERIFY(!page->barButton(QStringLiteral("全部停止")));
    // The tip tab adds 清除消息 and shows its empty placeholder.
    QCoro::waitFor(page->pressTab(QStringLiteral("tip")));
    QVERIFY(page->barButton(QStringLiteral("清除消息")));
    QCOMPARE(page->grid()->placeholderMessage(), QStringLiteral("暂无消息"));
    QCoro::waitFor(page->pressTab(QStringLiteral("task")));
    // The task tab swaps 删除 for 全部停止.
    QVERIFY(page->barButton(QStringLiteral("全部停止")) && !page->barButton(QStringLiteral("删除")));
    QCOMPARE(page->grid()->placeholderMessage(), QStringLiteral("暂无执行任务"));
    testing::saveShot(QStringLiteral("site-list-tasks.png"));
    // With no task running, 全部停止 only shows a message, and tapOverlay dismisses it before the next
    // action.
    QCoro::waitFor(page->stopAllTasks());
    QCOMPARE(overlayText(), QStringLiteral("暂无任务 不需要停止"));
    tapOverlay();
    // Nothing ticked: the operation only says so.
    QCoro::waitFor(page->pressTab(QStringLiteral("installed")));
    // With nothing ticked, 分组 only shows a message and opens no dialog.
    QCoro::waitFor(page->groupSelection());
    QCOMPARE(overlayText(), QStringLiteral("请勾选需要批量分组的站点"));
    QVERIFY(!topDialogLayer());
  }
};

TARVIK_TEST_MAIN(SiteListPageTest)
#include "tst_site_list_page.moc"

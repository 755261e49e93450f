/*
 * Exercises the online site-pack catalogue page and the local pack group page over the shared
 * InstallFixture, which init starts with an emptied store and cleanup stops. The catalogue cases
 * replace or record the "app.agent.search" method, often with the catalogue handler below, which
 * serves numbered pages and logs every page and category list asked for. They then check paging,
 * filtering, superseded answers and the empty state. The group cases build local packs and groups
 * through the fixture, open the group page by route, and drive ticks, the group dialog and random
 * install through the page's own methods, checking counts, ticked ids and overlay texts.
 */
#include "core/controls/card_grid.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/labeled_checkbox.h"
#include "core/dialogs/alerts.h"
#include "core/shell/paged_list.h"
#include "install_fixture.h"
#include "site_packs/online_site_pack_page.h"
#include "site_packs/site_pack_group_dialog.h"
#include "site_packs/site_pack_group_page.h"
#include "site_packs/site_pack_install_page.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

using namespace tarvik;
using standin::Json;

namespace {

// An online catalogue of `total` packs served page by page; `emptyFrom` makes every page from that
// one on come back empty. Pages asked for unfiltered are answered late when `slowUnfiltered`.
standin::Handler catalogue(int total, int emptyFrom, bool slowUnfiltered, QList<QPair<qint64, QList<qint64>>> *asked)
{
  // Captures by value, so the handler keeps only the `asked` pointer, and each call appends to the
  // caller's list.
  return [=](standin::Call &call) {
    const QList<qint64> categories = call.intList("cid_list");
    // Only unfiltered calls are slowed, so a filtered request sent after an unfiltered one can be
    // answered before it.
    if (slowUnfiltered && categories.isEmpty())
      call.deferOnce(400);
    // A call without a page part counts as page 1.
    const qint64 page = call.integer("page", 1);
    asked->append({page, categories});
    Json list = Json::array();
    // The name prefix tells which kind of request an entry came from, so a test can see whether an
    // unfiltered answer reached a filtered list.
    const QString prefix = categories.isEmpty() ? QStringLiteral("all") : QStringLiteral("cat");
    // Page p covers indexes (p-1)*50 up to min(total, p*50). With total 120, page 3 gives
    // 100..119. Once page reaches emptyFrom the loop never runs, so with emptyFrom 2, page 2 comes
    // back empty.
    for (int i = int(page - 1) * 50; page < emptyFrom && i < qMin(total, int(page) * 50); ++i)
      list.push_back({{"name", QStringLiteral("%1-%2").arg(prefix).arg(i).toStdString()},
                      {"md5", QStringLiteral("%1%2").arg(prefix).arg(i).toStdString()},
                      {"image", ""},
                      {"version", "1.0"}});
    // The full total is reported even on an empty page, so in the second paging row only the empty
    // page can end the paging.
    return standin::ok({{"total", total}, {"app_list", list}});
  };
}

} // namespace

// Every slot runs against a fresh start of the fixture `f`; the page routes are registered once in
// initTestCase.
class CatalogueGroupsTest : public QObject {
  Q_OBJECT
  InstallFixture f;

  // Replaces the whole navigation stack with `route` and returns the new page only if it has type
  // Page and testing::settled() holds, else nullptr for the caller's QVERIFY.
  template <typename Page>
  Page *open(const QString &route)
  {
    Navigator::instance()->pushAndRemoveUntil(route);
    auto *page = qobject_cast<Page *>(Navigator::instance()->currentPage());
    return page && testing::settled() ? page : nullptr;
  }

  // Three local packs in two groups: the first holds a and b, the second c.
  struct TwoGroups {
    Json a, b;
    qint64 first = 0, second = 0;
  };
  // The group ids are the ones addGroup returns; pack c belongs only to the second group.
  TwoGroups makeTwoGroups()
  {
    TwoGroups g;
    g.a = f.addLocalPack(QStringLiteral("a"));
    g.b = f.addLocalPack(QStringLiteral("b"));
    const Json c = f.addLocalPack(QStringLiteral("c"));
    g.first = f.addGroup("甲", Json{g.a["md5"], g.b["md5"]});
    g.second = f.addGroup("乙", Json{c["md5"]});
    return g;
  }

  // Finds the card keyed by the group id and returns its first LabeledCheckbox, or nullptr when no
  // card shows that id.
  LabeledCheckbox *groupBox(SitePackGroupPage *page, qint64 id)
  {
    QWidget *card = page->grid()->cardFor(Json(id));
    return card ? card->findChild<LabeledCheckbox *>() : nullptr;
  }

private slots:
  void initTestCase() { InstallFixture::registerPages(); }
  void init()
  {
    f.start();
    // The store must clear so that no pack, group or setting from an earlier case is seen.
    QVERIFY(f.store->clear());
  }
  void cleanup() { f.stop(); }

  void cataloguePaging_data()
  {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("emptyFrom");
    QTest::addColumn<QList<qint64>>("pages");
    QTest::addColumn<int>("held");
    // 120 packs at 50 a page take pages 1, 2 and 3 (50 + 50 + 20); emptyFrom 99 is never reached.
    QTest::newRow("120 packs in three pages") << 120 << 99 << QList<qint64>{1, 2, 3} << 120;
    // Page 2 comes back empty, so paging stops there with 50 packs held, although the total says
    // 120.
    QTest::newRow("an empty page ends the paging") << 120 << 2 << QList<qint64>{1, 2} << 50;
  }
  void cataloguePaging()
  {
    QFETCH(int, total);
    QFETCH(int, emptyFrom);
    QFETCH(QList<qint64>, pages);
    QFETCH(int, held);
    QList<QPair<qint64, QList<qint64>>> asked;
    f.backend->registry().replace(QStringLiteral("app.agent.search"), catalogue(total, emptyFrom, false, &asked));
    auto *page = open<OnlineSitePackPage>(QStringLiteral("/app_list"));
    QVERIFY(page);
    // Page after page without any scrolling, until the total (or an empty page) ends it.
    QTRY_VERIFY(!page->packs()->hasMore());
    QVERIFY(testing::settled());
    // The trailing row asking again changes nothing.
    QVERIFY(!QCoro::waitFor(page->packs()->loadMore()));
    QList<qint64> askedPages;
    for (const auto &request : asked)
      askedPages << request.first;
    QCOMPARE(askedPages, pages);
    QCOMPARE(page->packs()->size(), held);
    QVERIFY(!page->packs()->hasMore());
    QVERIFY(!page->grid()->showsLoadingRow());
  }

  // A new filter supersedes the page still on its way: the late answer never reaches the list.
  void newFilterDropsOlderAnswer()
  {
    QList<QPair<qint64, QList<qint64>>> asked;
    // 80 packs fill two pages (50 + 30); only the unfiltered request is slowed.
    f.backend->registry().replace(QStringLiteral("app.agent.search"), catalogue(80, 99, true, &asked));
    // Opened without open(), which also needs testing::settled(), while the unfiltered first page
    // is still being answered late.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/app_list"));
    auto *page = qobject_cast<OnlineSitePackPage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    QTRY_VERIFY(!page->categories().empty());
    page->toggleCategory(page->categories()[0], true);
    QVERIFY(testing::settled());
    // 80 = 50 from filtered page 1 plus 30 from page 2.
    QTRY_COMPARE(page->packs()->size(), 80);
    QVERIFY(testing::settled());
    // True only when entry i is named cat-i for every i and there are 80 entries, so any entry
    // from the unfiltered answer, a reordering or a duplicate fails it.
    const auto onlyFiltered = [page] {
      for (int i = 0; i < page->packs()->size(); ++i)
        if (jsonText(page->packs()->at(i)["name"]) != QStringLiteral("cat-%1").arg(i))
          return false;
      return page->packs()->size() == 80;
    };
    QVERIFY(onlyFiltered());
    // The unfiltered first page is answered late (the filtered pages 1 and 2 came before it); once
    // the stand-in has sent it, the list must not take it.
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 3, testing::kComesWithinMs);
    QVERIFY(std::any_of(asked.cbegin(), asked.cend(), [](const auto &a) { return a.second.isEmpty(); }));
    // The late unfiltered answer has arrived by now; for 200 ms the list must still hold only
    // filtered entries.
    QVERIFY(testing::staysTrueFor(200, onlyFiltered));
    // The filtered catalogue was asked page by page, each page with the ticked category.
    QList<qint64> filteredPages;
    for (const auto &[number, categories] : asked) {
      if (!categories.isEmpty()) {
        // Each filtered request carries exactly the one ticked category id.
        QCOMPARE(categories, (QList<qint64>{jsonInt(page->categories()[0]["id"])}));
        filteredPages << number;
      }
    }
    QCOMPARE(filteredPages, (QList<qint64>{1, 2}));
    QVERIFY(testing::waitForRequests()); // the stand-in answers them into `asked`
  }

  void categoryTicks()
  {
    QList<Json> sent;
    // Only records the request bodies; the counts 1 and 8 below rely on the fixture's sample
    // catalogue answering.
    f.record(QStringLiteral("app.agent.search"), &sent);
    auto *page = open<OnlineSitePackPage>(QStringLiteral("/app_list"));
    QVERIFY(page);
    // The catalogue loads without the spinner: wait for what it shows, not for the overlay.
    QTRY_VERIFY(page->categories().is_array() && page->categories().size() > 2);
    QVERIFY(page->categoryPanel()->isVisible());
    const Json category = page->categories()[2];
    // Tick, untick, tick: the result must be a single id, not a duplicate or an empty choice.
    page->toggleCategory(category, true);
    page->toggleCategory(category, false);
    page->toggleCategory(category, true);
    QVERIFY(testing::settled());
    QCOMPARE(page->selectedCategoryIds(), (QList<qint64>{jsonInt(jsonAt(category, "id"))}));
    QTRY_COMPARE(page->packs()->size(), 1); // the sample catalogue holds one pack of that category
    QVERIFY(!sent.isEmpty());
    // A new filter restarts the paging, so the last request asks for page 1.
    QCOMPARE(jsonText(jsonAt(sent.last(), "page")), QStringLiteral("1"));
    page->toggleCategory(category, false);
    // Unticking the only category brings back the unfiltered catalogue of 8 packs.
    QTRY_COMPARE(page->packs()->size(), 8);
    QVERIFY(!sent.last().contains("cid_list")); // an empty list sends no part
  }

  void emptyCatalogue()
  {
    f.answerWith(QStringLiteral("app.agent.cate.search"), Json{{"code", 0}, {"cate_list", Json::array()}});
    f.answerWith(QStringLiteral("app.agent.search"), Json{{"code", 0}, {"total", 0}, {"app_list", Json::array()}});
    auto *page = open<OnlineSitePackPage>(QStringLiteral("/app_list"));
    QVERIFY(page);
    // With an empty category list the panel stays hidden from the start.
    QVERIFY(!page->categoryPanel()->isVisible());
    QTRY_VERIFY(page->grid()->showsEmptyPlaceholder());
    QCOMPARE(page->grid()->placeholderMessage(), QStringLiteral("没有找到站包"));
  }

  void groupTicksAndCount()
  {
    const TwoGroups g = makeTwoGroups();
    // Named by pack count: the first group holds two packs, the second one.
    const qint64 two = g.first;
    const qint64 one = g.second;
    auto *page = open<SitePackGroupPage>(QStringLiteral("/app_group"));
    QVERIFY(page);
    QCOMPARE(page->grid()->cardCount(), 2);

    // Choosing every pack shows as the single ticked id 0 with all three packs counted.
    page->toggleAllPacks(true);
    QCOMPARE(page->selectedPackCount(), 3);
    QCOMPARE(page->tickedGroupIds(), (QList<qint64>{0}));
    QCOMPARE(page->countText(), QStringLiteral("(已选中 3 个站包)"));
    groupBox(page, two)->tapBox(); // ends the choice of every pack
    QCOMPARE(page->tickedGroupIds(), (QList<qint64>{two}));
    QCOMPARE(page->selectedPackCount(), 2);
    // The second group adds its one pack: 2 + 1 = 3.
    groupBox(page, one)->tapBox();
    QCOMPARE(page->selectedPackCount(), 3);
    // Tapping the first group again unticks it: 3 - 2 = 1.
    groupBox(page, two)->tapBox();
    QCOMPARE(page->selectedPackCount(), 1);
    QCOMPARE(page->tickedGroupIds(), (QList<qint64>{one}));

    page->installRandomPack();
    auto *install = qobject_cast<SitePackInstallPage *>(Navigator::instance()->currentPage());
    QVERIFY(install);
    // The install page gets the random-pack map built from the ticked group ids, compared through
    // its dump.
    QCOMPARE(install->pack().dump(), randomPackMap(1, {one}).dump());
    QVERIFY(install->isRandomPack());
    Navigator::instance()->pop(install);
    // Popping the install page returns to the group page itself.
    QTRY_COMPARE(Navigator::instance()->currentPage(), static_cast<QWidget *>(page));

    page->toggleAllPacks(false);
    QCOMPARE(page->selectedPackCount(), 0);
    // With nothing chosen, the page shows a notice instead of navigating.
    page->installRandomPack();
    QCOMPARE(overlayText(), QStringLiteral("请先勾选站包分组"));
    QCOMPARE(Navigator::instance()->currentPage(), static_cast<QWidget *>(page));
  }

  // Editing or deleting a ticked group brings the ticks and the count up to date.
  void editedAndDeletedGroups()
  {
    const TwoGroups g = makeTwoGroups();
    const Json &a = g.a;
    const Json &b = g.b;
    const qint64 first = g.first;
    const qint64 second = g.second;
    auto *page = open<SitePackGroupPage>(QStringLiteral("/app_group"));
    QVERIFY(page);
    // Both groups ticked count 2 + 1 = 3 packs.
    page->toggleGroup(page->groups()->recordFor(Json(first)), true);
    page->toggleGroup(page->groups()->recordFor(Json(second)), true);
    QCOMPARE(page->selectedPackCount(), 3);

    page->openGroupDialog(page->groups()->recordFor(Json(first)));
    auto *dialog = testing::topDialog<SitePackGroupDialog>();
    QVERIFY(dialog && testing::settled());
    QCOMPARE(dialog->md5s().size(), 2);
    // Unticking b in the dialog leaves only a's md5 in the group.
    dialog->packGrid()->cardFor(b["md5"])->findChild<LabeledCheckbox *>()->tapBox();
    QCOMPARE(dialog->md5s(), (QStringList{QString::fromStdString(a["md5"].get<std::string>())}));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // After submitting, the first group holds one pack: 1 + 1 = 2, and it stays ticked.
    QTRY_COMPARE(page->selectedPackCount(), 2);
    QCOMPARE(page->countText(), QStringLiteral("(已选中 2 个站包)"));
    QVERIFY(groupBox(page, first)->shownValue());

    page->openGroupDialog(page->groups()->recordFor(Json(second)));
    QVERIFY(testing::topDialog<SitePackGroupDialog>() && testing::settled());
    // Delete first asks for confirmation in an AlertBox, which is then confirmed.
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    QVERIFY(testing::topDialog<AlertBox>());
    QVERIFY(pressDialogButton(QStringLiteral("确定")));
    // The deleted group leaves the list and the ticks; only pack a of the first group is counted.
    QTRY_COMPARE(page->groups()->size(), 1);
    QCOMPARE(page->tickedGroupIds(), (QList<qint64>{first}));
    QCOMPARE(page->selectedPackCount(), 1);
    QVERIFY(!topDialogLayer());
  }

  void newGroup()
  {
    const Json a = f.addLocalPack(QStringLiteral("a"));
    f.addGroup("旧", Json{a["md5"]});
    auto *page = open<SitePackGroupPage>(QStringLiteral("/app_group"));
    QVERIFY(page);
    // No record opens the dialog for a new group.
    page->openGroupDialog(std::nullopt);
    auto *dialog = testing::topDialog<SitePackGroupDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("创建分组"));
    // An empty name is refused first; hideLoading clears the notice so overlayText shows the next
    // one.
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QCOMPARE(overlayText(), QStringLiteral("请输入分组名称"));
    hideLoading();
    testing::type(dialog->nameField(), QStringLiteral("新组"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // A name without a chosen pack is refused next.
    QCOMPARE(overlayText(), QStringLiteral("请选择站包"));
    hideLoading();
    dialog->packGrid()->cardFor(a["md5"])->findChild<LabeledCheckbox *>()->tapBox();
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // The new group is appended after the existing one, at index 1, holding one pack.
    QTRY_COMPARE(page->groups()->size(), 2);
    QCOMPARE(jsonText(page->groups()->at(1)["name"]), QStringLiteral("新组"));
    QCOMPARE(jsonInt(page->groups()->at(1)["total"]), 1);
  }

  void noLocalPacks()
  {
    auto *page = open<SitePackGroupPage>(QStringLiteral("/app_group"));
    QVERIFY(page);
    page->openGroupDialog(std::nullopt);
    auto *dialog = testing::topDialog<SitePackGroupDialog>();
    QVERIFY(dialog);
    // With the store emptied in init there is no local pack, so the dialog has no pack grid, only
    // the placeholder.
    QVERIFY(!dialog->packGrid());
    auto *placeholder = dialog->findChild<EmptyPlaceholder *>();
    QVERIFY(placeholder);
    QCOMPARE(placeholder->message(), QStringLiteral("暂无本地站包，请先生成本地站包。"));
  }
};

// Expands to the test program's main for this class.
TARVIK_TEST_MAIN(CatalogueGroupsTest)
#include "tst_catalogue_groups.moc"

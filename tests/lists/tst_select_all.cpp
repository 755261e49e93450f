/*
 * Checks the pages that list tickable rows. On each list named in emptyListRefusesSelectAll_data,
 * tapping the select-all box with no rows must show that list's own notice and leave both the box
 * and the selection empty. tabsShowTheTabInForce first checks that a SegmentedChoice set not to
 * select on tap only reports the tap, then that the article list's tabs follow the page's own
 * switch. The page areas are registered once for the class; init starts the fixture and has the
 * test backend delete the articles with check_all set, and cleanup stops it.
 */
#include "ai_writing/register.h"
#include "articles/register.h"
#include "core/base/selection_model.h"
#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/segmented_choice.h"
#include "core/shell/route_table.h"
#include "core/shell/selection_list_page.h"
#include "media/register.h"
#include "products/register.h"
#include "servers/register.h"
#include "support/page_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "websites/register.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tarvik;

// The lists whose rows are ticked and acted on together, built on one skeleton.
class SelectAllTest : public QObject {
  Q_OBJECT
  PageFixture f;

private slots:
  void initTestCase()
  {
    registerCorePages();
    registerWebsitePages();
    registerArticlePages();
    registerServerPages();
    registerAiWritingPages();
    registerProductPages();
    registerMediaPages();
  }
  void init()
  {
    f.start();
    // The stand-in starts with sample articles.
    QCOMPARE(f.call({{"method", "article.delete"}, {"check_all", "true"}}).value("code", -1), 0);
  }
  void cleanup() { f.stop(); }

  // 全选 on a list without rows is refused with the list's notice; the box stays unticked and
  // nothing is selected.
  void emptyListRefusesSelectAll_data()
  {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("notice");
    QTest::newRow("websites") << "/site/web"
                              << "暂无网站，不支持全选。";
    QTest::newRow("articles") << "/article"
                              << "暂无文章，不支持全选。";
    QTest::newRow("servers") << "/site/host"
                             << "暂无服务器，不支持全选。";
    QTest::newRow("keywords") << "/article/keyword/list"
                              << "暂无关键词，不支持全选。";
    QTest::newRow("products") << "/product"
                              << "暂无商品，不支持全选。";
    QTest::newRow("publish tasks") << "/article/publish"
                                   << "暂无发布任务，不支持全选。";
  }
  void emptyListRefusesSelectAll()
  {
    QFETCH(QString, route);
    QFETCH(QString, notice);
    auto *page = testing::openPage<SelectionListPage>(route);
    QVERIFY(page);
    // Waiting for the empty placeholder puts the tap after the list has loaded with no rows,
    // rather than racing the first load.
    QTRY_VERIFY_WITH_TIMEOUT(page->grid()->showsEmptyPlaceholder(), testing::kWaitMs);
    page->selectAllBox()->tapBox();
    QVERIFY(testing::waitForToast(notice));
    // The shot is named from the data tag, so the publish tasks row writes
    // select-all-refused-publish-tasks.png.
    testing::saveShot(QStringLiteral("select-all-refused-%1.png")
                          .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
    // Both the box as drawn and the selection model must stay empty.
    QVERIFY(!page->selectAllBox()->shownValue());
    QVERIFY(page->selection()->isEmpty());
  }

  // A list's tabs show the tab its state switched to, not merely the one tapped.
  void tabsShowTheTabInForce()
  {
    SegmentedChoice choice({QStringLiteral("一"), QStringLiteral("二")}, 0);
    // With select-on-tap off, the click below emits picked(1) once but selected() stays 0; only
    // the owner changes it.
    choice.setSelectsOnTap(false);
    QSignalSpy picked(&choice, &SegmentedChoice::picked);
    choice.button(1)->click();
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.first().first().toInt(), 1);
    QCOMPARE(choice.selected(), 0);

    auto *page = testing::openPage<SelectionListPage>(QStringLiteral("/article"));
    QVERIFY(page);
    auto *tabs = page->findChild<SegmentedChoice *>();
    QVERIFY(tabs && tabs->selected() == 0);
    // Index 2 switches the page to tasks; the wait on selected() shows the tabs followed the
    // page's state.
    tabs->button(2)->click();
    QTRY_COMPARE_WITH_TIMEOUT(tabs->selected(), 2, testing::kWaitMs);
    QVERIFY(testing::settled());
    QVERIFY(page->countText().endsWith(QStringLiteral(" 个任务")));
    QVERIFY(page->barButton(QStringLiteral("停止任务")) && !page->barButton(QStringLiteral("删除")));
    QVERIFY(page->selectAllBox()->isVisibleTo(page));
  }
};

TARVIK_TEST_MAIN(SelectAllTest)
#include "tst_select_all.moc"

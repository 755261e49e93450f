/*
 * Tests of the application shell: the page frame around each page, its side rail and sub-menu, the
 * caption bar and the drag area, all driven through the singleton Navigator and MainWindow. Each
 * test begins from the state that init() sets up: the global selection is reset to section 0 and
 * entry 0, a non-empty session key is set, and the stack is replaced by the start page "/".
 * cleanup() closes every open dialog and the loading overlay, so no test inherits modal layers.
 * Most assertions read the global selection (selectedMenuSection, selectedMenuEntry), the
 * navigator's depth and current page, and widgets found by object names such as "section:…" and
 * "entry:…".
 */
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/controls/focus_mark.h"
#include "core/controls/overlay.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/form_dialog.h"
#include "core/shell/framed_page.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/route_table.h"
#include "core/shell/side_menu.h"
#include "core/shell/window_caption_bar.h"
#include "core/shell/window_drag_area.h"
#include "route_fixture.h"
#include "support/page_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tarvik;

namespace {

// Returns the first PageFrame found under the navigator's current page, so it always reflects the
// page on top after a push or a replacement.
PageFrame *currentFrame()
{
  return Navigator::instance()->currentPage()->findChild<PageFrame *>();
}

// The colour a rail destination or sub-menu row draws its name in.
QColor rowColor(QWidget *row)
{
  // Takes the last QLabel found under the row as its name label, so it relies on the name label
  // being the last one in child order.
  const QLabel *name = row->findChildren<QLabel *>().constLast();
  return name->palette().color(name->foregroundRole());
}

// Builds a plain page whose PageFrame fills it with zero margins, so the frame's coordinates match
// the page's and the bar's x offset in the frame equals the side menu's width.
QWidget *pageWithBottomBar()
{
  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *frame = new PageFrame(page);
  frame->setBody(new QWidget);
  auto *bar = new QWidget;
  bar->setFixedHeight(50);
  frame->setBottomBar(bar);
  layout->addWidget(frame);
  return page;
}

// A page that counts its first loads.
class CountingPage : public FramedPage {
public:
  // Counted by firstShown(); the back-button test expects 1 after the first show and still 1 after
  // a hide and show.
  int loads = 0;

protected:
  // Increments on each firstShown() call; the back-button test shows that a hide and a second show
  // add nothing.
  void firstShown() override { ++loads; }
};

// A page that may hold typed work and answers the question before leaving with `agree`.
class HoldingPage : public FramedPage {
public:
  // Returned by hasUnsavedWork(), so it decides whether leaving asks this page at all.
  bool holds = false;
  bool agree = false;
  int asked = 0;
  bool hasUnsavedWork() const override { return holds; }
  QCoro::Task<bool> askToLeave() override
  {
    // Counts each time the page is asked, so a test can tell "asked and refused" apart from "never
    // asked".
    ++asked;
    // Completes without suspending, giving the answer set by the test.
    co_return agree;
  }
};

} // namespace

class FrameTest : public QObject {
  Q_OBJECT

private slots:
  // Runs once, before any test.
  void initTestCase()
  {
    // Registers the placeholder pages that the routes used below resolve to.
    registerPlaceholderPages();
    MainWindow *window = MainWindow::instance();
    // The width table depends on this width: the bar's width is 1024 minus the menu width, for
    // example 1024 − 70 = 954 and 1024 − 250 = 774.
    window->resize(1024, 750);
  }

  void init()
  {
    // Runs before every test.
    resetGlobalState();
    // A non-empty key stands for a started session; railIgnoresTapsBeforeStartUp clears it to test
    // the rail before start-up.
    sessionKey = "key";
    selectedMenuSection = 0;
    selectedMenuEntry = 0;
    // Replaces the whole stack with the start page, so every test starts at depth 1 with no back
    // button.
    Navigator::instance()->pushAndRemoveUntil("/");
  }

  void cleanup()
  {
    // Closes layers from the top down until topDialogLayer() returns none, so stacked dialogs are
    // all closed.
    while (auto *dialog = qobject_cast<DialogBase *>(topDialogLayer()))
      dialog->done();
    hideLoading();
    // Hiding the overlay takes effect later, so this waits until it is gone before the next test's
    // init.
    QTRY_VERIFY(!isOverlayShown());
  }

  void railAndBottomBarWidths_data()
  {
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("menuWidth");
    QTest::addColumn<int>("barWidth");
    QTest::newRow("start section: rail only") << 0 << 70 << 954;
    QTest::newRow("websites: rail and sub-menu") << 1 << 250 << 774;
    // Section −1 resolves to a section from the end of the list and gives the same widths as
    // section 1, so that section also shows a sub-menu.
    QTest::newRow("negative counts from the end") << -1 << 250 << 774;
  }

  void railAndBottomBarWidths()
  {
    QFETCH(int, section);
    QFETCH(int, menuWidth);
    QFETCH(int, barWidth);
    selectedMenuSection = section;
    // The section is set before the push, so the frame is built with the side menu width that goes
    // with that section.
    Navigator::instance()->pushPage(pageWithBottomBar());
    PageFrame *frame = currentFrame();
    // Waits with QTRY because the widths are set only once the layout runs on the event loop.
    QTRY_COMPARE(frame->sideMenu()->width(), menuWidth);
    QTRY_COMPARE(frame->bottomBar()->width(), barWidth);
    // The bar starts exactly where the side menu ends, in frame coordinates.
    QCOMPARE(frame->bottomBar()->mapTo(frame, QPoint(0, 0)).x(), menuWidth);
  }

  // Opened over another page, a page's back button lies beside its first line, never over it:
  // with a title row beside the title, without one beside the body.
  void backButtonLeavesTheFirstLineFree_data()
  {
    QTest::addColumn<QString>("title");
    QTest::newRow("title row") << QStringLiteral("详情");
    QTest::newRow("no title row") << QString();
  }
  void backButtonLeavesTheFirstLineFree()
  {
    QFETCH(QString, title);
    auto *page = new CountingPage;
    auto *heading = new QLabel(QStringLiteral("页面标题"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // Aligned to the top left so that the heading occupies the body's first line, where a back
    // button could overlap it.
    column->addWidget(heading, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    page->frame()->setTitle(title);
    page->frame()->setBody(body);
    Navigator::instance()->pushPage(page);
    // The page is pushed over "/", so depth 2 shows the back button; waiting for it also waits for
    // the first show.
    QTRY_VERIFY(page->frame()->backButton()->isVisible());
    QTRY_COMPARE(page->loads, 1);
    QWidget *back = page->frame()->backButton();
    // With a title the first line is the title row's TextLabel; without one it is the body's
    // heading.
    QWidget *first =
        title.isEmpty() ? static_cast<QWidget *>(heading) : page->frame()->titleRow()->findChild<TextLabel *>();
    // Both rectangles are mapped into the page's coordinates so that they can be compared.
    const QRect backArea(back->mapTo(page, QPoint(0, 0)), back->size());
    const QRect firstLine(first->mapTo(page, QPoint(0, 0)), first->size());
    QVERIFY2(!backArea.intersects(firstLine), qPrintable(QStringLiteral("back %1,%2 %3x%4; first line at %5,%6")
                                                             .arg(backArea.x())
                                                             .arg(backArea.y())
                                                             .arg(backArea.width())
                                                             .arg(backArea.height())
                                                             .arg(firstLine.x())
                                                             .arg(firstLine.y())));
    // Shown again, the page does not load again.
    page->hide();
    // A second show event must not call firstShown() again, so the count stays at 1.
    page->show();
    QCOMPARE(page->loads, 1);
  }

  void choosingSectionThenEntryReplacesStack()
  {
    Navigator *nav = Navigator::instance();
    // Depth 2: the start page with "/site/rsa" over it.
    nav->push("/site/rsa");
    // Choosing a section replaces the stack instead of pushing, so depth returns to 1 on the
    // section's first page.
    currentFrame()->sideMenu()->onSectionSelected(1);
    QCOMPARE(nav->depth(), 1);
    QCOMPARE(nav->currentPage()->objectName(), QString("/site/web"));
    // Entry 2 of section 1 opens "/site/host", again as the only page on the stack.
    currentFrame()->sideMenu()->onSubEntryTap(2);
    QCOMPARE(selectedMenuSection, 1);
    QCOMPARE(selectedMenuEntry, 2);
    QCOMPARE(nav->depth(), 1);
    QCOMPARE(nav->currentPage()->objectName(), QString("/site/host"));
    PageFrame *frame = currentFrame();
    QTRY_VERIFY(frame->isVisible());
    // At depth 1 there is nothing to go back to, so the back button stays hidden.
    QVERIFY(!frame->backButton()->isVisible());
    QVERIFY(frame->findChild<QWidget *>("entry:服务器"));
  }

  // A new highlight goes onto the rows that are there (the page it belongs to is painted with it,
  // not a frame later); another section brings its own rows.
  void highlightMovesOnTheBuiltRows()
  {
    // The globals are set before the menu is built, because it reads them during construction.
    selectedMenuSection = 1;
    selectedMenuEntry = 0;
    SideMenu menu;
    // The QPointers become null if sync() replaces a row, which is how rebuilding is detected.
    QPointer<QWidget> all = menu.findChild<QWidget *>("entry:全部网站");
    QPointer<QWidget> servers = menu.findChild<QWidget *>("entry:服务器");
    QPointer<QWidget> sites = menu.findChild<QWidget *>("section:网站");
    QPointer<QWidget> articles = menu.findChild<QWidget *>("section:文库");
    QVERIFY(all && servers && sites && articles);
    // The selected entry is drawn in primary and the others in the sub-menu colour; the selected
    // section is drawn in white and the others in white at alpha 0x99.
    QCOMPARE(rowColor(all), Colors::primary);
    QCOMPARE(rowColor(servers), Colors::subMenuText);
    QCOMPARE(rowColor(sites), QColor(Qt::white));
    QCOMPARE(rowColor(articles), QColor(255, 255, 255, 0x99));

    selectedMenuEntry = 2;
    menu.sync();
    // Flushes pending deleteLater() calls, so any row that sync() discarded would already be null
    // at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Within the same section, sync() moves only the highlight; the same row widgets survive.
    QVERIFY(all && servers && sites);
    QCOMPARE(rowColor(servers), Colors::primary);
    QCOMPARE(rowColor(all), Colors::subMenuText);

    selectedMenuSection = 2;
    selectedMenuEntry = 0;
    menu.sync();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A different section brings its own rows, so the old entry row has been deleted.
    QVERIFY(!servers);
    QWidget *allArticles = menu.findChild<QWidget *>("entry:全部文章");
    QVERIFY(allArticles);
    QCOMPARE(rowColor(allArticles), Colors::primary);
    QCOMPARE(rowColor(menu.findChild<QWidget *>("section:文库")), QColor(Qt::white));
    QCOMPARE(rowColor(menu.findChild<QWidget *>("section:网站")), QColor(255, 255, 255, 0x99));
  }

  // The page a sub-menu tap opens comes with its row highlighted, and showing it builds no row
  // anew.
  void tappedEntryIsHighlightedWithItsPage()
  {
    // Opens the section first, so the tap below happens on a sub-menu that is on screen.
    currentFrame()->sideMenu()->onSectionSelected(1);
    QTRY_VERIFY(currentFrame()->isVisible());
    currentFrame()->sideMenu()->onSubEntryTap(2);
    PageFrame *frame = currentFrame();
    QPointer<QWidget> row = frame->sideMenu()->findChild<QWidget *>("entry:服务器");
    QVERIFY(row);
    // The highlight is already correct before the page has been shown.
    QCOMPARE(rowColor(row), Colors::primary);
    QTRY_VERIFY(frame->isVisible());
    // After the page is shown and deferred deletes are flushed, the same row still exists, so
    // showing it built nothing new.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(row);
    QCOMPARE(rowColor(row), Colors::primary);
    QCOMPARE(rowColor(frame->sideMenu()->findChild<QWidget *>("entry:全部网站")), Colors::subMenuText);
  }

  void railIgnoresTapsBeforeStartUp()
  {
    // With no session key the rail counts as not started, so taps must change neither the
    // selection nor the page.
    sessionKey.clear();
    Navigator *nav = Navigator::instance();
    currentFrame()->sideMenu()->onSectionSelected(2);
    QCOMPARE(selectedMenuSection, 0);
    QCOMPARE(nav->currentPage()->objectName(), QString("/"));
    // Any index must be ignored here without the stack changing.
    currentFrame()->sideMenu()->onSubEntryTap(0); // the start section has no entries
    QCOMPARE(nav->currentPage()->objectName(), QString("/"));
  }

  void railShowsEverySectionButSettings()
  {
    SideMenu menu;
    QStringList names;
    // The names are collected in child order, so the comparison also checks the order of the
    // rail's sections.
    for (QWidget *w : menu.findChildren<QWidget *>())
      if (w->objectName().startsWith("section:"))
        names << w->objectName().mid(8);
    // Four sections appear, while buildMenuSections() in menuTable returns five.
    QCOMPARE(names, (QStringList{"开始", "网站", "文库", "商品"}));
  }

  void stackReplacementClosesOpenDialogs()
  {
    auto *dialog = new DialogBase;
    openDialogLayer(dialog);
    QCOMPARE(topDialogLayer(), dialog);
    // Replacing the stack must close every dialog layer as well as the pages.
    Navigator::instance()->pushAndRemoveUntil("/login");
    QVERIFY(!topDialogLayer());
    QVERIFY(dialog->isDone());
  }

  // An open dialog keeps the keys: however often Tab is pressed, the focus never reaches the rail
  // or the page beneath.
  void tabInDialogNeverReachesTheRail()
  {
    PageFrame *frame = currentFrame();
    QTRY_VERIFY(frame->isVisible());
    auto *dialog = new FormDialog(QStringLiteral("测试"));
    dialog->contentLayout()->addWidget(new QLineEdit);
    dialog->contentLayout()->addWidget(new QPushButton(QStringLiteral("提交")));
    openDialogLayer(dialog);
    QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    // With i % 3 == 0 at i = 0, 3, 6 and 9, the loop sends Backtab four times and Tab eight times,
    // so focus is moved in both directions and past each end of the dialog.
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), i % 3 ? Qt::Key_Tab : Qt::Key_Backtab);
      QWidget *focus = QApplication::focusWidget();
      QVERIFY(focus && dialog->isAncestorOf(focus));
      QVERIFY(!frame->isAncestorOf(focus));
    }
  }

  // The rail takes the keys: Tab reaches a section, which shows that it has them, and Enter opens
  // its page as a click would; the keys stay on that section of the new page's rail.
  void railSectionOpensByKeys()
  {
    // Keyboard focus goes only to an active window, so the test waits for activation first.
    MainWindow::current()->show();
    MainWindow::current()->activateWindow();
    QTRY_VERIFY(MainWindow::current()->isActiveWindow());
    PageFrame *frame = currentFrame();
    QTRY_VERIFY(frame->isVisible());
    QWidget *articles = frame->sideMenu()->findChild<QWidget *>("section:文库");
    QVERIFY(articles);
    QVERIFY(testing::tabTo(articles));
    QVERIFY(shownFocusMark(articles));
    // Enter on a focused section must act like a click: the section's page replaces the stack.
    QTest::keyClick(articles, Qt::Key_Return);
    QTRY_COMPARE(Navigator::instance()->currentPage()->objectName(), QString("/article"));
    QCOMPARE(selectedMenuSection, 2);
    QCOMPARE(Navigator::instance()->depth(), 1);
    // The keys stay on the row, now on the new page's rail, and Tab goes on from there.
    QWidget *row = currentFrame()->sideMenu()->findChild<QWidget *>("section:文库");
    // Focus is moved to the new rail's row after the page change, hence the wait.
    QTRY_COMPARE(QApplication::focusWidget(), row);
    QVERIFY(shownFocusMark(row));
  }

  void menuTable()
  {
    const Json sections = buildMenuSections();
    // The table holds five sections, one more than the rail shows.
    QCOMPARE(sections.size(), size_t(5));
    QCOMPARE(jsonAt(sections[3]["sub"][0], "arg").dump(),
             std::string(R"({"title":"全部商品","hide_back_button":true})"));
    // The section's own arg carries "gid":0 in addition to the fields of its first sub entry.
    QCOMPARE(jsonAt(sections[3], "arg").dump(), std::string(R"({"gid":0,"title":"全部商品","hide_back_button":true})"));
    QCOMPARE(sections[1]["sub"].size(), size_t(7));
    QCOMPARE(sections[2]["sub"].size(), size_t(7));
  }

  void versionLabelFollowsConfig_data()
  {
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("shown");
    // Only a boolean false hides the label; a missing key shows it, and so does the string "0".
    QTest::newRow("no config") << "{}" << true;
    QTest::newRow("false hides") << R"({"show_version":false})" << false;
    QTest::newRow("text zero shows") << R"({"show_version":"0"})" << true;
  }

  void versionLabelFollowsConfig()
  {
    QFETCH(QString, config);
    QFETCH(bool, shown);
    // Set before the menu is built, because the label's presence is decided at construction.
    GlobalState::backendConfig = Json::parse(config.toStdString());
    SideMenu menu;
    QCOMPARE(menu.findChild<QWidget *>("versionLabel") != nullptr, shown);
  }

  void cacheClearKeepsTheToken()
  {
    QTemporaryDir dir;
    // The store writes to a temporary directory, so the test touches no real settings.
    SettingsStore store(dir.filePath("settings.json"), nullptr);
    GlobalState::settingsStore = &store;
    store.writeText("web_install_ssl", "1");
    SideMenu menu;
    menu.clearCacheNow();
    QCOMPARE(overlayText(), QString("缓存清理成功"));
    // value_or("missing") tells an absent key from an empty one: after the clear the token key
    // exists and is empty.
    QCOMPARE(store.readText("access_token").value_or("missing"), QString(""));
    // Keys other than the token are removed by the clear.
    QVERIFY(!store.readText("web_install_ssl"));

    store.writeText("access_token", "tok");
    menu.clearCacheNow();
    // An existing token survives the clear unchanged.
    QCOMPARE(store.readText("access_token").value_or("missing"), QString("tok"));
    // The store is local to this test, so the global pointer is reset before the store is
    // destroyed.
    GlobalState::settingsStore = nullptr;
  }

  void logOutAsksFirst()
  {
    // The username supplies the name shown in the confirmation text checked below.
    GlobalState::currentAdmin = Json{{"id", 1}, {"username", "admin"}};
    SideMenu menu;
    auto *button = menu.findChild<QToolButton *>("logOutButton");
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QString("退出"));
    // Clicking opens a confirmation dialog instead of logging out at once.
    button->click();
    QWidget *alert = topDialogLayer();
    QVERIFY(alert);
    QCOMPARE(alert->findChild<TextLabel *>("alertDescription")->text(), QString("是否退出当前账号 admin ?"));
    QVERIFY(findButton(alert, "退出"));
  }

  // While no administrator exists the rail's shield button names what it opens.
  void firstAdminButtonNamesItsForm()
  {
    // An admin id of 0 is the state this test sets to stand for "no administrator yet".
    GlobalState::currentAdmin = Json{{"id", 0}};
    SideMenu menu;
    auto *button = menu.findChild<QToolButton *>("firstAdminButton");
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QString("设置管理员"));
  }

  // The back button and the rail ask a page that holds unsaved work before closing it, and leave
  // it open (and the rail's selection where it was) when it refuses; other pages close at once.
  void leavingAsksPagesWithUnsavedWork_data()
  {
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("holds");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("asked");
    // Each row gives the road taken, the page's holds and agree flags, whether it must close, and
    // how often it must be asked.
    QTest::newRow("back, nothing held") << "back" << false << false << true << 0;
    QTest::newRow("back, refused") << "back" << true << false << false << 1;
    QTest::newRow("back, agreed") << "back" << true << true << true << 1;
    QTest::newRow("rail, nothing held") << "rail" << false << false << true << 0;
    QTest::newRow("rail, refused") << "rail" << true << false << false << 1;
    QTest::newRow("rail, agreed") << "rail" << true << true << true << 1;
  }
  void leavingAsksPagesWithUnsavedWork()
  {
    QFETCH(QString, road);
    QFETCH(bool, holds);
    QFETCH(bool, agree);
    QFETCH(bool, closes);
    QFETCH(int, asked);
    auto *holding = new HoldingPage;
    holding->holds = holds;
    holding->agree = agree;
    QPointer<HoldingPage> page(holding);
    Navigator::instance()->pushPage(holding);
    QCOMPARE(Navigator::instance()->currentPage(), holding);
    // "back" leaves through the frame's back button; "rail" leaves by choosing section 1 on the
    // rail.
    if (road == u"back")
      holding->frame()->goBack();
    else
      holding->frame()->sideMenu()->onSectionSelected(1);
    if (closes) {
      // The page is destroyed once it closes; the rail also moves the selection to section 1,
      // while going back leaves it at 0.
      QTRY_VERIFY(!page);
      QCOMPARE(selectedMenuSection, road == u"rail" ? 1 : 0);
    } else {
      // Lets the answer to askToLeave() be handled before checking that nothing closed.
      QCoreApplication::processEvents();
      QVERIFY(page);
      QCOMPARE(Navigator::instance()->currentPage(), holding);
      QCOMPARE(page->asked, asked);
      // A refusal leaves the rail's selection where it was.
      QCOMPARE(selectedMenuSection, 0);
      // Clears the unsaved work, so the pop below closes the page and the next test starts clean.
      page->holds = false;
      Navigator::instance()->pop(holding);
      QTRY_VERIFY(!page);
    }
  }

  void maximizeTwiceRestores()
  {
    WindowCaptionBar *bar = currentFrame()->captionBar();
    QVERIFY(!bar->isMaximized());
    // Each toggle flips the window's maximised state, and the button's glyph follows it.
    bar->toggleMaximize();
    QTRY_VERIFY(bar->isMaximized());
    QCOMPARE(bar->maximizeButton()->text(), iconGlyph(0xE190));
    bar->toggleMaximize();
    QTRY_VERIFY(!bar->isMaximized());
    QCOMPARE(bar->maximizeButton()->text(), iconGlyph(0xE158));
  }

  // A caption bar built while the window is maximised shows the restore icon, and its first
  // press restores the window.
  void pageOpenedWhileMaximizedShowsRestore()
  {
    QWidget *window = MainWindow::current();
    // The window is maximised before the push, so the new page's caption bar is built while it is
    // maximised.
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    Navigator::instance()->push("/site/host");
    WindowCaptionBar *bar = currentFrame()->captionBar();
    // The bar reads the window's state at construction instead of starting as "not maximised".
    QVERIFY(bar->isMaximized());
    QCOMPARE(bar->maximizeButton()->text(), iconGlyph(0xE190));
    bar->maximizeButton()->click();
    QTRY_VERIFY(!window->isMaximized());
    QVERIFY(!bar->isMaximized());
    QCOMPARE(bar->maximizeButton()->text(), iconGlyph(0xE158));
  }

  void dragMovesWindowByPointerDelta()
  {
    // The new position is the window's position plus the pointer's movement since the press:
    // (100,50) + (40−10, 10−10) = (130,50).
    QCOMPARE(WindowDragArea::draggedPosition(QPoint(100, 50), QPoint(10, 10), QPoint(40, 10)), QPoint(130, 50));
    QWidget *window = MainWindow::current();
    window->move(100, 100);
    QTRY_COMPARE(window->pos(), QPoint(100, 100));
    // A child of the window, deleted at the end so that it does not stay in later tests.
    auto *area = new WindowDragArea(window);
    area->setGeometry(300, 0, 200, 25);
    area->show();
    const QPoint start(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, start, area->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(area, &press);
    const QPoint end(40, 10);
    // A move event has no button of its own but carries LeftButton in its held buttons, as during
    // a drag.
    QMouseEvent move(QEvent::MouseMove, end, area->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(area, &move);
    // The real drag applies the same delta: (100,100) + (30,0) = (130,100).
    QTRY_COMPARE(window->pos(), QPoint(130, 100));
    delete area;
  }
};

// The moc include below is needed because FrameTest, with its Q_OBJECT macro, is declared in this
// .cpp file.
TARVIK_TEST_MAIN(FrameTest)
#include "tst_frame.moc"

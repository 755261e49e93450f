#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/main_window.h"
#include "core/shell/window_caption_bar.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>

using namespace tarvik;

class OverlayTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { MainWindow::instance(); }

  void cleanup() { QVERIFY(testing::clearLayers()); }

  void errorToastReplacesSpinnerAndWaitsForTap()
  {
    showLoading("正在保存");
    QCOMPARE(overlayKind(), OverlayKind::Busy);
    QCOMPARE(overlayText(), QString("正在保存"));
    tapOverlay(); // the spinner ignores taps
    QCOMPARE(overlayKind(), OverlayKind::Busy);
    showErrorToast("失败了");
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
    QVERIFY(testing::staysTrueFor(2500, [] { return overlayKind() == OverlayKind::ErrorToast; })); // no time-out
    QTest::mouseClick(overlayWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(overlayKind(), OverlayKind::None);
    QVERIFY(isOverlayShown()); // still fading out
    QTRY_VERIFY(!isOverlayShown());
    QTRY_VERIFY(!overlayWidget()->isVisible());
  }

  void successToastClosesItselfAfterTwoSeconds()
  {
    showSuccessToast("已保存");
    tapOverlay(); // a tap does not close it
    QCOMPARE(overlayKind(), OverlayKind::SuccessToast);
    QVERIFY(testing::staysTrueFor(1700, [] { return overlayKind() == OverlayKind::SuccessToast; }));
    QTRY_COMPARE_WITH_TIMEOUT(overlayKind(), OverlayKind::None, 1000);
    QTRY_VERIFY(!isOverlayShown());
  }

  void loadingAfterSuccessToastStays()
  {
    showSuccessToast("已保存");
    // The spinner comes while the toast's closing timer runs; when that fires, the spinner stays.
    QVERIFY(testing::staysTrueFor(500, [] { return overlayKind() == OverlayKind::SuccessToast; }));
    showLoading();
    QVERIFY(testing::staysTrueFor(2200, [] { return overlayKind() == OverlayKind::Busy; }));
    QVERIFY(isOverlayShown());
  }

  void hideLoadingClearsToasts_data()
  {
    QTest::addColumn<int>("kind");
    QTest::newRow("error") << int(OverlayKind::ErrorToast);
    QTest::newRow("notice") << int(OverlayKind::NoticeToast);
    QTest::newRow("success") << int(OverlayKind::SuccessToast);
  }

  void hideLoadingClearsToasts()
  {
    QFETCH(int, kind);
    if (kind == int(OverlayKind::ErrorToast))
      showErrorToast("x");
    else if (kind == int(OverlayKind::NoticeToast))
      showNoticeToast("x");
    else
      showSuccessToast("x");
    QVERIFY(isOverlayShown());
    hideLoading();
    QCOMPARE(overlayKind(), OverlayKind::None);
    QVERIFY(isOverlayShown());
    QTRY_VERIFY(!isOverlayShown());
  }

  // Whatever the overlay shows, nothing beneath it takes keys or input-method text: no typing
  // into the focused field, no Space on a button, no Tab; once it is gone the keys work again.
  void keysStayOutUnderEveryOverlay_data()
  {
    QTest::addColumn<int>("kind");
    QTest::newRow("error toast") << int(OverlayKind::ErrorToast);
    QTest::newRow("notice toast") << int(OverlayKind::NoticeToast);
    QTest::newRow("success toast") << int(OverlayKind::SuccessToast);
    QTest::newRow("sticky notice") << int(OverlayKind::StickyNotice);
    QTest::newRow("spinner") << int(OverlayKind::Busy);
    QTest::newRow("toast over running work") << -1;
  }
  void keysStayOutUnderEveryOverlay()
  {
    QFETCH(int, kind);
    auto page = std::make_unique<QWidget>(MainWindow::current());
    page->setGeometry(0, 0, 400, 300);
    auto *column = new QVBoxLayout(page.get());
    auto *field = new QLineEdit(QStringLiteral("admin"));
    auto *button = new QPushButton(QStringLiteral("保存"));
    column->addWidget(field);
    column->addWidget(button);
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    page->show();
    MainWindow::current()->activateWindow();

    std::optional<BusyScope> work;
    switch (kind) {
    case int(OverlayKind::ErrorToast):
      showErrorToast(QStringLiteral("失败"));
      break;
    case int(OverlayKind::NoticeToast):
      showNoticeToast(QStringLiteral("请输入"));
      break;
    case int(OverlayKind::SuccessToast):
      showSuccessToast(QStringLiteral("已保存"));
      break;
    case int(OverlayKind::StickyNotice):
      showStickyNotice(0xE88E, QStringLiteral("正在启动"));
      break;
    case int(OverlayKind::Busy):
      showLoading();
      break;
    default:
      work.emplace(QStringLiteral("正在保存"));
      showNoticeToast(QStringLiteral("请输入")); // took the spinner's place; the work runs on
      break;
    }
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClicks(field, QStringLiteral(" x"));
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("管理员"));
    QApplication::sendEvent(field, &composed);
    QCOMPARE(field->text(), QStringLiteral("admin"));
    QVERIFY(field->hasFocus());
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicks, 0);

    work.reset();
    hideLoading();
    QTRY_COMPARE(overlayKind(), OverlayKind::None);
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicks, 1);
    field->setFocus();
    QApplication::sendEvent(field, &composed);
    QCOMPARE(field->text(), QStringLiteral("admin管理员"));
  }

  // The window's own caption buttons stay uncovered above whatever the overlay shows, so a
  // start-up that never ends can still be minimised or closed; the rest stays masked.
  void windowControlsStayReachable_data()
  {
    QTest::addColumn<bool>("busy");
    QTest::newRow("spinner") << true;
    QTest::newRow("toast") << false;
  }
  void windowControlsStayReachable()
  {
    QFETCH(bool, busy);
    QWidget *window = MainWindow::current();
    auto page = std::make_unique<QWidget>(window);
    page->setGeometry(window->rect());
    auto *column = new QVBoxLayout(page.get());
    column->addWidget(new WindowCaptionBar);
    column->addStretch(1);
    page->show();
    QTRY_VERIFY(page->isVisible());
    if (busy)
      showLoading();
    else
      showStickyNotice(0xE88E, QStringLiteral("正在启动"));
    QWidget *overlay = overlayWidget();
    QTRY_VERIFY(overlay->isVisible());
    const auto buttons = page->findChild<QWidget *>(QStringLiteral("captionButtons"))->findChildren<QToolButton *>();
    QCOMPARE(buttons.size(), 3);
    for (QToolButton *button : buttons) {
      const QPoint at = button->mapTo(window, button->rect().center());
      QCOMPARE(window->childAt(at), static_cast<QWidget *>(button));
    }
    QCOMPARE(window->childAt(window->rect().center()), overlay);
    // A press lands on the button under the pointer, as the window system would deliver it.
    QToolButton *minimise = buttons.first();
    QCOMPARE(minimise->toolTip(), QStringLiteral("最小化"));
    QWidget *hit = window->childAt(minimise->mapTo(window, minimise->rect().center()));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->rect().center());
    QTRY_VERIFY(window->isMinimized());
    window->showNormal();
    QTRY_VERIFY(!window->isMinimized());
  }

  // A spinner's mask stays clear for its first moments, so a load that ends by then does not darken
  // and re-light the window; the mask takes the pointer all the same, from the first moment on,
  // and darkens only once the work takes longer.
  void spinnerMaskStartsClearAndTakesThePointer_data()
  {
    QTest::addColumn<bool>("endsQuickly");
    QTest::newRow("quick load") << true;
    QTest::newRow("long load") << false;
  }
  void spinnerMaskStartsClearAndTakesThePointer()
  {
    QFETCH(bool, endsQuickly);
    QWidget *window = MainWindow::current();
    auto page = std::make_unique<QWidget>(window);
    page->setGeometry(window->rect());
    auto *button = new QPushButton(QStringLiteral("删除"), page.get());
    button->setGeometry(40, 40, 120, 40);
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    page->show();
    QTRY_VERIFY(button->isVisible());
    const QPoint at = button->mapTo(window, button->rect().center());

    std::optional<BusyScope> work(std::in_place, QStringLiteral("正在加载"));
    QWidget *overlay = overlayWidget();
    QVERIFY(overlay->isVisible());
    QCOMPARE(window->childAt(at), overlay);
    QVERIFY(!isOverlayDarkened());
    work->setStatus(QStringLiteral("正在读取")); // a new status does not darken it either
    QVERIFY(!isOverlayDarkened());
    QCOMPARE(overlayKind(), OverlayKind::Busy);

    if (endsQuickly) {
      work.reset();
      // Nothing was drawn, so nothing fades: the window is usable at once.
      QVERIFY(!isOverlayShown());
      QVERIFY(!overlay->isVisible());
    } else {
      // Taken from the first moment, drawn or not.
      QTest::mouseClick(window->childAt(at), Qt::LeftButton, {}, window->childAt(at)->mapFrom(window, at));
      QCOMPARE(clicks, 0);
      QTRY_VERIFY(isOverlayDarkened());
      QCOMPARE(window->childAt(at), overlay);
      QTest::mouseClick(window->childAt(at), Qt::LeftButton, {}, window->childAt(at)->mapFrom(window, at));
      QCOMPARE(clicks, 0);
      work.reset();
      QVERIFY(isOverlayShown()); // fading out
      QTRY_VERIFY(!isOverlayShown());
      QVERIFY(!overlay->isVisible());
    }
    QCOMPARE(window->childAt(at), button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
  }

  // Once shown, the mask does not go clear again for the next piece of work, and a toast is drawn
  // at once, without any clear time.
  void toastsAndFollowingWorkShowAtOnce()
  {
    showLoading();
    QTRY_VERIFY(isOverlayDarkened());
    showErrorToast(QStringLiteral("失败"));
    QVERIFY(isOverlayDarkened());
    showLoading(QStringLiteral("正在重试"));
    QVERIFY(isOverlayDarkened());
    hideLoading();
    QTRY_VERIFY(!isOverlayShown());
    showNoticeToast(QStringLiteral("请输入"));
    QVERIFY(isOverlayDarkened());
    hideLoading();
    QTRY_VERIFY(!isOverlayShown());
  }

  void overlayLiesAboveDialogLayers()
  {
    showLoading();
    auto *dialog = new DialogBase;
    dialog->setMinimumSize(200, 100);
    openDialogLayer(dialog);
    QWidget *window = MainWindow::current();
    QWidget *overlay = overlayWidget();
    QVERIFY(overlay->isVisible());
    // The overlay is the topmost child of the window: later layers never cover it.
    QCOMPARE(window->childAt(window->rect().center()), overlay);
    QCOMPARE(topDialogLayer(), dialog);
  }
};

TARVIK_TEST_MAIN(OverlayTest)
#include "tst_overlay.moc"

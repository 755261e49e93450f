#include "core/dialogs/dialog_host.h"
#include "core/shell/main_window.h"
#include "core/controls/overlay.h"

#include "support/page_support.h"

#include <QTest>

using namespace tarvik;

class OverlayTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { MainWindow::instance(); }

  void cleanup()
  {
    QVERIFY(testing::clearLayers());
  }

  void errorToastReplacesSpinnerAndWaitsForTap()
  {
    showLoading("正在保存");
    QCOMPARE(overlayKind(), OverlayKind::Busy);
    QCOMPARE(overlayText(), QString("正在保存"));
    tapOverlay(); // the spinner ignores taps
    QCOMPARE(overlayKind(), OverlayKind::Busy);
    showErrorToast("失败了");
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
    QTest::qWait(2500); // no time-out
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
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
    QTest::qWait(1700);
    QCOMPARE(overlayKind(), OverlayKind::SuccessToast);
    QTRY_COMPARE_WITH_TIMEOUT(overlayKind(), OverlayKind::None, 1000);
    QTRY_VERIFY(!isOverlayShown());
  }

  void loadingAfterSuccessToastStays()
  {
    showSuccessToast("已保存");
    QTest::qWait(500);
    showLoading();
    QCOMPARE(overlayKind(), OverlayKind::Busy);
    QTest::qWait(2200);
    QCOMPARE(overlayKind(), OverlayKind::Busy);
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

QTEST_MAIN(OverlayTest)
#include "tst_overlay.moc"

// The spinner's owners: counted busy scopes, toasts that outlive them, keys held back while the
// spinner shows, and the 取消 a stuck request earns.

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/controls/overlay_widget.h"
#include "core/shell/main_window.h"
#include "support/fake_backend.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace tarvik;

namespace {

struct Outcome {
  bool done = false;
  Json answer;
};

QCoro::Task<void> keep(QCoro::Task<Json> task, std::shared_ptr<Outcome> out)
{
  out->answer = co_await std::move(task);
  out->done = true;
}

QCoro::Task<Json> send(const char *method)
{
  return callApi(apiRequest(method));
}

} // namespace

class BusyTest : public QObject {
  Q_OBJECT
  std::unique_ptr<LoopbackBackend> m_backend;

private slots:
  void initTestCase() { MainWindow::instance()->resize(1024, 750); }

  void init()
  {
    resetGlobalState();
    GlobalState::backendConfig = Json{{"site_url", ""}}; // initialised: requests go out as they are
    m_backend = std::make_unique<LoopbackBackend>();
    backendBaseUrl = m_backend->url();
  }

  void cleanup()
  {
    m_backend.reset();
    hideLoading();
    QTRY_VERIFY(!isOverlayShown());
    QCOMPARE(busyCount(), 0);
  }

  void overlappingScopesEndInEitherOrder_data()
  {
    QTest::addColumn<bool>("newestEndsFirst");
    QTest::newRow("oldest ends first") << false;
    QTest::newRow("newest ends first") << true;
  }

  void overlappingScopesEndInEitherOrder()
  {
    QFETCH(bool, newestEndsFirst);
    auto older = std::make_unique<BusyScope>("正在保存");
    auto newer = std::make_unique<BusyScope>("正在删除");
    QCOMPARE(overlayText(), QString("正在删除"));
    (newestEndsFirst ? newer : older).reset();
    QCOMPARE(overlayKind(), OverlayKind::Busy); // the other work still runs
    QCOMPARE(overlayText(), newestEndsFirst ? QString("正在保存") : QString("正在删除"));
    (newestEndsFirst ? older : newer).reset();
    QCOMPARE(overlayKind(), OverlayKind::None);
  }

  // A failure's toast is never wiped by a scope ending; tapped away (or timed out) while work
  // still runs, it gives the spinner back.
  void toastsOutliveScopes_data()
  {
    QTest::addColumn<int>("toast");
    QTest::newRow("error toast, tapped") << int(OverlayKind::ErrorToast);
    QTest::newRow("success toast, timed out") << int(OverlayKind::SuccessToast);
  }

  void toastsOutliveScopes()
  {
    QFETCH(int, toast);
    auto finished = std::make_unique<BusyScope>("正在保存");
    auto running = std::make_unique<BusyScope>("正在加载");
    if (toast == int(OverlayKind::ErrorToast))
      showErrorToast("保存失败");
    else
      showSuccessToast("已保存");
    finished.reset();
    QCOMPARE(overlayKind(), OverlayKind(toast));
    if (toast == int(OverlayKind::ErrorToast))
      QTest::mouseClick(overlayWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_COMPARE(overlayKind(), OverlayKind::Busy);
    QCOMPARE(overlayText(), QString("正在加载"));
    running.reset();
    QCOMPARE(overlayKind(), OverlayKind::None);

    // With nothing running, the toast simply stays until it goes.
    {
      BusyScope scope;
      showErrorToast("失败");
    }
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
    tapOverlay();
    QCOMPARE(overlayKind(), OverlayKind::None);
  }

  // A request sent without the spinner: nothing covers the page while it runs; a failure shows
  // its message and gives nothing, a success gives the answer.
  void quietRequests_data()
  {
    QTest::addColumn<int>("code");
    QTest::newRow("success") << 0;
    QTest::newRow("failure") << 5;
  }
  void quietRequests()
  {
    QFETCH(int, code);
    m_backend->answer("host.delete", Json{{"code", code}, {"msg", code ? "删除失败" : ""}});
    m_backend->setMode(LoopbackBackend::Mode::Hold);
    auto sending = runQuietly(callApi(Json{{"method", "host.delete"}, {"host_id", 3}}));
    QTRY_COMPARE(m_backend->heldCount(), 1);
    QCOMPARE(busyCount(), 0);
    QVERIFY(!isOverlayShown());
    m_backend->releaseAll();
    const std::optional<Json> answer = QCoro::waitFor(std::move(sending));
    QCOMPARE(answer.has_value(), code == 0);
    QCOMPARE(overlayKind(), code ? OverlayKind::ErrorToast : OverlayKind::None);
    if (code)
      QCOMPARE(overlayText(), QStringLiteral("删除失败"));
  }

  // While the spinner shows, a focused button takes no Space, Tab moves nothing and shortcuts do
  // not fire; once the spinner is gone the keys work again.
  void keysStayOutWhileBusy()
  {
    auto page = std::make_unique<QWidget>(MainWindow::current());
    page->setGeometry(0, 0, 400, 300);
    auto *column = new QVBoxLayout(page.get());
    auto *save = new QPushButton("保存");
    auto *other = new QLineEdit;
    column->addWidget(save);
    column->addWidget(other);
    int shortcuts = 0;
    auto *shortcut = new QShortcut(QKeySequence("Ctrl+S"), page.get());
    connect(shortcut, &QShortcut::activated, this, [&shortcuts] { ++shortcuts; });
    connect(save, &QPushButton::clicked, this, [] { runBusy(send("admin.add"), "正在保存"); });
    page->show();
    MainWindow::current()->activateWindow();
    save->setFocus();
    QTRY_VERIFY(save->hasFocus());

    m_backend->setMode(LoopbackBackend::Mode::Hold);
    QTest::keyClick(save, Qt::Key_Space);
    QTRY_COMPARE(m_backend->methods, QStringList{"admin.add"});
    QCOMPARE(overlayKind(), OverlayKind::Busy);

    QTest::keyClick(save, Qt::Key_Space);
    QTest::keyClick(save, Qt::Key_Tab);
    QTest::keyClick(save, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(testing::staysTrueFor(100, [this] { return m_backend->methods == QStringList{"admin.add"}; }));
    QVERIFY(save->hasFocus());
    QCOMPARE(shortcuts, 0);

    m_backend->releaseAll();
    QTRY_COMPARE(overlayKind(), OverlayKind::None);
    QTest::keyClick(save, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(shortcuts, 1);
    QTest::keyClick(save, Qt::Key_Space);
    QTRY_COMPARE(m_backend->methods.size(), 2);
    m_backend->releaseAll();
    QTRY_COMPARE(busyCount(), 0);
  }

  // A backend that takes the request and never answers: after 15 s the spinner offers 取消,
  // which ends the request with the code-101 answer; its caller settles as for any failure.
  void stuckRequestCanBeCancelled()
  {
    m_backend->setMode(LoopbackBackend::Mode::Never);
    QElapsedTimer clock;
    clock.start();
    auto outcome = std::make_shared<Outcome>();
    keep(runBusy(send("host.search"), "正在加载"), outcome);
    QTRY_COMPARE(m_backend->methods, QStringList{"host.search"});
    QVERIFY(!isCancelOffered());
    auto *overlay = qobject_cast<OverlayWidget *>(overlayWidget());
    QVERIFY(!overlay->cancelButton()->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(isCancelOffered(), kBusyCancelAfterMs + 3000);
    QVERIFY(clock.elapsed() >= kBusyCancelAfterMs - 50);
    QVERIFY(overlay->cancelButton()->isVisible());
    QVERIFY(!outcome->done);

    QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(outcome->done);
    QCOMPARE(jsonInt(jsonAt(outcome->answer, "code")), 101);
    QVERIFY(answerMessage(outcome->answer).startsWith("网络连接失败01:"));
    QCOMPARE(busyCount(), 0);
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
    QVERIFY(!isCancelOffered());
  }
};

TARVIK_TEST_MAIN(BusyTest)
#include "tst_busy.moc"

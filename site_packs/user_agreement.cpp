#include "site_packs/user_agreement.h"

#include "core/accounts/startup_check.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/completion.h"
#include "core/dialogs/alerts.h"
#include "core/shell/main_window.h"
#include "site_packs/version_check.h"

#include <QDateTime>
#include <QPointer>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// How long a refusal waits for the backend to confirm its exit before the window closes anyway.
constexpr int exitWaitMs = 3000;

std::function<void()> &windowCloserForTests()
{
  static std::function<void()> closer;
  return closer;
}

void closeWindow()
{
  if (windowCloserForTests()) {
    windowCloserForTests()();
    return;
  }
  // The window's own exit handling runs from here (it tells the backend once more).
  if (MainWindow *window = MainWindow::current())
    window->close();
}

QCoro::Task<void> sendExit(Completion<bool> done)
{
  co_await exitBackend();
  done.finish(true);
}

} // namespace

void setAgreementWindowCloserForTests(std::function<void()> closer)
{
  windowCloserForTests() = std::move(closer);
}

void checkForUpdate(QWidget *homePage, StartupContext &context)
{
  Json &status = GlobalState::startupStatus;
  const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
  if (isUpdateCheckDue(context.checkFlag, now, jsonInt(jsonAt(status, "time")))) {
    status["time"] = now;
    const Json &autoUpgrade = jsonAt(GlobalState::backendConfig, "auto_upgrade");
    if (isNewerVersion(latestVersion, currentVersion) && !autoUpgrade.is_null() && jsonBool(autoUpgrade))
      showUpdateAlert(homePage); // not waited for: the agreement may open above it
  }
  status["status"] = true;
  context.startupRetryCount = 0;
}

void checkUserAgreement(QWidget *homePage)
{
  if (!jsonBool(jsonAt(GlobalState::startupStatus, "status")))
    return;
  const SettingsStore *store = GlobalState::settingsStore;
  const std::optional<QString> agreed = store ? store->readText(QStringLiteral("agree")) : std::nullopt;
  if (agreed != currentVersion)
    showUserAgreementAlert(homePage);
}

QWidget *makeUserAgreementView()
{
  auto *box = new QWidget;
  box->setObjectName(QStringLiteral("userAgreementView"));
  box->setFixedSize(600, 400);
  auto *layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *view = new QTextBrowser(box);
  view->setFrameShape(QFrame::NoFrame);
  view->setOpenLinks(false);
  view->setOpenExternalLinks(false);
  view->document()->setDocumentMargin(16);
  view->setStyleSheet(QStringLiteral("QTextBrowser { background: white; color: rgba(0,0,0,222); font-size: 14px; }"));
  view->setMarkdown(userAgreementMarkdown());
  layout->addWidget(view);
  return box;
}

QCoro::Task<void> showUserAgreementAlert(QWidget *homePage)
{
  Q_UNUSED(homePage); // alerts open over whatever page is on top of the window
  ConfirmAlertOptions options;
  options.content = makeUserAgreementView();
  options.cancelText = QStringLiteral("不同意");
  options.confirmText = QStringLiteral("我同意本协议");
  options.showCloseButton = false;
  options.onCancel = [](AlertBox *) { refuseUserAgreement(); }; // the alert goes with the window
  std::function<QCoro::Task<void>(AlertBox *)> onConfirm = [](AlertBox *alert) -> QCoro::Task<void> {
    acceptUserAgreement(alert);
    co_return;
  };
  // Built outside the awaited expression: g++ 12 destroys temporaries of a co_await operand twice.
  QCoro::Task<void> shown = Alerts::showConfirmAlert(std::move(onConfirm), std::move(options));
  co_await shown;
}

void acceptUserAgreement(AlertBox *alert)
{
  if (GlobalState::settingsStore)
    GlobalState::settingsStore->writeText(QStringLiteral("agree"), currentVersion);
  if (alert)
    alert->done(Json(true));
}

QCoro::Task<void> refuseUserAgreement()
{
  {
    BusyScope closing(QStringLiteral("正在关闭软件"));
    // A backend that does not answer must not keep the application open: wait a bounded time.
    Completion<bool> done;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [done, timer]() mutable {
      done.finish(false);
      timer->deleteLater();
    });
    timer->start(exitWaitMs);
    sendExit(done);
    co_await done;
  }
  closeWindow();
}

} // namespace tarvik

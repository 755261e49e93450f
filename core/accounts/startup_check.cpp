#include "core/accounts/startup_check.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/backend_launcher.h"
#include "core/base/session.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/shell/log_out.h"
#include "core/shell/navigator.h"

#include <QTimer>
#include <limits>

namespace tarvik {

namespace {

constexpr int retryDelayMs = 3000;
constexpr qint64 noCode = std::numeric_limits<qint64>::min();

// The role check runs beside the home page's loading; its answer may come after the page went.
QCoro::Task<void> checkAdminRole(QPointer<QWidget> homePage)
{
  const Json answer = co_await getAdminRole();
  onAdminRoleAnswer(homePage, answer);
}

// The next attempt after 3 seconds, on a timer of the page itself: when the page goes, so does
// the timer, and a later home page starts a loop of its own. A backend that was still being
// launched is asked again as soon as the launch has ended, not 3 seconds after the failure.
void scheduleRetry(QWidget *homePage, StartupContext &context)
{
  context.retryPending = true;
  auto *retry = new QTimer(homePage);
  retry->setSingleShot(true);
  QObject::connect(retry, &QTimer::timeout, homePage, [homePage, &context, retry] {
    retry->deleteLater();
    context.retryPending = false;
    checkStartup(homePage, context);
  });
  BackendLaunchState *launch = BackendLaunchState::instance();
  if (launch->underWay()) {
    QObject::connect(launch, &BackendLaunchState::ended, retry, [retry] { retry->start(0); });
    retry->start(retryDelayMs);
  } else {
    const bool launchEndedMeanwhile = launch->endedCount() != context.launchesEndedAtSend;
    retry->start(launchEndedMeanwhile ? 0 : retryDelayMs);
  }
}

// The start-up road's spinner; made when the road has none yet.
BusyScope &startupBusy(StartupContext &context)
{
  if (!context.busy)
    context.busy = std::make_unique<BusyScope>();
  return *context.busy;
}

QString statusTextFor(qint64 code, const QString &msg)
{
  if (code == -3)
    return QStringLiteral("即将开启");
  if (msg.contains(QLatin1String("admin.auth")))
    return QStringLiteral("正在启动");
  return msg;
}

} // namespace

QCoro::Task<void> checkStartup(QWidget *homePage, StartupContext &context)
{
  QPointer<QWidget> page(homePage);
  if (!page || context.attemptRunning || context.retryPending)
    co_return;
  context.attemptRunning = true;

  if (context.checkFlag)
    startupBusy(context).setStatus({});
  else if (context.startupRetryCount == 0)
    startupBusy(context).setStatus(QStringLiteral("准备启动"));
  else
    startupBusy(context); // the previous attempt's text stays

  context.launchesEndedAtSend = BackendLaunchState::instance()->endedCount();
  const Json answer = co_await checkAdminAuth();
  if (!page)
    co_return; // the page and its context are gone: so is this loop
  const bool authenticated = co_await handleAuthAnswer(page, context, answer);
  if (!page)
    co_return;
  context.attemptRunning = false;
  if (context.loadHomeData)
    context.loadHomeData(authenticated);
}

QCoro::Task<bool> handleAuthAnswer(QWidget *homePage, StartupContext &context, Json answer)
{
  QPointer<QWidget> page(homePage);
  const Json &codeValue = jsonAt(answer, "code");
  const qint64 code = codeValue.is_number() ? jsonInt(codeValue) : noCode;
  const QString msg = answerMessage(answer);

  if (code == 0) {
    const Json &version = jsonAt(answer, "version");
    if (version.is_string())
      latestVersion = toQString(version.get<std::string>());
    if (jsonInt(jsonAt(answer, "status"), 1) == 0) {
      context.busy.reset();
      Navigator::instance()->pushReplacement(QStringLiteral("/login"));
      co_return false;
    }
    if (!Session::instance()->start(answer)) {
      context.busy.reset();
      showErrorToast(QStringLiteral("系统初始化错误01"));
      co_return false;
    }
    context.busy.reset();
    checkAdminRole(page);
    co_return true;
  }

  switch (code) {
  case -2:
    // The spinner stays until the fresh home page's own check takes over; it goes with this page.
    logOut();
    co_return false;
  case -12:
    context.busy.reset();
    showUpdateAlert(page, true, msg);
    co_return false;
  case -7:
  case -13:
    context.busy.reset();
    showStartupNotice(msg + QStringLiteral("，请联系客服。"));
    co_return false;
  default:
    break;
  }

  BusyScope &busy = startupBusy(context);
  busy.setStatus(statusTextFor(code, msg));
  if (!startupErrorText.isEmpty())
    busy.setStatus(startupErrorText);
  if (!page)
    co_return false;
  ++context.startupRetryCount;
  scheduleRetry(page, context);
  co_return false;
}

void onAdminRoleAnswer(QWidget *homePage, const Json &answer)
{
  if (!homePage || !isSuccess(answer))
    return;
  const Json &opened = jsonAt(jsonAt(answer, "role"), "opened");
  if (opened.is_boolean() && !opened.get<bool>())
    logOut();
}

void showStartupNotice(const QString &text)
{
  showStickyNotice(Icons::startupNotice, text);
}

} // namespace tarvik

#pragma once

#include "core/base/account_requests.h"
#include "core/base/json.h"
#include "core/controls/busy.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace tarvik {

// What the home page keeps for its start-up check. The home page owns it (a member of the page or
// of an object the page owns) for as long as the page lives; the check touches it only while the
// page still exists.
struct StartupContext {
  // `status` of GlobalState::startupStatus when the page was opened: true when the home page has
  // completed its start-up once already in this run (no "准备启动" then).
  bool checkFlag = false;
  // Raised by every attempt that ends in a retry; the home page sets it back to 0 when its
  // start-up work is done (update check).
  int startupRetryCount = 0;
  // Called with the result of every answer's handling: true only after a successful
  // authentication, when the page may load its data.
  std::function<void(bool authenticated)> loadHomeData;

  // The check's own bookkeeping: at most one attempt, or one pending 3-second retry, per page.
  bool attemptRunning = false;
  bool retryPending = false;
  // The spinner of the start-up road with its status text, from the first attempt until an answer
  // leads elsewhere; it goes with the page.
  std::unique_ptr<BusyScope> busy;
  // How many backend launches had ended when the running attempt went out: an attempt that failed
  // while a launch was under way is tried again as soon as that launch has ended.
  quint64 launchesEndedAtSend = 0;
};

// One attempt of the start-up check for `homePage`: shows the status in the loading overlay,
// sends "admin.auth" and acts on the answer. Returns once the attempt has ended (it need not be
// awaited). Answers that mean "backend not ready" schedule the next attempt 3 seconds later on a
// timer owned by `homePage`, so the loop ends when the page goes away and a second call for the
// same page while an attempt is running or pending does nothing. When the attempt failed while the
// backend was still being launched, the next one goes out as soon as the launch has ended.
QCoro::Task<void> checkStartup(QWidget *homePage, StartupContext &context);

// Acts on a checkAdminAuth answer (core/base/account_requests.h) (login page, session set-up, update alert, notice, log-out, or
// status text and retry). True only when the administrator is authenticated and the home page
// may load its data.
QCoro::Task<bool> handleAuthAnswer(QWidget *homePage, StartupContext &context, Json answer);

// Logs out when a successful role answer says the role is not open and the home page still exists.
void onAdminRoleAnswer(QWidget *homePage, const Json &answer);

// The loading overlay with `text` and the notice icon; it stays (a tap does not close it).
void showStartupNotice(const QString &text);

// The new-version alert. `must` removes "暂不升级" (the alert then cannot be closed); an empty
// `text` shows the latest version's standard wording.
QCoro::Task<void> showUpdateAlert(QWidget *page, bool must = false, const QString &text = {});

} // namespace tarvik

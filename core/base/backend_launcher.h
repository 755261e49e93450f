#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace tarvik {

// {"method": "api.pid.get"}: code 0 with `pid` when a backend answered.
QCoro::Task<Json> getBackendPid();

// Ends a backend left from an earlier run (only when it is our own backend executable), then
// starts the backend library's `start` in-process, or the backend executable when that fails.
QCoro::Task<void> launchBackend();

// What a launch did; the tests and the start-up log read it.
enum class BackendLaunch {
  Library,          // the library loaded and its `start` returned
  Executable,       // the library failed; the executable was started
  ExecutableFailed, // neither could be started
};

struct BackendLaunchOptions {
  QString assetFolder;                       // empty: the application's asset folder
  std::function<QCoro::Task<Json>()> askPid; // empty: getBackendPid
  int waitForEndMs = 3000;                   // how long an old backend is given to end
  int waitForListeningMs = 5000;             // how long the launch waits for the backend's port
};

QCoro::Task<BackendLaunch> launchBackend(BackendLaunchOptions options);

// Whether a backend launch is under way. A launch begins with launchBackend and ends once the
// backend it started accepts connections at backendBaseUrl, or when the wait for that gives up, or
// at once when nothing could be started. launchBackend itself returns as soon as the backend is
// started; the wait for its port goes on by itself. The start-up check tries again as soon as a
// launch ends instead of waiting out its 3 seconds.
class BackendLaunchState : public QObject {
  Q_OBJECT
public:
  static BackendLaunchState *instance();
  bool underWay() const { return m_underWay > 0; }
  // How many launches have ended so far in this run.
  quint64 endedCount() const { return m_ended; }

  void begin();
  void end();

Q_SIGNALS:
  void ended();

private:
  int m_underWay = 0;
  quint64 m_ended = 0;
};

} // namespace tarvik

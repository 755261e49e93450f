#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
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
  QString assetFolder;                     // empty: the application's asset folder
  std::function<QCoro::Task<Json>()> askPid; // empty: getBackendPid
  int waitForEndMs = 3000;                 // how long an old backend is given to end
};

QCoro::Task<BackendLaunch> launchBackend(BackendLaunchOptions options);

} // namespace tarvik

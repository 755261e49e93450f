#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>

namespace tarvik {

// {"method": "api.pid.get"}: code 0 with `pid` when a backend answered.
QCoro::Task<Json> getBackendPid();

// Ends a backend left from an earlier run (only when it is our own backend executable), then
// starts the backend library's `start` in-process, or the backend executable when that fails.
QCoro::Task<void> launchBackend();

} // namespace tarvik

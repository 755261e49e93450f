#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>

namespace tarvik {

// {"method": "host.delete", "host_id"}: answer `code`, `msg`.
QCoro::Task<Json> deleteServer(qint64 hostId);

// {"method": "host.config.set", "host_id", "fail2ban": the settings map as one JSON text}.
QCoro::Task<Json> setServerFail2ban(qint64 hostId, const Json &settings);

} // namespace tarvik

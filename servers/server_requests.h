#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>

namespace tarvik {

// Sends a server form: "host.update" when it has an `id` above 0 (every key of the record), else
// "host.add" after the local checks of a new server (then with `fail2ban_status` false).
// Returns the decoded answer, or a local {"code": "-1", "msg"} refusal.
QCoro::Task<Json> saveServer(Json form);

// {"method": "host.delete", "host_id"}: answer `code`, `msg`.
QCoro::Task<Json> deleteServer(qint64 hostId);

// {"method": "host.config.set", "host_id", "fail2ban": the settings map as one JSON text}.
QCoro::Task<Json> setServerFail2ban(qint64 hostId, const Json &settings);

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>

namespace tarvik {

// Panel vendor account.
QCoro::Task<Json> checkBtAccount(const QString &username, const QString &password);
QCoro::Task<Json> bindBtAccount(qint64 hostId, const QString &username, const QString &password);
QCoro::Task<Json> saveBtAccount(const QString &username, const QString &password);

// Panel login of one server. `loginType` is "account" or "temp"; answer `bt_default` with
// `panel_url`, `username` and `password`, and a `msg` that, when not empty, says why the panel
// cannot be reached directly.
QCoro::Task<Json> getBtPanelLogin(qint64 hostId, const QString &loginType);
QCoro::Task<Json> setBtPanelLogin(qint64 hostId, const QString &panelUrl, const QString &username,
                                  const QString &password);

} // namespace tarvik

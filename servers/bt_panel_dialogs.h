#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace tarvik {

// Binds a panel vendor account (phone number and password). Without a server id (0) the account
// is only checked ("bt.account.check"); with one it is bound to that server ("host.bt.bind").
// Either way it is then remembered by the backend ("bt.account.save") and in the setting
// "bt_account". Resolves to {"username", "password", "cache"} after a successful binding, or an
// empty map when the alert was cancelled.
QCoro::Task<Json> showBtAccountBindAlert(QWidget *context, qint64 hostId = 0);

// Shows how to log in to the panel of server `hostId` (address, account and password, or a
// temporary login link). Closes without a result.
QCoro::Task<void> showBtPanelLoginDialog(QWidget *context, qint64 hostId);

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace tarvik {

// The back-office administrator account every new website receives: asked in an alert that starts
// with the remembered account (when 保留账号 was ticked) and remembers what was confirmed. The
// account {a_user, a_pwd, a_email, a_cache}; an empty map when the alert was cancelled.
QCoro::Task<Json> showInstallAdminAccountAlert();

// Why a password is refused; empty when it is acceptable. At least 8 characters, no Chinese, one of
// the special characters -_!@#$%^&*(),.?":{}|<> and two of: 12 characters or more, an upper-case
// letter, a lower-case letter, a digit.
QString checkAdminPasswordStrength(const QString &password);
// The account's checks after its fields passed: user and password must differ, then the password
// rules. Nothing when it is acceptable.
std::optional<QString> checkAdminAccount(const Json &account);

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QString>

namespace tarvik {

// What "复制面板信息" puts on the clipboard for a panel login {"panel_url", "username",
// "password"}: four lines for the tab "account", the temporary link for "temp".
QString panelInfoText(const QString &loginType, const Json &login);

// The port of a panel address: the one it names, else the scheme's default (80 for HTTP, 443 for
// HTTPS); -1 when the address names neither.
int panelUrlPort(const QString &url);

} // namespace tarvik

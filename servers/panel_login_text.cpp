/*
 * Formats a panel login for the clipboard and reads the port out of a panel address.
 */
#include "servers/panel_login_text.h"

#include <QUrl>

namespace tarvik {

QString panelInfoText(const QString &loginType, const Json &login)
{
  const QString url = jsonText(jsonAt(login, "panel_url"));
  // Any type other than "temp" gets the four-line account text.
  if (loginType == u"temp")
    return QStringLiteral("宝塔临时授权访问：") + url;
  return QStringLiteral("宝塔面板\n网址：") + url + QStringLiteral("\n账号：") + jsonText(jsonAt(login, "username")) +
         QStringLiteral("\n密码：") + jsonText(jsonAt(login, "password"));
}

int panelUrlPort(const QString &url)
{
  const QUrl parsed(url.trimmed());
  if (!parsed.isValid())
    return -1;
  const QString scheme = parsed.scheme().toLower();
  const int fallback = scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1;
  return parsed.port(fallback);
}

} // namespace tarvik

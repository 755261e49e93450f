#pragma once

#include "core/base/json.h"

#include <QString>
#include <QStringList>

namespace tarvik {

// A website's main domain, home address and admin login address, in this order. The home address
// takes https when the website's HTTPS is on; the login path depends on the exact application
// type ("WordPress", "ZBlog", "EYouCms") and is empty for any other type. The record must hold at
// least one domain (an empty main domain otherwise).
QStringList buildSiteUrls(const Json &site);

QString mainDomain(const Json &site);
// The row's title line: the title alone when it is the main domain, else "domain - title".
QString siteTitleLine(const Json &site);
// The application type's logo ("logo/<type in lower case>-60.png" on the logo server). The
// server's address is the setting `app_logo_url`; without it, the backend's address.
QString appLogoUrl(const QString &appBase);

} // namespace tarvik

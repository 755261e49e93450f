/*
 * Derives display text and addresses from a website record: its main domain, home and login
 * addresses, title line and application logo address.
 */
#include "websites/site_urls.h"

#include "core/base/app_state.h"
#include "core/base/settings_store.h"

namespace tarvik {

QString mainDomain(const Json &site)
{
  const Json &domains = jsonAt(site, "domain");
  // domain may be an array (the first entry is the main one, an empty array gives empty text) or a
  // single value.
  if (domains.is_array())
    return domains.empty() ? QString() : jsonText(domains.front());
  return jsonText(domains);
}

QStringList buildSiteUrls(const Json &site)
{
  const QString domain = mainDomain(site);
  const QString home =
      (jsonBool(jsonAt(site, "ssl")) ? QStringLiteral("https://") : QStringLiteral("http://")) + domain;
  const QString appBase = jsonText(jsonAt(site, "app_base"));
  QString login;
  if (appBase == u"WordPress")
    login = home + QStringLiteral("/wp-admin");
  else if (appBase == u"ZBlog")
    login = home + QStringLiteral("/zb_system/login.php");
  else if (appBase == u"EYouCms")
    login = home + QStringLiteral("/login.php");
  return {domain, home, login};
}

QString siteTitleLine(const Json &site)
{
  const QString domain = mainDomain(site);
  const QString title = jsonText(jsonAt(site, "title"));
  return title == domain ? title : domain + QStringLiteral(" - ") + title;
}

QString appLogoUrl(const QString &appBase)
{
  QString base;
  if (GlobalState::settingsStore)
    base = GlobalState::settingsStore->readText(QStringLiteral("app_logo_url")).value_or(QString()).trimmed();
  if (base.isEmpty())
    base = backendBaseUrl;
  // Trailing slashes are chopped so exactly one "/" comes before logo; the type is lower-cased, so
  // "WordPress" asks for wordpress-60.png.
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  return base + QStringLiteral("/logo/") + appBase.toLower() + QStringLiteral("-60.png");
}

} // namespace tarvik

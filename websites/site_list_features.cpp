/*
 * Reports which optional website-list operations exist. A page counts only when the route table
 * knows its route and that route is not a placeholder, and importDialog keeps its default false.
 */
#include "websites/site_list_features.h"

#include "core/shell/route_table.h"

namespace tarvik {

namespace {
bool routeBuilt(const char *route)
{
  const QString name = QString::fromLatin1(route);
  return isKnownRoute(name) && !isPlaceholderRoute(name);
}
} // namespace

SiteListFeatures siteListFeatures()
{
  SiteListFeatures features;
  features.sqlRunner = routeBuilt("/site/web_run_sql");
  features.tdkRunner = routeBuilt("/site/web_run_tdk");
  features.rows.detail = routeBuilt("/site/web_detail");
  return features;
}

} // namespace tarvik

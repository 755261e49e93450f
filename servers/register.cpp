#include "servers/register.h"

#include "core/shell/route_table.h"

namespace tarvik {

void registerServerPages()
{
  registerServerListRoutes();
  registerKeyAndCdnRoutes();
  registerSeoRoutes();
}

void registerSeoRoutes()
{
  registerPlaceholderRoute({QStringLiteral("/site/seo"), QStringLiteral("SEO推送")});
  registerPlaceholderRoute({QStringLiteral("/site/seo_detail"), QStringLiteral("推送日志"), RouteArgs::MapRequired});
}

} // namespace tarvik

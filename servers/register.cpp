/*
 * Adds the server area's pages to the route table in three groups. Each route pairs a path with
 * its title and a factory that builds a new page each time it is called. registerServerPages only
 * calls the three groups.
 */
#include "servers/register.h"

#include "core/shell/route_table.h"
#include "servers/cdn_account_page.h"
#include "servers/key_pair_list_page.h"
#include "servers/seo_push_log_page.h"
#include "servers/seo_push_page.h"
#include "servers/server_list_page.h"

namespace tarvik {

void registerServerPages()
{
  registerServerListRoutes();
  registerKeyAndCdnRoutes();
  registerSeoRoutes();
}

void registerServerListRoutes()
{
  // The route argument is ignored; the page loads its own data.
  registerRoute({QStringLiteral("/site/host"), QStringLiteral("服务器")},
                [](const std::optional<Json> &) { return new ServerListPage; });
}

void registerKeyAndCdnRoutes()
{
  registerRoute({QStringLiteral("/site/rsa"), QStringLiteral("密钥对")},
                [](const std::optional<Json> &) { return new KeyPairListPage; });
  registerRoute({QStringLiteral("/site/cdn"), QStringLiteral("CDN加速")},
                [](const std::optional<Json> &) { return new CdnAccountPage; });
}

void registerSeoRoutes()
{
  registerRoute({QStringLiteral("/site/seo"), QStringLiteral("SEO推送")},
                [](const std::optional<Json> &) { return new SeoPushPage; });
  // The task map becomes the log page's task record; an absent argument gives an empty object
  // rather than no page.
  registerRoute({QStringLiteral("/site/seo_detail"), QStringLiteral("推送日志"), RouteArgs::MapRequired},
                [](const std::optional<Json> &task) { return new SeoPushLogPage(task.value_or(Json::object())); });
}

} // namespace tarvik

/*
 * Registers the server list page under the "/site/host" route and ignores the route's optional
 * argument.
 */
#include "core/shell/route_table.h"
#include "servers/register.h"
#include "servers/server_list_page.h"

namespace tarvik {

void registerServerListRoutes()
{
  registerRoute({QStringLiteral("/site/host"), QStringLiteral("服务器")},
                [](const std::optional<Json> &) { return new ServerListPage; });
}

} // namespace tarvik

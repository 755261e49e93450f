#include "site_packs/register.h"

#include "core/shell/route_table.h"
#include "site_packs/home_page.h"

namespace tarvik {

void registerSitePackPages()
{
  registerRoute({QStringLiteral("/"), QStringLiteral("开始建站"), RouteArgs::MapDefault, Json{{"scroll_to", ""}}},
                [](const std::optional<Json> &arguments) { return new HomePage(arguments); });
  // Pages of this area not built yet.
  registerPlaceholderRoute({QStringLiteral("/app_list"), QStringLiteral("在线站包"), RouteArgs::Ignored});
  registerPlaceholderRoute({QStringLiteral("/app_group"), QStringLiteral("站包分组")});
  registerPlaceholderRoute({QStringLiteral("/ai_build"), QStringLiteral("AI建站"), RouteArgs::MapDefault, Json::object()});
  registerPlaceholderRoute({QStringLiteral("/install"), QStringLiteral("安装站包"), RouteArgs::MapRequired});
}

} // namespace tarvik

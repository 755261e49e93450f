/*
 * Adds the five site-pack routes to the route table, each with its path, title, argument handling
 * and a factory that builds the page.
 */
#include "site_packs/register.h"

#include "core/shell/route_table.h"
#include "site_packs/ai_site_build_page.h"
#include "site_packs/home_page.h"
#include "site_packs/online_site_pack_page.h"
#include "site_packs/site_pack_group_page.h"
#include "site_packs/site_pack_install_page.h"

namespace tarvik {

void registerSitePackPages()
{
  // The home route passes its arguments through as given, with a default map whose "scroll_to" is
  // empty.
  registerRoute({QStringLiteral("/"), QStringLiteral("开始建站"), RouteArgs::MapDefault, Json{{"scroll_to", ""}}},
                [](const std::optional<Json> &arguments) { return new HomePage(arguments); });
  // The catalogue page ignores any arguments it is pushed with.
  registerRoute({QStringLiteral("/app_list"), QStringLiteral("在线站包"), RouteArgs::Ignored},
                [](const std::optional<Json> &) { return new OnlineSitePackPage; });
  registerRoute({QStringLiteral("/app_group"), QStringLiteral("站包分组")},
                [](const std::optional<Json> &) { return new SitePackGroupPage; });
  // value_or gives the install and AI-build pages an empty object whenever no arguments arrive.
  registerRoute(
      {QStringLiteral("/install"), QStringLiteral("安装站包"), RouteArgs::MapRequired},
      [](const std::optional<Json> &arguments) { return new SitePackInstallPage(arguments.value_or(Json::object())); });
  registerRoute(
      {QStringLiteral("/ai_build"), QStringLiteral("AI建站"), RouteArgs::MapDefault, Json::object()},
      [](const std::optional<Json> &arguments) { return new AiSiteBuildPage(arguments.value_or(Json::object())); });
}

} // namespace tarvik

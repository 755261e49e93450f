#include "websites/register.h"

#include "core/shell/route_table.h"
#include "websites/site_list_page.h"

namespace tarvik {

void registerWebsitePages()
{
  registerSiteListRoutes();
  registerPendingWebsiteRoutes();
}

void registerSiteListRoutes()
{
  registerRoute({QStringLiteral("/site/web"), QStringLiteral("全部网站"), RouteArgs::MapDefault,
                 Json{{"cid", 0}, {"host_id", 0}, {"title", "全部网站"}, {"hide_back_button", false}}},
                [](const std::optional<Json> &arguments) { return new SiteListPage(arguments.value_or(Json::object())); });
}

void registerPendingWebsiteRoutes()
{
  const RouteSpec pending[] = {
    {QStringLiteral("/site/web_detail"), QStringLiteral("网站详情"), RouteArgs::MapRequired},
    {QStringLiteral("/site/web_group"), QStringLiteral("网站分组")},
    {QStringLiteral("/site/web_run_sql"), QStringLiteral("执行SQL"), RouteArgs::MapDefault, Json::object()},
    {QStringLiteral("/site/web_run_tdk"), QStringLiteral("修改TDK"), RouteArgs::MapDefault, Json::object()},
    {QStringLiteral("/code/web"), QStringLiteral("广告代码")},
    {QStringLiteral("/code/web_detail"), QStringLiteral("广告代码详情"), RouteArgs::Keys, nullptr, {{"code_id", 0}}},
    {QStringLiteral("/code/link"), QStringLiteral("内链外链")},
    {QStringLiteral("/code/link_detail"), QStringLiteral("链接组详情"), RouteArgs::Keys, nullptr, {{"gid", 0}}},
  };
  for (const RouteSpec &route : pending)
    registerPlaceholderRoute(route);
}

} // namespace tarvik

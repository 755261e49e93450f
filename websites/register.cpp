/*
 * Fills the shared route table with the website area's pages. Each registerRoute call pairs a path
 * and a title with a factory lambda, and the lambda builds a new page from the optional route
 * arguments. The four group functions do not depend on each other, and registerWebsitePages just
 * calls them in turn.
 */
#include "websites/register.h"

#include "core/shell/route_table.h"
#include "websites/ad_code_detail_page.h"
#include "websites/code_list_page.h"
#include "websites/link_group_detail_page.h"
#include "websites/site_detail_page.h"
#include "websites/site_group_page.h"
#include "websites/site_list_page.h"
#include "websites/site_run_sql_page.h"
#include "websites/site_run_tdk_page.h"

namespace tarvik {

void registerWebsitePages()
{
  registerSiteListRoutes();
  registerSiteToolRoutes();
  registerRunnerRoutes();
  registerCodeRoutes();
}

void registerSiteListRoutes()
{
  // Beside MapDefault, the list route declares a Json with cid and host_id of 0. The factory still
  // falls back to an empty object when no arguments reach it.
  registerRoute(
      {QStringLiteral("/site/web"), QStringLiteral("全部网站"), RouteArgs::MapDefault,
       Json{{"cid", 0}, {"host_id", 0}, {"title", "全部网站"}, {"hide_back_button", false}}},
      [](const std::optional<Json> &arguments) { return new SiteListPage(arguments.value_or(Json::object())); });
}

void registerSiteToolRoutes()
{
  registerRoute(
      {QStringLiteral("/site/web_detail"), QStringLiteral("网站详情"), RouteArgs::MapRequired},
      [](const std::optional<Json> &arguments) { return new SiteDetailPage(arguments.value_or(Json::object())); });
  // The group page takes no arguments, and its factory ignores whatever the route receives.
  registerRoute({QStringLiteral("/site/web_group"), QStringLiteral("网站分组")},
                [](const std::optional<Json> &) { return new SiteGroupPage(); });
}

void registerRunnerRoutes()
{
  registerRoute(
      {QStringLiteral("/site/web_run_sql"), QStringLiteral("执行SQL"), RouteArgs::MapDefault, Json::object()},
      [](const std::optional<Json> &arguments) { return new SiteRunSqlPage(arguments.value_or(Json::object())); });
  registerRoute(
      {QStringLiteral("/site/web_run_tdk"), QStringLiteral("设置TDK"), RouteArgs::MapDefault, Json::object()},
      [](const std::optional<Json> &arguments) { return new SiteRunTdkPage(arguments.value_or(Json::object())); });
}

void registerCodeRoutes()
{
  registerRoute({QStringLiteral("/code/web"), QStringLiteral("广告和代码"), RouteArgs::Ignored},
                [](const std::optional<Json> &) { return newAdCodeListPage(); });
  registerRoute({QStringLiteral("/code/link"), QStringLiteral("内链外链"), RouteArgs::Ignored},
                [](const std::optional<Json> &) { return newLinkGroupListPage(); });
  // Keys routes list the key they read, with 0 beside it. The factory pulls that one key out of
  // the arguments, or out of an empty object when none were passed, and hands it to the page as an
  // integer.
  registerRoute(
      {QStringLiteral("/code/web_detail"), QStringLiteral("广告代码详情"), RouteArgs::Keys, nullptr, {{"code_id", 0}}},
      [](const std::optional<Json> &arguments) {
        return new AdCodeDetailPage(jsonInt(jsonAt(arguments.value_or(Json::object()), "code_id")));
      });
  registerRoute(
      {QStringLiteral("/code/link_detail"), QStringLiteral("链接组详情"), RouteArgs::Keys, nullptr, {{"gid", 0}}},
      [](const std::optional<Json> &arguments) {
        return new LinkGroupDetailPage(jsonInt(jsonAt(arguments.value_or(Json::object()), "gid")));
      });
}

} // namespace tarvik

/*
 * Registers the SEO task list and log routes; the log route is MapRequired, and its page gets an
 * empty object if no map arrives.
 */
#include "core/shell/route_table.h"
#include "servers/register.h"
#include "servers/seo_push_log_page.h"
#include "servers/seo_push_page.h"

namespace tarvik {

void registerSeoRoutes()
{
  registerRoute({QStringLiteral("/site/seo"), QStringLiteral("SEO推送")},
                [](const std::optional<Json> &) { return new SeoPushPage; });
  registerRoute({QStringLiteral("/site/seo_detail"), QStringLiteral("推送日志"), RouteArgs::MapRequired},
                [](const std::optional<Json> &task) { return new SeoPushLogPage(task.value_or(Json::object())); });
}

} // namespace tarvik

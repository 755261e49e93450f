#include "ai_writing/register.h"

#include "ai_writing/api_settings_page.h"
#include "core/shell/route_table.h"

namespace tarvik {

void registerAiWritingPages()
{
  registerRoute({QStringLiteral("/api"), QStringLiteral("接口设置")},
                [](const std::optional<Json> &) { return new ApiSettingsPage; });
  // Pages of this area not built yet.
  registerPlaceholderRoute({QStringLiteral("/keyword"), QStringLiteral("关键词库")});
  registerPlaceholderRoute({QStringLiteral("/article/keyword/list"), QStringLiteral("关键词"), RouteArgs::Keys, nullptr,
                            {{"group", Json::object()}, {"keyword", ""}}});
}

} // namespace tarvik

#include "ai_writing/register.h"

#include "ai_writing/api_settings_page.h"
#include "ai_writing/keyword_library_page.h"
#include "ai_writing/keyword_list_page.h"
#include "core/shell/route_table.h"

namespace tarvik {

void registerAiWritingPages()
{
  registerRoute({QStringLiteral("/api"), QStringLiteral("接口设置")},
                [](const std::optional<Json> &) { return new ApiSettingsPage; });
  registerRoute({QStringLiteral("/keyword"), QStringLiteral("关键词库")},
                [](const std::optional<Json> &) { return new KeywordLibraryListPage; });
  registerRoute({QStringLiteral("/article/keyword/list"), QStringLiteral("关键词"), RouteArgs::Keys, nullptr,
                 {{"group", Json::object()}, {"keyword", ""}}},
                [](const std::optional<Json> &args) {
                  const Json map = args.value_or(Json::object());
                  return new KeywordListPage(jsonAt(map, "group"), jsonText(jsonAt(map, "keyword")));
                });
}

} // namespace tarvik

#include "media/register.h"

#include "core/shell/route_table.h"
#include "media/article_publish_task_page.h"

namespace tarvik {

void registerMediaPages()
{
  registerRoute({QStringLiteral("/article/publish"), QStringLiteral("发布任务"), RouteArgs::MapDefault, Json::object()},
                [](const std::optional<Json> &args) { return new ArticlePublishTaskPage(args.value_or(Json::object())); });
  // Pages of this area not built yet.
  registerPlaceholderRoute({QStringLiteral("/image"), QStringLiteral("图库")});
  registerPlaceholderRoute({QStringLiteral("/article/image/list"), QStringLiteral("图片"), RouteArgs::Keys, nullptr,
                            {{"album", Json::object()}, {"keyword", ""}}});
  registerPlaceholderRoute({QStringLiteral("/code"), QStringLiteral("代码库")});
  registerPlaceholderRoute({QStringLiteral("/article/code/list"), QStringLiteral("代码片段"), RouteArgs::Keys, nullptr,
                            {{"group", Json::object()}, {"keyword", ""}}});
}

} // namespace tarvik

/*
 * Registers the media area's five routes, each with a title and a factory that builds the page
 * from the route's optional arguments. The publish task route takes a whole map, with {} as the
 * default. The two list routes take a map (album or group) and a keyword, falling back to an empty
 * object and empty text when the arguments or keys are missing or of the wrong type.
 */
#include "media/register.h"

#include "core/shell/route_table.h"
#include "media/article_publish_task_page.h"
#include "media/code_snippet_list_page.h"
#include "media/image_album_list_page.h"
#include "media/image_list_page.h"
#include "media/snippet_group_list_page.h"

namespace tarvik {

namespace {

QString keywordOf(const std::optional<Json> &arguments)
{
  // With no arguments the keyword is empty text.
  return arguments ? jsonText(jsonAt(*arguments, "keyword")) : QString();
}

Json mapOf(const std::optional<Json> &arguments, const char *key)
{
  const Json &value = arguments ? jsonAt(*arguments, key) : Json();
  // A value that is not an object, such as null or an array, becomes {}, so the list pages always
  // receive an object.
  return value.is_object() ? value : Json::object();
}

} // namespace

void registerMediaPages()
{
  registerRoute(
      {QStringLiteral("/article/publish"), QStringLiteral("发布任务"), RouteArgs::MapDefault, Json::object()},
      [](const std::optional<Json> &args) { return new ArticlePublishTaskPage(args.value_or(Json::object())); });
  registerRoute({QStringLiteral("/image"), QStringLiteral("图库")},
                [](const std::optional<Json> &) { return new ImageAlbumListPage; });
  // Keys routes list their argument keys with defaults: album as {} and keyword as "".
  registerRoute({QStringLiteral("/article/image/list"),
                 QStringLiteral("图片"),
                 RouteArgs::Keys,
                 nullptr,
                 {{"album", Json::object()}, {"keyword", ""}}},
                [](const std::optional<Json> &arguments) {
                  return new ImageListPage(mapOf(arguments, "album"), keywordOf(arguments));
                });
  registerRoute({QStringLiteral("/code"), QStringLiteral("代码库")},
                [](const std::optional<Json> &) { return new SnippetGroupListPage; });
  registerRoute({QStringLiteral("/article/code/list"),
                 QStringLiteral("代码片段"),
                 RouteArgs::Keys,
                 nullptr,
                 {{"group", Json::object()}, {"keyword", ""}}},
                [](const std::optional<Json> &arguments) {
                  return new CodeSnippetListPage(mapOf(arguments, "group"), keywordOf(arguments));
                });
}

} // namespace tarvik

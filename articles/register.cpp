#include "articles/register.h"

#include "articles/article_edit_page.h"
#include "articles/article_list_page.h"
#include "articles/category_page.h"
#include "core/shell/route_table.h"

namespace tarvik {

void registerArticlePages()
{
  registerRoute({QStringLiteral("/article/edit"), QStringLiteral("编辑文章"), RouteArgs::MapDefault,
                 Json{{"article_id", 0}, {"hide_back_button", false}}},
                [](const std::optional<Json> &arguments) { return new ArticleEditPage(arguments.value_or(Json::object())); });
  registerRoute({QStringLiteral("/article/cate"), QStringLiteral("分类")},
                [](const std::optional<Json> &) { return new ArticleCategoryPage; });
  registerRoute({QStringLiteral("/article"), QStringLiteral("全部文章"), RouteArgs::MapDefault,
                 Json{{"cid", 0}, {"host_id", 0}, {"title", ""}, {"hide_back_button", false}}},
                [](const std::optional<Json> &arguments) { return new ArticleListPage(arguments.value_or(Json::object())); });
}

} // namespace tarvik

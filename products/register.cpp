/*
 * Adds the product area's routes to the route table, each with its title and a factory that makes
 * its page. Only "/product" takes arguments; its entry lists a default map of category 0, tag 0,
 * an empty title and a shown back button. When no arguments are passed, the page receives an empty
 * object. Both task paths create a separate ProductTaskPage.
 */
#include "products/register.h"

#include "core/shell/route_table.h"
#include "products/product_category_page.h"
#include "products/product_list_page.h"
#include "products/product_tag_page.h"
#include "products/product_task_page.h"

namespace tarvik {

void registerProductPages()
{
  registerRoute({QStringLiteral("/product"), QStringLiteral("全部商品"), RouteArgs::MapDefault,
                 Json{{"cate_id", 0}, {"tag_id", 0}, {"title", ""}, {"hide_back_button", false}}},
                [](const std::optional<Json> &args) { return new ProductListPage(args.value_or(Json::object())); });
  registerRoute({QStringLiteral("/product/cate"), QStringLiteral("商品分类")},
                [](const std::optional<Json> &) { return new ProductCategoryPage; });
  registerRoute({QStringLiteral("/product/tag"), QStringLiteral("商品标签")},
                [](const std::optional<Json> &) { return new ProductTagPage; });
  // The task list answers to both names.
  registerRoute({QStringLiteral("/product/publish"), QStringLiteral("发布任务")},
                [](const std::optional<Json> &) { return new ProductTaskPage; });
  registerRoute({QStringLiteral("/product/spider"), QStringLiteral("发布任务")},
                [](const std::optional<Json> &) { return new ProductTaskPage; });
}

} // namespace tarvik

#include "products/register.h"

#include "core/shell/route_table.h"

namespace tarvik {

void registerProductPages()
{
  // Pages of this area not built yet.
  registerPlaceholderRoute({QStringLiteral("/product"), QStringLiteral("全部商品"), RouteArgs::MapDefault,
                            Json{{"cate_id", 0}, {"tag_id", 0}, {"title", ""}, {"hide_back_button", false}}});
  registerPlaceholderRoute({QStringLiteral("/product/cate"), QStringLiteral("商品分类")});
  registerPlaceholderRoute({QStringLiteral("/product/tag"), QStringLiteral("商品标签")});
  registerPlaceholderRoute({QStringLiteral("/product/publish"), QStringLiteral("发布任务")});
  registerPlaceholderRoute({QStringLiteral("/product/spider"), QStringLiteral("采集任务")});
}

} // namespace tarvik

#include "app/register_pages.h"

#include "core/accounts/register.h"
#include "core/shell/route_table.h"

#ifdef HAVE_TARVIK_SERVERS
#include "servers/register.h"
#endif
#ifdef HAVE_TARVIK_SITE_PACKS
#include "site_packs/register.h"
#endif
#ifdef HAVE_TARVIK_WEBSITES
#include "websites/register.h"
#endif
#ifdef HAVE_TARVIK_ARTICLES
#include "articles/register.h"
#endif
#ifdef HAVE_TARVIK_AI_WRITING
#include "ai_writing/register.h"
#endif
#ifdef HAVE_TARVIK_MEDIA
#include "media/register.h"
#endif
#ifdef HAVE_TARVIK_PRODUCTS
#include "products/register.h"
#endif

namespace tarvik {

namespace {

// The routes of areas that are not built yet, with the argument rules their pages will keep:
// each stands as a placeholder page until its area registers its own pages.
[[maybe_unused]] void registerPending(std::initializer_list<RouteSpec> routes)
{
  for (const RouteSpec &route : routes)
    registerPlaceholderRoute(route);
}

} // namespace

void registerAllPages()
{
  registerCorePages();
  registerAccountPages();
#ifdef HAVE_TARVIK_SERVERS
  registerServerPages();
#endif
#ifdef HAVE_TARVIK_SITE_PACKS
  registerSitePackPages();
#endif
#ifdef HAVE_TARVIK_WEBSITES
  registerWebsitePages();
#else
  registerPending({
      {"/site/web", "全部网站", RouteArgs::MapDefault,
       Json{{"cid", 0}, {"host_id", 0}, {"title", "全部网站"}, {"hide_back_button", false}}, {}},
      {"/site/web_detail", "网站详情", RouteArgs::MapRequired, nullptr, {}},
      {"/site/web_group", "网站分组", RouteArgs::None, nullptr, {}},
      {"/site/web_run_sql", "执行SQL", RouteArgs::MapDefault, Json::object(), {}},
      {"/site/web_run_tdk", "修改TDK", RouteArgs::MapDefault, Json::object(), {}},
      {"/code/web", "广告代码", RouteArgs::None, nullptr, {}},
      {"/code/web_detail", "广告代码详情", RouteArgs::Keys, nullptr, {{"code_id", 0}}},
      {"/code/link", "内链外链", RouteArgs::None, nullptr, {}},
      {"/code/link_detail", "链接组详情", RouteArgs::Keys, nullptr, {{"gid", 0}}},
  });
#endif
#ifdef HAVE_TARVIK_ARTICLES
  registerArticlePages();
#else
  registerPending({
      {"/article", "全部文章", RouteArgs::MapDefault,
       Json{{"cid", 0}, {"host_id", 0}, {"title", ""}, {"hide_back_button", false}}, {}},
      {"/article/edit", "编辑文章", RouteArgs::MapDefault, Json{{"article_id", 0}, {"hide_back_button", false}}, {}},
      {"/article/cate", "分类", RouteArgs::None, nullptr, {}},
  });
#endif
#ifdef HAVE_TARVIK_AI_WRITING
  registerAiWritingPages();
#else
  registerPending({
      {"/keyword", "关键词库", RouteArgs::None, nullptr, {}},
      {"/article/keyword/list", "关键词", RouteArgs::Keys, nullptr, {{"group", Json::object()}, {"keyword", ""}}},
      {"/api", "接口设置", RouteArgs::None, nullptr, {}},
  });
#endif
#ifdef HAVE_TARVIK_MEDIA
  registerMediaPages();
#else
  registerPending({
      {"/image", "图库", RouteArgs::None, nullptr, {}},
      {"/article/image/list", "图片", RouteArgs::Keys, nullptr, {{"album", Json::object()}, {"keyword", ""}}},
      {"/code", "代码库", RouteArgs::None, nullptr, {}},
      {"/article/code/list", "代码片段", RouteArgs::Keys, nullptr, {{"group", Json::object()}, {"keyword", ""}}},
      {"/article/publish", "发布任务", RouteArgs::MapDefault, Json::object(), {}},
  });
#endif
#ifdef HAVE_TARVIK_PRODUCTS
  registerProductPages();
#else
  registerPending({
      {"/product", "全部商品", RouteArgs::MapDefault,
       Json{{"cate_id", 0}, {"tag_id", 0}, {"title", ""}, {"hide_back_button", false}}, {}},
      {"/product/cate", "商品分类", RouteArgs::None, nullptr, {}},
      {"/product/tag", "商品标签", RouteArgs::None, nullptr, {}},
      {"/product/publish", "发布任务", RouteArgs::None, nullptr, {}},
      {"/product/spider", "采集任务", RouteArgs::None, nullptr, {}},
  });
#endif
}

} // namespace tarvik

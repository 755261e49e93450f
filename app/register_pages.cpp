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
#include "media/register.h"
#include "products/register.h"

namespace tarvik {

namespace {

// The routes of areas that are not built yet, with the argument rules their pages will keep:
// each stands as a placeholder page until its area registers its own pages.
[[maybe_unused]] void registerPending(std::initializer_list<RouteInfo> routes)
{
  for (const RouteInfo &route : routes)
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
  registerMediaPages();
  registerProductPages();
}

} // namespace tarvik

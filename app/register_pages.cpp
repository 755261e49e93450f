/*
 * Fills the route table at start-up by calling each area's registration once, in a fixed order:
 * core pages first, then accounts, servers, site packs, websites, articles, AI writing, media and
 * products.
 */
#include "app/register_pages.h"

#include "ai_writing/register.h"
#include "articles/register.h"
#include "core/accounts/register.h"
#include "core/shell/route_table.h"
#include "media/register.h"
#include "products/register.h"
#include "servers/register.h"
#include "site_packs/register.h"
#include "websites/register.h"

namespace tarvik {

void registerAllPages()
{
  registerCorePages();
  registerAccountPages();
  registerServerPages();
  registerSitePackPages();
  registerWebsitePages();
  registerArticlePages();
  registerAiWritingPages();
  registerMediaPages();
  registerProductPages();
}

} // namespace tarvik

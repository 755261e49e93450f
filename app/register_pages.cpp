#include "app/register_pages.h"

#include "core/accounts/register.h"
#include "core/shell/route_table.h"

#ifdef HAVE_TARVIK_SERVERS
#include "servers/register.h"
#endif
#ifdef HAVE_TARVIK_SITE_PACKS
#include "site_packs/register.h"
#endif

namespace tarvik {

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
}

} // namespace tarvik

#include "site_packs/register.h"

#include "core/shell/route_table.h"
#include "site_packs/home_page.h"

namespace tarvik {

void registerSitePackPages()
{
  setRoutePage(QStringLiteral("/"), [](const std::optional<Json> &arguments) { return new HomePage(arguments); });
}

} // namespace tarvik

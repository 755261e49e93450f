#include "servers/register.h"

#include "core/shell/route_table.h"
#include "servers/cdn_account_page.h"
#include "servers/key_pair_list_page.h"

namespace tarvik {

void registerKeyAndCdnRoutes()
{
  setRoutePage(QStringLiteral("/site/rsa"), [](const std::optional<Json> &) { return new KeyPairListPage; });
  setRoutePage(QStringLiteral("/site/cdn"), [](const std::optional<Json> &) { return new CdnAccountPage; });
}

} // namespace tarvik

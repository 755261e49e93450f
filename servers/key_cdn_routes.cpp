/*
 * Registers the key-pair and Cloudflare pages under their routes and titles. Each factory ignores
 * its optional Json argument and builds a fresh page.
 */
#include "servers/register.h"

#include "core/shell/route_table.h"
#include "servers/cdn_account_page.h"
#include "servers/key_pair_list_page.h"

namespace tarvik {

void registerKeyAndCdnRoutes()
{
  registerRoute({QStringLiteral("/site/rsa"), QStringLiteral("密钥对")},
                [](const std::optional<Json> &) { return new KeyPairListPage; });
  registerRoute({QStringLiteral("/site/cdn"), QStringLiteral("CDN加速")},
                [](const std::optional<Json> &) { return new CdnAccountPage; });
}

} // namespace tarvik

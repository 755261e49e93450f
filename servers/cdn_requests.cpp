/*
 * Provides requests and data for Cloudflare accounts: the delete call by id, and the blank record
 * whose id 0 marks a new account.
 */
#include "servers/cdn_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

QCoro::Task<Json> deleteCdnAccount(qint64 id)
{
  return callApi(Json{{"method", "cdn.account.delete"}, {"id", id}});
}

Json newCdnAccount()
{
  return Json{{"id", 0}, {"base", "Cloudflare"}, {"name", ""}, {"api", Json{{"account", ""}, {"key", ""}}}};
}

} // namespace tarvik

#include "servers/server_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

QCoro::Task<Json> deleteServer(qint64 hostId)
{
  Json request = Json::object();
  request["method"] = "host.delete";
  request["host_id"] = hostId;
  co_return co_await callApi(std::move(request));
}

QCoro::Task<Json> setServerFail2ban(qint64 hostId, const Json &settings)
{
  Json request = Json::object();
  request["method"] = "host.config.set";
  request["host_id"] = hostId;
  request["fail2ban"] = settings.dump();
  co_return co_await callApi(std::move(request));
}

} // namespace tarvik

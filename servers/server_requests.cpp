/*
 * Builds and sends the server requests: saving a form as an update or an add, deleting a host, and
 * setting a host's fail2ban config. Each one returns a task that yields the decoded answer. A new
 * server's form is checked locally first, and a missing field returns a ready refusal without any
 * call.
 */
#include "servers/server_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

QCoro::Task<Json> saveServer(Json form)
{
  // An `id` above 0 means an update, sent without the local checks; an `id` of 0, below 0 or
  // missing means an add.
  const bool update = jsonInt(jsonAt(form, "id")) > 0;
  if (update)
    return callApi(formRequest(form, "host.update"));
  if (jsonText(jsonAt(form, "name")).isEmpty())
    return readyAnswer(localRefusal(QStringLiteral("请输入服务器IP")));
  if (jsonText(jsonAt(form, "port")).isEmpty())
    return readyAnswer(localRefusal(QStringLiteral("请输入端口")));
  if (jsonText(jsonAt(form, "user")).isEmpty())
    return readyAnswer(localRefusal(QStringLiteral("请输入SSH账号")));
  // Either a key id above 0 or a password is enough to pass this check.
  if (jsonInt(jsonAt(form, "ssh_id")) <= 0 && jsonText(jsonAt(form, "password")).isEmpty())
    return readyAnswer(localRefusal(QStringLiteral("请输入密钥或者选择私钥")));
  // A new server's form goes as it stands, then `method`, then `fail2ban_status` off.
  return callApi(formRequest(form, "host.add", {{"fail2ban_status", false}}));
}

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

/*
 * Sends the panel vendor account requests and each server's panel login requests, each as one
 * callApi call with a JSON object naming its `method`. The QString arguments are converted with
 * toStd, no local checks are made, and each answer is returned as the backend gave it.
 */
#include "servers/panel_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

QCoro::Task<Json> checkBtAccount(const QString &username, const QString &password)
{
  // The same username and password pair is checked here, bound to one host by bindBtAccount, or
  // saved by saveBtAccount; only the method name and `host_id` differ.
  return callApi(Json{{"method", "bt.account.check"}, {"username", toStd(username)}, {"password", toStd(password)}});
}

QCoro::Task<Json> bindBtAccount(qint64 hostId, const QString &username, const QString &password)
{
  return callApi(Json{
      {"method", "host.bt.bind"}, {"host_id", hostId}, {"username", toStd(username)}, {"password", toStd(password)}});
}

QCoro::Task<Json> saveBtAccount(const QString &username, const QString &password)
{
  return callApi(Json{{"method", "bt.account.save"}, {"username", toStd(username)}, {"password", toStd(password)}});
}

QCoro::Task<Json> getBtPanelLogin(qint64 hostId, const QString &loginType)
{
  return callApi(Json{{"method", "host.bt.default.get"}, {"host_id", hostId}, {"type", toStd(loginType)}});
}

QCoro::Task<Json> setBtPanelLogin(qint64 hostId, const QString &panelUrl, const QString &username,
                                  const QString &password)
{
  return callApi(Json{{"method", "host.bt.default.set"},
                      {"host_id", hostId},
                      {"panel_url", toStd(panelUrl)},
                      {"username", toStd(username)},
                      {"password", toStd(password)}});
}

} // namespace tarvik

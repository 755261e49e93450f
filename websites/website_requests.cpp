/*
 * Builds and sends the website list's bulk requests: each map starts from the method, then the
 * filters and selection of a SiteTarget, then the action's own values. Requests acting on a
 * selection go through sendForSites, which answers locally without calling the backend when the
 * target names nothing; single-website requests and searches go straight to callApi.
 */
#include "websites/website_requests.h"

#include "core/base/answer_decoding.h"
#include "core/base/api_client.h"
#include "core/base/shared_requests.h"

namespace tarvik {

namespace {

// `tap` (when asked), `gid`, `host_id` and `keywords`, then the selection keys.
Json targetRequest(const char *method, const SiteTarget &target, bool withTap)
{
  Json map = apiRequest(method);
  if (withTap)
    map["tap"] = toStd(target.filters.tap);
  target.writeTo(map);
  return map;
}

void appendValues(Json &map, const Json &extra)
{
  // Extra keys are copied after the fixed ones and overwrite any key of the same name; anything
  // but an object adds nothing.
  if (extra.is_object())
    for (auto it = extra.begin(); it != extra.end(); ++it)
      map[it.key()] = it.value();
}

} // namespace

QCoro::Task<Json> refuseNothingNamed()
{
  // A coroutine so the refusal has the same Task type as a real request; the answer carries code
  // -1 and the message, and nothing is sent.
  co_return localAnswer(-1, QStringLiteral("请勾选需要操作的网站"));
}

QCoro::Task<Json> sendForSites(const SiteTarget &target, Json map)
{
  // The map is already built by the caller; only the target decides whether it is sent.
  if (target.namesNothing())
    return refuseNothingNamed();
  return callApi(std::move(map));
}

QCoro::Task<Json> clearSiteTips(SiteTarget target)
{
  // Clearing tips is the one selection request here without tap.
  return sendForSites(target, targetRequest("web.tip.clear", target, false));
}

QCoro::Task<Json> setSitesGroup(SiteTarget target, qint64 groupId)
{
  Json map = targetRequest("web.update", target, true);
  map["column"] = "gid";
  map["value"] = groupId;
  return sendForSites(target, std::move(map));
}

QCoro::Task<Json> insertAdCodeIntoSites(SiteTarget target, qint64 codeId, Json extra)
{
  Json map = targetRequest("code.web.insert", target, true);
  map["code_id"] = codeId;
  appendValues(map, extra);
  return sendForSites(target, std::move(map));
}

QCoro::Task<Json> insertLinkGroupIntoSites(SiteTarget target, qint64 linkGid, Json extra)
{
  Json map = targetRequest("code.link.insert", target, true);
  map["link_gid"] = linkGid;
  appendValues(map, extra);
  return sendForSites(target, std::move(map));
}

QCoro::Task<Json> stopSiteTasks(SiteFilters filters, std::optional<QList<qint64>> ids)
{
  // No list (nullopt) sends an empty check_ids under the filters, while an explicit empty list is
  // refused; the selection's check_all key is never written here.
  if (ids && ids->isEmpty())
    return refuseNothingNamed();
  Json map = apiRequest("web.task.stop");
  filters.writeTo(map);
  Json list = Json::array();
  for (qint64 id : ids.value_or(QList<qint64>()))
    list.push_back(id);
  map["check_ids"] = std::move(list);
  return callApi(std::move(map));
}

QCoro::Task<Json> applySiteSsl(SiteTarget target, qint64 sslAuto)
{
  Json map = targetRequest("web.ssl.apply", target, true);
  map["ssl_auto"] = sslAuto;
  return sendForSites(target, std::move(map));
}

QCoro::Task<Json> getSiteSsl(qint64 webId)
{
  Json map = apiRequest("web.ssl.get");
  map["web_id"] = webId;
  return callApi(std::move(map));
}

QCoro::Task<Json> closeSiteSsl(qint64 webId)
{
  Json map = apiRequest("web.ssl.close");
  map["web_id"] = webId;
  return callApi(std::move(map));
}

QCoro::Task<Json> deleteSites(SiteTarget target, bool delWeb, bool delDb)
{
  Json map = targetRequest("web.delete", target, true);
  map["del_web"] = delWeb;
  map["del_db"] = delDb;
  return sendForSites(target, std::move(map));
}

QCoro::Task<Json> searchAdCodes(QString keyword)
{
  Json map = apiRequest("code.web.search");
  map["keywords"] = searchKeywords(keyword);
  return callApi(std::move(map));
}

QCoro::Task<Json> searchLinkGroups(qint64 gid, QString keyword)
{
  Json map = apiRequest("code.link.search");
  map["gid"] = gid;
  map["keywords"] = searchKeywords(keyword);
  return callApi(std::move(map));
}

} // namespace tarvik

#include "websites/website_requests.h"

#include "core/base/answer_decoding.h"
#include "core/base/api_client.h"
#include "core/base/shared_requests.h"

namespace tarvik {

namespace {

const QString kNothingNamed = QStringLiteral("请勾选需要操作的网站");

QCoro::Task<Json> refused()
{
  co_return localAnswer(-1, kNothingNamed);
}

Json optionalId(const std::optional<qint64> &id)
{
  return id ? Json(*id) : Json();
}

// `tap` (when asked), `gid`, `host_id` and `keywords`, then the selection keys.
Json targetRequest(const char *method, const SiteTarget &target, bool withTap)
{
  Json map = apiRequest(method);
  if (withTap)
    map["tap"] = toStd(target.filters.tap);
  map["gid"] = optionalId(target.filters.gid);
  map["host_id"] = optionalId(target.filters.hostId);
  map["keywords"] = target.filters.keywords();
  target.selection.writeTo(map);
  return map;
}

QCoro::Task<Json> send(Json map, const SiteTarget &target)
{
  if (target.namesNothing())
    return refused();
  return callApi(std::move(map));
}

void appendValues(Json &map, const Json &extra)
{
  if (extra.is_object())
    for (auto it = extra.begin(); it != extra.end(); ++it)
      map[it.key()] = it.value();
}

} // namespace

QCoro::Task<Json> clearSiteTips(SiteTarget target)
{
  return send(targetRequest("web.tip.clear", target, false), target);
}

QCoro::Task<Json> setSitesGroup(SiteTarget target, qint64 groupId)
{
  Json map = targetRequest("web.update", target, true);
  map["column"] = "gid";
  map["value"] = groupId;
  return send(std::move(map), target);
}

QCoro::Task<Json> insertAdCodeIntoSites(SiteTarget target, qint64 codeId, Json extra)
{
  Json map = targetRequest("code.web.insert", target, true);
  map["code_id"] = codeId;
  appendValues(map, extra);
  return send(std::move(map), target);
}

QCoro::Task<Json> insertLinkGroupIntoSites(SiteTarget target, qint64 linkGid, Json extra)
{
  Json map = targetRequest("code.link.insert", target, true);
  map["link_gid"] = linkGid;
  appendValues(map, extra);
  return send(std::move(map), target);
}

QCoro::Task<Json> stopSiteTasks(SiteFilters filters, std::optional<QList<qint64>> ids)
{
  if (ids && ids->isEmpty())
    return refused();
  Json map = apiRequest("web.task.stop");
  map["gid"] = optionalId(filters.gid);
  map["host_id"] = optionalId(filters.hostId);
  map["keywords"] = filters.keywords();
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
  return send(std::move(map), target);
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
  return send(std::move(map), target);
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

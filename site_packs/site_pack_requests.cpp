#include "site_packs/site_pack_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

namespace {
constexpr int onlinePageSize = 50;

Json idList(const QList<qint64> &ids)
{
  Json list = Json::array();
  for (qint64 id : ids)
    list.push_back(id);
  return list;
}

QCoro::Task<Json> callWithId(const char *method, qint64 id)
{
  Json request = apiRequest(method);
  request["id"] = id;
  return callApi(std::move(request));
}

} // namespace

Json onlineSitePacksRequest(int page, bool reIndex, const QList<qint64> &categoryIds)
{
  Json request = apiRequest("app.agent.search");
  request["page"] = page;
  request["page_size"] = onlinePageSize;
  if (reIndex)
    request["re_index"] = true;
  request["cid_list"] = idList(categoryIds);
  return request;
}

QCoro::Task<Json> searchBasicSitePacks()
{
  co_return co_await callApi(apiRequest("app.basic.search"));
}

QCoro::Task<Json> searchOnlineSitePacks(int page, bool reIndex, QList<qint64> categoryIds)
{
  co_return co_await callApi(onlineSitePacksRequest(page, reIndex, categoryIds));
}

QCoro::Task<Json> searchOnlineSitePackCategories()
{
  co_return co_await callApi(apiRequest("app.agent.cate.search"));
}

QCoro::Task<Json> searchLocalSitePacks()
{
  co_return co_await callApi(apiRequest("app.pack.search"));
}

QCoro::Task<Json> addLocalSitePack(QString path)
{
  Json request = apiRequest("app.pack.add");
  request["pack_path"] = toStd(path);
  co_return co_await callApi(std::move(request));
}

QCoro::Task<Json> deleteLocalSitePack(QString md5)
{
  Json request = apiRequest("app.pack.delete");
  request["md5"] = toStd(md5);
  co_return co_await callApi(std::move(request));
}

QCoro::Task<Json> searchSitePackGroups()
{
  return callApi(apiRequest("app.group.search"));
}

QCoro::Task<Json> getSitePackGroup(qint64 id)
{
  return callWithId("app.group.get", id);
}

QCoro::Task<Json> saveSitePackGroup(QString name, QStringList md5s, qint64 id)
{
  Json request = apiRequest("app.group.save");
  request["name"] = toStd(name);
  Json list = Json::array();
  for (const QString &md5 : md5s)
    list.push_back(toStd(md5));
  request["md5s"] = std::move(list);
  request["id"] = id;
  return callApi(std::move(request));
}

QCoro::Task<Json> deleteSitePackGroup(qint64 id)
{
  return callWithId("app.group.delete", id);
}

QCoro::Task<Json> searchSitePacksByGroups(QList<qint64> groupIds)
{
  Json request = apiRequest("app.group.pack.search");
  request["g_ids"] = idList(groupIds);
  return callApi(std::move(request));
}

QCoro::Task<Json> getSitePackPath(QString md5, bool isBasic, bool isAgent)
{
  Json request = apiRequest("app.pack.path.get");
  request["md5"] = toStd(md5);
  request["is_basic"] = isBasic;
  request["is_agent"] = isAgent;
  return callApi(std::move(request));
}

QCoro::Task<Json> searchAds()
{
  Json request = apiRequest("ad.search");
  request["position"] = "host_1";
  return callApi(std::move(request));
}

QCoro::Task<Json> getCdnAccount(qint64 id)
{
  return callWithId("cdn.account.get", id);
}

QCoro::Task<Json> addSite(SiteAddition site)
{
  Json request = apiRequest("web.add");
  request["gid"] = site.gid;
  request["host_id"] = site.hostId;
  request["domain"] = toStd(site.domain);
  request["app_base"] = toStd(site.appBase);
  request["app_pack"] = toStd(site.appPack);
  request["title"] = toStd(site.title);
  request["image"] = toStd(site.image);
  request["a_user"] = toStd(site.adminUser);
  request["a_pwd"] = toStd(site.adminPassword);
  request["a_email"] = toStd(site.adminEmail);
  request["ssl"] = false;
  request["ssl_auto"] = site.sslAuto;
  return callApi(std::move(request));
}

} // namespace tarvik

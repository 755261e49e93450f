/*
 * Builds each backend request map with apiRequest, fills its fields, and sends it with callApi.
 * The functions that await the answer are coroutines; the ones that return callApi's task directly
 * are plain functions handing that task on. callWithId serves the calls that send nothing but a
 * method and an `id`. onlineSitePacksRequest is split from searchOnlineSitePacks so the map can be
 * built without sending it.
 */
#include "site_packs/site_pack_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

namespace {
// Fixed rather than a parameter, so a caller pages through the online list only by `page`.
constexpr int onlinePageSize = 50;

// Shared by the group get and delete calls and the CDN account lookup. It returns callApi's task
// without awaiting it, so it is not a coroutine itself.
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
  request["cid_list"] = jsonIdList(categoryIds);
  return request;
}

QCoro::Task<Json> searchBasicSitePacks()
{
  // Awaits and returns the answer. The wrappers further down that return callApi's task directly
  // give the same result without a coroutine frame of their own.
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
  // The path goes out as text only; nothing here checks that the file exists.
  co_return co_await callApi(apiRequest("app.pack.add", "pack_path", toStd(path)));
}

QCoro::Task<Json> deleteLocalSitePack(QString md5)
{
  co_return co_await callApi(apiRequest("app.pack.delete", "md5", toStd(md5)));
}

QCoro::Task<Json> searchSitePackGroups()
{
  return callApi(apiRequest("app.group.search"));
}

QCoro::Task<Json> getSitePackGroup(qint64 id)
{
  return callWithId("app.group.get", id);
}

// The md5s go out as a JSON array in the order given, and an empty list sends an empty array.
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
  request["g_ids"] = jsonIdList(groupIds);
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
  // The position is fixed, so every call asks for the same ad slot.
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
  // `ssl` is always false here; the HTTPS choice travels only as `ssl_auto`.
  request["ssl"] = false;
  request["ssl_auto"] = site.sslAuto;
  return callApi(std::move(request));
}

QCoro::Task<Json> buildAiSite(AiSiteBuild build)
{
  // An unset option becomes a default-constructed Json rather than a text, and a set one is
  // converted with toStd.
  const auto optionalText = [](const std::optional<QString> &text) { return text ? Json(toStd(*text)) : Json(); };
  Json request = apiRequest("web.ai.build");
  // Only `gid`, `host_id`, `domain` and `title` are read from build.site; its other fields are not
  // sent.
  request["gid"] = jsonInt(jsonAt(build.site, "gid"));
  request["host_id"] = jsonInt(jsonAt(build.site, "host_id"));
  request["domain"] = toStd(jsonText(jsonAt(build.site, "domain")));
  request["title"] = toStd(jsonText(jsonAt(build.site, "title")));
  request["lang"] = toStd(build.language);
  request["style"] = optionalText(build.style);
  request["color"] = optionalText(build.color);
  request["layout"] = optionalText(build.layout);
  request["script"] = toStd(build.script);
  // Sent under the key `script_link`, not under a key of the field's own name.
  request["script_link"] = toStd(build.ringLink);
  request["account_id"] = build.accountId;
  request["rebuild"] = build.rebuild;
  return callApi(std::move(request));
}

} // namespace tarvik

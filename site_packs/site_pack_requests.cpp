#include "site_packs/site_pack_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

namespace {
constexpr int onlinePageSize = 50;

} // namespace

Json onlineSitePacksRequest(int page, bool reIndex, const QList<qint64> &categoryIds)
{
  Json request = apiRequest("app.agent.search");
  request["page"] = page;
  request["page_size"] = onlinePageSize;
  if (reIndex)
    request["re_index"] = true;
  Json ids = Json::array();
  for (qint64 id : categoryIds)
    ids.push_back(id);
  request["cid_list"] = std::move(ids);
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

} // namespace tarvik

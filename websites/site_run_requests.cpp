#include "websites/site_run_requests.h"

#include "core/base/answer_decoding.h"
#include "core/base/api_client.h"

namespace tarvik {

namespace {

Json filterId(const std::optional<qint64> &id)
{
  return id ? Json(*id) : Json();
}

// The selection keys after `tap` (and anything the caller put between): `gid`, `host_id`,
// `keywords`, then `check_all`, `check_ids`, `uncheck_ids`.
void writeSelection(Json &map, const SiteTarget &target)
{
  map["gid"] = filterId(target.filters.gid);
  map["host_id"] = filterId(target.filters.hostId);
  map["keywords"] = target.filters.keywords();
  target.selection.writeTo(map);
}

QCoro::Task<Json> sendFor(const SiteTarget &target, Json map)
{
  if (target.namesNothing())
    co_return localAnswer(-1, QStringLiteral("请勾选需要操作的网站"));
  co_return co_await callApi(std::move(map));
}

} // namespace

QCoro::Task<Json> prepareSiteSql(SiteTarget target, QString script)
{
  Json map = apiRequest("web.sql.make");
  map["tap"] = toStd(target.filters.tap);
  map["script"] = toStd(script);
  writeSelection(map, target);
  co_return co_await sendFor(target, std::move(map));
}

QCoro::Task<Json> runSiteSql(SiteTarget target, QString block, bool allSame)
{
  Json map = apiRequest("web.sql.run");
  map["tap"] = toStd(target.filters.tap);
  map["script"] = toStd(block);
  writeSelection(map, target);
  map["all_same"] = allSame;
  co_return co_await sendFor(target, std::move(map));
}

QCoro::Task<Json> makeSqlExcelTemplate(Json domainList)
{
  Json map = apiRequest("web.sql.excel.demo");
  map["domain_list"] = domainList.is_array() ? std::move(domainList) : Json::array();
  return callApi(std::move(map));
}

QCoro::Task<Json> makeSqlFromExcel(QString excelPath)
{
  Json map = apiRequest("web.sql.excel.make");
  map["excel_path"] = toStd(excelPath);
  return callApi(std::move(map));
}

QCoro::Task<Json> prepareSiteTdk(SiteTarget target)
{
  Json map = apiRequest("web.tdk.make");
  map["tap"] = toStd(target.filters.tap);
  writeSelection(map, target);
  co_return co_await sendFor(target, std::move(map));
}

QCoro::Task<Json> runSiteTdk(QStringList lines)
{
  Json map = apiRequest("web.tdk.run");
  map["tdk_list"] = jsonTextList(lines);
  return callApi(std::move(map));
}

} // namespace tarvik

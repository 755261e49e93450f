/*
 * Builds each runner request from apiRequest. The site-targeted requests add "tap" and the script,
 * then let the target write its own keys, and send through sendForSites. The Excel and TDK-run
 * requests go straight to callApi.
 */
#include "websites/site_run_requests.h"

#include "core/base/api_client.h"
#include "websites/website_requests.h"

namespace tarvik {

QCoro::Task<Json> prepareSiteSql(SiteTarget target, QString script)
{
  Json map = apiRequest("web.sql.make");
  map["tap"] = toStd(target.filters.tap);
  map["script"] = toStd(script);
  target.writeTo(map);
  co_return co_await sendForSites(target, std::move(map));
}

QCoro::Task<Json> runSiteSql(SiteTarget target, QString block, bool allSame)
{
  Json map = apiRequest("web.sql.run");
  map["tap"] = toStd(target.filters.tap);
  map["script"] = toStd(block);
  target.writeTo(map);
  // "all_same" follows the target's keys, keeping the backend's key order.
  map["all_same"] = allSame;
  co_return co_await sendForSites(target, std::move(map));
}

QCoro::Task<Json> makeSqlExcelTemplate(Json domainList)
{
  Json map = apiRequest("web.sql.excel.demo");
  // Anything other than an array is sent as an empty domain list.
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
  target.writeTo(map);
  co_return co_await sendForSites(target, std::move(map));
}

QCoro::Task<Json> runSiteTdk(QStringList lines)
{
  Json map = apiRequest("web.tdk.run");
  map["tdk_list"] = jsonTextList(lines);
  return callApi(std::move(map));
}

} // namespace tarvik

#pragma once

#include "core/base/json.h"
#include "websites/site_target.h"

#include <QCoro/QCoroTask>
#include <QStringList>

// Request wrappers of the SQL and TDK runners. Each builds its map (`method` first, then the keys
// in the backend's order), sends it and hands back the decoded answer; none looks at `code`. A
// wrapper whose target names no website answers locally (code -1) instead of sending.
namespace tarvik {

// "web.sql.make": the selection's domains, and a script skeleton for the per-website mode.
QCoro::Task<Json> prepareSiteSql(SiteTarget target, QString script);
// "web.sql.run": one block of the script.
QCoro::Task<Json> runSiteSql(SiteTarget target, QString block, bool allSame);
// "web.sql.excel.demo": an Excel template for the domains, saved by the backend (`excel_path`).
QCoro::Task<Json> makeSqlExcelTemplate(Json domainList);
// "web.sql.excel.make": a per-website script made from the workbook at `excelPath`.
QCoro::Task<Json> makeSqlFromExcel(QString excelPath);
// "web.tdk.make": the TDK lines of the selection.
QCoro::Task<Json> prepareSiteTdk(SiteTarget target);
// "web.tdk.run": at most 100 lines.
QCoro::Task<Json> runSiteTdk(QStringList lines);

} // namespace tarvik

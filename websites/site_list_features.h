#pragma once

#include "websites/site_row.h"

namespace tarvik {

// Operations of the website list whose dialogs and pages are built by other parts of this area.
// The list shows a control only for what exists: each part turns its own on where it is built
// (a page by registering its route, a dialog here), and the list's handler of that control calls
// it. Until then the control is not shown and nothing opens.
struct SiteListFeatures {
  bool importDialog = false; // 导入: the import dialog
  bool sqlRunner = false;    // 执行SQL: "/site/web_run_sql"
  bool tdkRunner = false;    // 设置TDK: "/site/web_run_tdk"
  SiteRow::Features rows;    // the detail page, 后台, 站包, 编辑
};

SiteListFeatures siteListFeatures();

} // namespace tarvik

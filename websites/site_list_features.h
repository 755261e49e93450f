#pragma once

namespace tarvik {

// Operations of the website list whose dialogs and pages are built by other parts of this area.
// The list shows a control only for what exists: each part turns its own on where it is built
// (a page by registering its route, a dialog here), and the list's handler of that control calls
// it. Until then the control is not shown and nothing opens.
struct SiteListFeatures {
  bool sqlRunner = false;    // 执行SQL: "/site/web_run_sql"
  bool tdkRunner = false;    // 设置TDK: "/site/web_run_tdk"
};

SiteListFeatures siteListFeatures();

} // namespace tarvik

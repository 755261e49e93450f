#pragma once

#include "core/base/json.h"
#include "core/base/selection_model.h"

#include <QString>
#include <optional>

namespace tarvik {

// The rules of the SEO push pages, apart from their widgets.

// One line of a task's log: fields separated by two spaces, the first shown in a column of its
// own and the rest joined again with two spaces; a line without two spaces is shown whole in the
// second column. A line that holds "[warning]" is a warning.
struct SeoLogLine {
  QString first;
  QString rest;
  bool warning = false;
};
SeoLogLine parseSeoLogLine(const QString &line);

// Whether a task's `web_filter` chooses any website (everything that matches, or ticked ids).
bool seoTaskHasSites(const Json &task);

// The refusal of a Bing configuration before it is sent (daily numbers and a running task), or
// nothing.
std::optional<QString> bingConfigRefusal(const Json &config);
// What a Bing configuration save sends: the Bing keys only (never the task's name, websites or
// state), the cookies only when new ones were typed.
Json bingSaveFields(const Json &config);
// Stored cookies as the dialog may mention them: at most their last 4 characters.
QString maskedCookies(const QString &cookies);

// The site selection map (`gid`, `keyword`, `check_all`, `check_ids`, `uncheck_ids`).
struct SiteSelectionStart {
  qint64 gid = 0;
  QString keyword;
  SelectionSnapshot ticks;
};
SiteSelectionStart readSiteSelection(const Json &map);
// The map handed back: nothing when nothing is chosen. Without 全选 the ticked ids stand for
// themselves (group 0, no keyword); with it, the group and the search that was applied.
std::optional<Json> siteSelectionResult(qint64 gid, const QString &appliedKeyword, const SelectionSnapshot &ticks);

} // namespace tarvik

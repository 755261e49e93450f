#pragma once

#include "core/base/json.h"
#include "core/base/selection_model.h"

#include <QString>
#include <optional>

namespace tarvik {

// The website list's filters as requests send them: the tab, group, server and search text that
// the list page keeps in its route map.
struct SiteFilters {
  QString tap;
  std::optional<qint64> gid;
  std::optional<qint64> hostId;
  QString keyword;

  static SiteFilters fromRouteMap(const Json &args);
  // `keywords`: the search text split on every single space (none for an empty text).
  Json keywords() const;
  // Puts `gid` and `host_id` (null when not set), then `keywords`, into a request map.
  void writeTo(Json &map) const;
};

// The websites a request acts on: a selection under the list's filters, or one row (no filters).
struct SiteTarget {
  SiteFilters filters;
  SelectionSnapshot selection;

  static SiteTarget row(qint64 id);
  static SiteTarget selected(SiteFilters filters, SelectionSnapshot selection);
  // Neither everything nor any id: such a request would read as "every website", so the
  // wrappers refuse it before sending.
  bool namesNothing() const { return !selection.checkAll() && selection.checkIds().isEmpty(); }
  // The filter keys, then the selection keys (`check_all`, `check_ids`, `uncheck_ids`).
  void writeTo(Json &map) const;
};

} // namespace tarvik

#pragma once

#include "core/base/selection_model.h"
#include "websites/site_target.h"

// A bulk selection over a filtered list with every filter and list filled, so that each key of a
// request made from it shows in the order it is sent.
inline tarvik::SiteTarget bulkTarget()
{
  tarvik::SiteFilters filters;
  filters.tap = QStringLiteral("installed");
  filters.gid = 2;
  filters.hostId = 1;
  filters.keyword = QStringLiteral("a b");
  return tarvik::SiteTarget::selected(filters, tarvik::SelectionSnapshot(true, {9}, {4}));
}

/*
 * Turns the website list's route map into typed filters and writes filters and selection into
 * request maps, filters first.
 */
#include "websites/site_target.h"

#include "core/base/shared_requests.h"

namespace tarvik {

namespace {

// A filter id as the map holds it: a number (or numeric text); absent, null or anything else is
// no filter.
std::optional<qint64> filterId(const Json &args, const char *key)
{
  const Json &value = jsonAt(args, key);
  if (value.is_number())
    return jsonNumberToInt(value);
  // Numeric text such as "42" gives 42; text that does not parse, like "abc", gives no filter.
  if (value.is_string()) {
    bool ok = false;
    const qint64 id = toQString(value.get<std::string>()).toLongLong(&ok);
    if (ok)
      return id;
  }
  return std::nullopt;
}

} // namespace

SiteFilters SiteFilters::fromRouteMap(const Json &args)
{
  SiteFilters filters;
  filters.tap = jsonText(jsonAt(args, "tap"));
  filters.gid = filterId(args, "gid");
  filters.hostId = filterId(args, "host_id");
  filters.keyword = jsonText(jsonAt(args, "keyword"));
  return filters;
}

Json SiteFilters::keywords() const
{
  return searchKeywords(keyword);
}

void SiteFilters::writeTo(Json &map) const
{
  // An unset filter is written as null rather than left out, so both keys are in every map this
  // writes.
  map["gid"] = jsonIdOrNull(gid);
  map["host_id"] = jsonIdOrNull(hostId);
  map["keywords"] = keywords();
}

SiteTarget SiteTarget::row(qint64 id)
{
  // A single row ignores the list's filters: default SiteFilters, with a selection of just this
  // id.
  return {SiteFilters{}, SelectionSnapshot::single(id)};
}

SiteTarget SiteTarget::selected(SiteFilters filters, SelectionSnapshot selection)
{
  return {std::move(filters), std::move(selection)};
}

void SiteTarget::writeTo(Json &map) const
{
  filters.writeTo(map);
  selection.writeTo(map);
}

} // namespace tarvik

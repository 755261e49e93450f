/*
 * Holds everything the website list needs apart from its widgets and decides when a page load or a
 * refresh tick may change the rows. The constructor builds a PagedList whose fetch callback turns
 * the current route map into a SiteSearch, attaches a SelectionModel with two select-all refusals,
 * and follows the tasks of rows as they arrive. Tab and search changes go through applyArgs, which
 * reloads page 1 and, when the latest load fails, puts back the filters of the rows shown. The
 * one-second refresh runs in up to two requests, and two counters (m_reloads and m_rowChanges)
 * keep it from overlapping a reload or undoing a row change made meanwhile.
 */
#include "websites/site_list_state.h"

#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/shell/paged_list.h"

#include <QPointer>

namespace tarvik {

namespace {

// A record has a running task only when its "msg" text is non-empty; an absent or empty msg counts
// as no task.
bool hasTask(const Json &record)
{
  return !jsonText(jsonAt(record, "msg")).isEmpty();
}

} // namespace

// A non-object route map is replaced by an empty object, so the contains() and operator[] calls
// below always work on an object.
SiteListState::SiteListState(Json args, Search search, QObject *parent)
    : QObject(parent), m_args(args.is_object() ? std::move(args) : Json::object()), m_search(std::move(search))
{
  if (!m_args.contains("tap"))
    m_args["tap"] = "installed";

  PagedList::Options options;
  options.listKey = "web_list";
  options.pageSize = kPageSize;
  // Reads the filters when a page is asked for; the request runs on by itself.
  m_sites =
      new PagedList(this, options, [this](qint64 page, qint64 limit) { return m_search(searchFor(page, limit)); });
  m_selection = new SelectionModel(this);
  m_sites->attachSelection(m_selection, true);
  // Select-all is refused while the list has no websites at all, and while any task is followed.
  m_selection->addSelectAllRefusal([this] { return m_sites->total() == 0; }, QStringLiteral("暂无网站，不支持全选。"));
  m_selection->addSelectAllRefusal([this] { return !m_watched.isEmpty(); }, QStringLiteral("任务执行中 不支持全选"));

  // Page 1 starts the followed tasks afresh; every row that comes in later with a task is followed.
  connect(m_sites, &PagedList::reloaded, this, [this] {
    // Each page 1 that arrives records its filters as the shown ones, which applyArgs falls back
    // to, and rebuilds the followed ids from the new rows only.
    m_shownArgs = m_args;
    m_watched.clear();
    watchRecords(m_sites->rows());
  });
  // Rows added by later pages are checked one by one; watch() ignores ids already followed.
  connect(m_sites, &RecordList::rowsInserted, this, [this](int first, int count) {
    for (int row = first; row < first + count; ++row)
      if (hasTask(m_sites->at(row)))
        watch(jsonInt(jsonAt(m_sites->at(row), "id")));
  });
}

QString SiteListState::tap() const
{
  return jsonText(jsonAt(m_args, "tap"));
}

SiteTarget SiteListState::selectedTarget() const
{
  return SiteTarget::selected(filters(), m_selection->snapshot());
}

// The order of first arrival is kept, which decides which ids refreshIds() keeps once more than
// kMaxWatched are followed.
void SiteListState::watch(qint64 id)
{
  if (!m_watched.contains(id))
    m_watched.append(id);
}

void SiteListState::watchRecords(const Json &records)
{
  for (const Json &record : records)
    if (hasTask(record))
      watch(jsonInt(jsonAt(record, "id")));
}

QList<qint64> SiteListState::refreshIds() const
{
  // With fewer than kMaxWatched ids the whole list comes back; ids beyond the first 100 are not
  // asked for.
  return m_watched.mid(0, kMaxWatched);
}

qint64 SiteListState::taskRefreshLimit() const
{
  // Examples: 45 rows loaded gives 45, 5 rows gives 20, 230 rows gives 100.
  return qBound(kPageSize, qint64(m_sites->size()), qint64(kMaxWatched));
}

void SiteListState::setGroups(const Json &groups)
{
  // A non-array answer clears the groups; with duplicate ids the later name wins, since
  // QHash::insert replaces.
  m_groups = groups.is_array() ? groups : Json::array();
  m_groupNames.clear();
  for (const Json &group : m_groups)
    m_groupNames.insert(jsonInt(jsonAt(group, "id")), jsonText(jsonAt(group, "name")));
  emit groupsChanged();
}

SiteSearch SiteListState::searchFor(qint64 page, qint64 limit) const
{
  const SiteFilters f = filters();
  SiteSearch search;
  search.page = page;
  search.limit = limit;
  search.tap = f.tap;
  search.gid = f.gid;
  search.hostId = f.hostId;
  search.searchText = f.keyword;
  search.orderBy = QStringLiteral("web.up_time desc");
  return search;
}

QCoro::Task<bool> SiteListState::reload()
{
  // m_reloads counts loads in flight so refresh() can skip its tick; the guard leaves the counter
  // alone when the object was destroyed during the await.
  ++m_reloads;
  QPointer<SiteListState> self(this);
  const bool applied = co_await m_sites->reload();
  if (self)
    --self->m_reloads;
  co_return applied;
}

QCoro::Task<bool> SiteListState::applyArgs(Json args)
{
  m_args = std::move(args);
  emit filtersChanged();
  QPointer<SiteListState> self(this);
  // Example: with generation 4, this load is number 5; if a second tab press starts load 6 before
  // load 5 fails, 6 differs from 5 and the newer filters stay.
  const quint64 generation = m_sites->generation() + 1; // the one reload() starts
  const bool applied = co_await reload();
  if (!self)
    co_return false;
  // This load was the last one asked for and failed: the rows shown keep their own filters.
  if (!applied && m_sites->generation() == generation && m_shownArgs.is_object()) {
    m_args = m_shownArgs;
    emit filtersChanged();
  }
  co_return applied;
}

QCoro::Task<bool> SiteListState::showTab(QString tap)
{
  // Only "tap" changes; keyword, group and server filters carry over to the new tab.
  Json args = m_args;
  args["tap"] = toStd(tap);
  return applyArgs(std::move(args));
}

QCoro::Task<bool> SiteListState::search(QString keyword)
{
  Json args = m_args;
  args["keyword"] = toStd(keyword);
  return applyArgs(std::move(args));
}

QCoro::Task<void> SiteListState::refresh()
{
  // A page 1 under way brings the rows anew; a tick now would mix the old rows with the new filters.
  if (isReloading())
    co_return;
  QPointer<SiteListState> self(this);
  // The generation and row-change count are taken as the request leaves and compared after each
  // await.
  const Search search = m_search;
  const quint64 generation = m_sites->generation();
  const quint64 rowChanges = m_rowChanges;
  const bool taskTab = tap() == u"task";
  const Json first = co_await search(searchFor(1, taskTab ? taskRefreshLimit() : kPageSize));
  // A different m_rowChanges means replaceRecord or removeRecord ran while this answer was on its
  // way.
  if (!self || !isSuccess(first) || self->m_rowChanges != rowChanges)
    co_return;
  PagedList *sites = self->m_sites;
  const Json &records = jsonAt(first, "web_list");
  if (taskTab) {
    // The total is only updated when the list took the rows.
    if (sites->replaceRows(records, generation))
      sites->setTotal(jsonInt(jsonAt(first, "total")));
    co_return;
  }
  // New websites come on top; listed ones keep their record until the second step brings it.
  if (!sites->mergeRefresh(records, {RecordList::NewRecords::OnTop, false}, generation))
    co_return;
  sites->setTotal(jsonInt(jsonAt(first, "total")));
  self->watchRecords(records);
  // The second request is sent only when some task is followed.
  if (self->m_watched.isEmpty())
    co_return;

  SiteSearch followed;
  // Asks for the followed ids alone, up to kMaxWatched, the same cap refreshIds() applies.
  followed.page = 1;
  followed.limit = kMaxWatched;
  followed.ids = self->refreshIds();
  const Json second = co_await search(followed);
  if (!self || !isSuccess(second) || self->m_rowChanges != rowChanges)
    co_return;
  self->m_sites->mergeRefresh(jsonAt(second, "web_list"), {RecordList::NewRecords::Ignore, true}, generation);
}

void SiteListState::replaceRecord(const Json &record)
{
  // The count goes up before the change, so any tick already in flight drops its answer.
  ++m_rowChanges;
  m_sites->replace(record);
}

void SiteListState::removeRecord(qint64 id, bool lowerTotal)
{
  ++m_rowChanges;
  // An id not in the list changes nothing, so the total is never lowered for it.
  if (!m_sites->remove(Json(id)))
    return;
  if (lowerTotal)
    m_sites->setTotal(m_sites->total() - 1);
}

} // namespace tarvik

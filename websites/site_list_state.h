#pragma once

#include "core/base/json.h"
#include "core/base/shared_requests.h"
#include "websites/site_target.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

namespace tarvik {

class PagedList;
class SelectionModel;

// What the website list keeps apart from its widgets: the route map that holds its filters, the
// rows (pages of 20 loaded as the list scrolls), the selection, the ids of websites whose tasks it
// follows, the groups, and the one-second refresh. Widget-free, so its rules test on their own.
//
// A tab change or search supersedes any page load in flight (the rows never mix two filters); when
// its load fails the filters go back to those of the rows shown, so the page and the bulk
// operations always agree with what is listed.
class SiteListState : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kPageSize = 20;
  static constexpr int kMaxWatched = 100;

  using Search = std::function<QCoro::Task<Json>(SiteSearch)>;

  // `args` is the route map ("tap" written as "installed" when absent); `search` sends "web.search"
  // (the wrapper, or a stand-in of it in tests).
  explicit SiteListState(Json args, Search search = searchSites, QObject *parent = nullptr);

  const Json &args() const { return m_args; }
  QString tap() const;
  SiteFilters filters() const { return SiteFilters::fromRouteMap(m_args); }
  PagedList *sites() const { return m_sites; }
  SelectionModel *selection() const { return m_selection; }
  SiteTarget selectedTarget() const;

  // The websites whose work the refresh follows (each id once, in the order they came).
  const QList<qint64> &watchedIds() const { return m_watched; }
  void watch(qint64 id);
  // The ids the refresh's second step asks for: the first kMaxWatched watched ones.
  QList<qint64> refreshIds() const;
  // How many rows the task tab's refresh asks for: as many as are loaded, within 20 to 100, so
  // rows of later pages do not drop out and come back every second.
  qint64 taskRefreshLimit() const;

  const Json &groups() const { return m_groups; }
  QString groupName(qint64 gid) const { return m_groupNames.value(gid); }
  void setGroups(const Json &groups);

  // Page 1 with the filters as they are (start).
  QCoro::Task<bool> reload();
  // A tab button or the search button: the filters change and page 1 loads under them.
  QCoro::Task<bool> showTab(QString tap);
  QCoro::Task<bool> search(QString keyword);
  bool isReloading() const { return m_reloads > 0; }
  // The refresh tick (the page's PageRefresher runs it every second).
  QCoro::Task<void> refresh();

  // The page after a row action: the record in its place, or gone. A refresh tick already under
  // way is dropped, since its answer predates the change.
  void replaceRecord(const Json &record);
  void removeRecord(qint64 id, bool lowerTotal);

signals:
  // The filters in force changed (a tab, a search, or a failed load that put them back).
  void filtersChanged();
  void groupsChanged();

private:
  SiteSearch searchFor(qint64 page, qint64 limit) const;
  QCoro::Task<bool> applyArgs(Json args);
  void watchRecords(const Json &records);

  Json m_args;
  Json m_shownArgs; // the filters of the rows shown (null until a load succeeded)
  Search m_search;
  PagedList *m_sites;
  SelectionModel *m_selection;
  QList<qint64> m_watched;
  Json m_groups = Json::array();
  QHash<qint64, QString> m_groupNames;
  int m_reloads = 0;
  // Bumped by every row change the page makes from an answer of its own: a tick sent before
  // such a change would put the older record back, so its answer is dropped.
  quint64 m_rowChanges = 0;
};

} // namespace tarvik

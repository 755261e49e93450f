#pragma once

#include "core/base/json.h"
#include "core/shell/selection_list_page.h"
#include "websites/site_row.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

namespace tarvik {

class PageRefresher;
class SegmentedChoice;
class SiteListState;

// The website list ("/site/web"): three tabs (installed, messages, tasks) under the group, server
// and search filters of its route map, pages of 20 rows loaded as the list scrolls, a refresh
// every second, the selection and the bulk operations of the bottom bar, and each row's actions.
class SiteListPage : public SelectionListPage {
  Q_OBJECT
public:
  explicit SiteListPage(Json args, QWidget *parent = nullptr);

  SiteListState *state() const { return m_state; }
  SiteRow *rowFor(qint64 id) const;

  // Top and tab actions, as the buttons run them.
  QCoro::Task<void> pressTab(QString tap);
  QCoro::Task<void> pressSearch();
  void startBuilding();

  // Bottom-bar operations on the selection (site_list_bulk.cpp).
  QCoro::Task<void> deleteSelection();
  QCoro::Task<void> groupSelection();
  QCoro::Task<void> insertAdCodeIntoSelection();
  QCoro::Task<void> insertLinkGroupIntoSelection();
  QCoro::Task<void> applySslToSelection();
  QCoro::Task<void> clearTipsOfSelection();
  QCoro::Task<void> stopAllTasks();
  void openRunner(const QString &route);

  // Row operations (site_row_actions.cpp).
  void runRowAction(qint64 id, SiteRow::Action action);
  QCoro::Task<void> changeRowGroup(qint64 id);
  QCoro::Task<void> clearRowTip(qint64 id);
  QCoro::Task<void> stopRowTask(qint64 id);
  QCoro::Task<void> changeRowSsl(qint64 id);
  QCoro::Task<void> checkRowPanel(qint64 id);
  QCoro::Task<void> openRowPanel(qint64 id);
  QCoro::Task<void> editRow(qint64 id);
  QCoro::Task<void> editRowAdminAccount(qint64 id);
  QCoro::Task<void> exportRow(qint64 id);

protected:
  void firstShown() override;

private:
  QList<QWidget *> buildActions();
  QWidget *buildTabs();
  void buildBottomBar();
  SiteRow *makeRow(const Json &record, QWidget *parent);
  void updateRow(SiteRow *row, const Json &record);
  void updateTicks();
  void showFilters();
  QCoro::Task<void> start();
  QCoro::Task<void> loadGroups();
  // The bulk operations' common start: the selection, or its notice when nothing is ticked.
  bool hasSelection(const QString &notice) const;
  // After a bulk operation: the whole page stack becomes the list with `args`.
  void reopenList(Json args);
  Json record(qint64 id) const;
  // A row's record changed here (its fields set), and its task followed when `watch`.
  void changeRecord(qint64 id, const Json &fields, bool watch);
  QCoro::Task<std::optional<Json>> pickGroup();

  SiteListState *m_state;
  PageRefresher *m_refresher;
  SegmentedChoice *m_tabs = nullptr;
  QWidget *m_clearTips = nullptr;
};

} // namespace tarvik

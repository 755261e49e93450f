#pragma once

#include "core/base/json.h"
#include "core/shell/selection_list_page.h"
#include "media/publish_task_row.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

namespace tarvik {

class PageRefresher;
class SegmentedChoice;

// The article publish tasks ("/article/publish"): the tabs 待发布 and 已发布 of every job, or of
// the one job named by the route's `gid`, pages of 20 loaded as the list scrolls, each task's
// progress polled every 2 seconds, the selection with its bulk deletions, and retrying failed
// tasks one by one or all at once.
class ArticlePublishTaskPage : public SelectionListPage {
  Q_OBJECT
public:
  explicit ArticlePublishTaskPage(Json args, QWidget *parent = nullptr);

  // The statuses a tab lists: 待发布 the waiting and failed tasks, 已发布 the published ones.
  static QList<qint64> statusesOf(int tab);

  QCoro::Task<void> pressTab(int tab);
  QCoro::Task<void> pressSearch();
  QCoro::Task<void> deleteSelection(bool draft);
  QCoro::Task<void> retryAll();
  QCoro::Task<void> runRowAction(qint64 id, PublishTaskRow::Action action);

  // Tests.
  PageRefresher *refresher() const { return m_refresher; }
  PublishTaskRow *rowFor(qint64 id) const;

protected:
  void firstShown() override;

private:
  QWidget *buildTabs();
  void buildBottomBar();
  QWidget *makeRow(const Json &record, QWidget *parent);
  void updateRow(QWidget *card, const Json &record);
  void updateTicks();
  void showTab();
  void applyProgress(const Json &answer);
  QCoro::Task<void> start();
  QCoro::Task<void> reloadFromStart();
  QCoro::Task<void> pollProgress();

  qint64 m_gid;
  int m_tab = 0;
  QString m_appliedSearch; // what the rows shown were loaded with
  Json m_progress = Json::object();
  PageRefresher *m_refresher;
  SegmentedChoice *m_tabs = nullptr;
  QWidget *m_retryAll = nullptr;
  QPushButton *m_deleteButton = nullptr;
};

} // namespace tarvik

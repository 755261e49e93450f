#pragma once

#include "articles/article_requests.h"
#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

namespace tarvik {

class PagedList;
class RecordList;
class SelectionModel;
class SelectionSnapshot;

// Whether an article has work in progress: being written (status 0) or carrying a message.
bool isArticleRunning(const Json &article);

// Orders the rows of one loaded page: the running rows not yet followed first, each then
// followed, then the others, each group in answer order.
Json runningFirst(const Json &rows, QList<qint64> &running);

// Where each row being written stood when it came: a smaller rank stood higher.
using WritingOrder = QHash<qint64, qint64>;

// Folds the answer of a refresh of followed articles into the rows, for each returned article R
// and the listed row O with its id:
//  - O was being written and R no longer is: R takes O's place and moves just below the rows
//    still followed of the run it stands in (the followed rows and, just below them, the ranked
//    rows whose writing ended earlier); the ended rows of a run stand in the order of their
//    ranks, so rows written together end in the order written; R is followed no more;
//  - O is a finished row (status above 0, no message): it is followed no more and stays as it is;
//  - otherwise (a task just queued, writing still going on, a task with its message): R takes
//    O's place and stays followed.
// Returns how many rows changed.
int applyFollowedRefresh(RecordList &rows, QList<qint64> &running, const Json &records, const WritingOrder &order = {});

// What the article list keeps apart from its widgets: the route map with its filters, the tab,
// the rows of the 草稿/已发布 tabs (pages of 20) and of the 任务 tab (one list), the search applied
// to the rows shown, the selection and the followed ids. Widget-free, so its rules test alone.
//
// A tab change or search supersedes any page load in flight (an older answer is dropped); when
// its load fails the tab and search go back to those of the rows shown, so the bulk requests
// always send the filters that produced the rows on screen.
class ArticleListState : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kPageSize = 20;
  static constexpr int kMaxFollowed = 100;
  enum Tab { Drafts = 0, Published = 1, Tasks = 2 };

  explicit ArticleListState(Json args, QObject *parent = nullptr);

  const Json &args() const { return m_args; }
  qint64 cateId() const;
  qint64 keywordId() const;
  int tab() const { return m_tab; }
  // The rows shown: the task list on the 任务 tab, the paged list otherwise.
  PagedList *rows() const { return m_tab == Tasks ? m_tasks : m_articles; }
  PagedList *articles() const { return m_articles; }
  PagedList *tasks() const { return m_tasks; }
  SelectionModel *selection() const { return m_selection; }
  const QList<qint64> &followedIds() const { return m_running; }

  // The text in the search box (not applied until a load of page 1) and the one of the rows shown.
  void setSearchText(const QString &text) { m_typed = text; }
  QString appliedSearch() const { return m_applied; }
  // The selection with the filters of the rows shown, as the bulk requests send them.
  ArticleScope scope() const;

  // Page 1 of `tab` under the typed search text. True when its answer was applied.
  QCoro::Task<bool> showTab(int tab);
  // One refresh tick (the page runs it every 2 seconds).
  QCoro::Task<void> refresh();
  // A tick's answer on the 草稿/已发布 tabs folded into the rows.
  void applyFollowed(const Json &records);

  // Rows the page changed from an answer of its own; a tick sent before is dropped.
  void replaceRow(const Json &record);
  void removeRow(qint64 id);
  void insertRow(int index, const Json &record);
  // A row of the list shown that the backend has (or no longer has) under the tab's filters: in
  // on top or out, the total following.
  void addRowOnTop(const Json &record);
  void dropRow(qint64 id);
  // What the article editor handed back as it closed: the record it saved last, or
  // {"is_delete": true}; `editedId` is the listed row it was opened on (0 when it was opened
  // elsewhere, as 人工撰写 of the AI write dialog opens it for a new article). A draft saved from
  // the 已发布 tab takes the page to the 草稿 tab. Otherwise the articles concerned (the row opened
  // and the one saved, which differ after 另存为新文章) are asked for under the tab's filters, and
  // each comes in on top, takes its row's place or leaves, the total following, so that the rows
  // and the count stay what the backend holds. When that request fails, the row opened takes the
  // saved record, a new one comes in on top and a deleted one leaves, the total following.
  QCoro::Task<void> followEditor(Json result, qint64 editedId);
  // The articles the AI write dialog queued, in the order written: each on top (the last one
  // first) and followed, the total grown by as many; not on the 已发布 tab, which they are not on.
  void addWritten(const Json &queued);
  // After a bulk request on `chosen` (the selection it was sent with), then the selection is
  // cleared. markQueued: the chosen loaded rows show `msg` (status -1) and are followed.
  void markQueued(const SelectionSnapshot &chosen, const QString &msg);
  // The chosen loaded rows that an operation's success takes out of the list: exported rows (those
  // with a title: the others are not exported) and published rows leave the 草稿 tab only, deleted
  // and stopped rows leave any tab. The total drops by as many; the selection is cleared.
  // Returns how many left.
  enum class Removal { Export, Publish, Delete, StopTasks };
  int removeAfter(Removal operation, const SelectionSnapshot &chosen);
  // The ids a code insertion refreshes: the ticked ones, or the loaded ones not unticked.
  QList<qint64> selectedLoadedIds(const SelectionSnapshot &chosen) const;

  // The "article.search" of a page of the tab shown.
  ArticleSearch searchFor(qint64 page, qint64 limit) const;

signals:
  // The tab or the applied search changed.
  void filtersChanged();

private:
  Json m_args;
  int m_tab = Drafts;
  int m_shownTab = -1;
  QString m_typed;
  QString m_applied;
  QString m_shownSearch;
  // Opened on the 任务 tab: the first load lists by status instead of the task search.
  bool m_tasksBySearch = false;
  PagedList *m_articles;
  PagedList *m_tasks;
  SelectionModel *m_selection;
  QList<qint64> m_running;
  WritingOrder m_writingOrder;
  qint64 m_topRank = 0;
  qint64 m_bottomRank = 0;
  quint64 m_rowChanges = 0;
};

} // namespace tarvik

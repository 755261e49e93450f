#pragma once

#include "articles/article_requests.h"
#include "core/base/json.h"
#include "core/controls/action_gate.h"
#include "core/shell/selection_list_page.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

namespace tarvik {

class ArticleListState;
class ArticleRow;
class PageRefresher;
class SegmentedChoice;

// The article list ("/article"): the library, one category or one keyword library in three tabs
// (草稿, 已发布, 任务), pages of 20 loaded as the list scrolls, the search, the selection with the
// bulk operations of the bottom bar, the import and AI writing dialogs, the editor round trip,
// and a refresh every 2 seconds of the articles with work in progress.
class ArticleListPage : public SelectionListPage {
  Q_OBJECT
public:
  explicit ArticleListPage(Json args, QWidget *parent = nullptr);

  // A bulk operation's dialog: its options, or nothing when it was closed.
  using OptionsDialog = std::function<QCoro::Task<std::optional<Json>>()>;

  ArticleListState *state() const { return m_state; }
  PageRefresher *refresher() const { return m_refresher; }
  ArticleRow *rowFor(qint64 id) const;
  QString footerText() const;

  // The top actions and tabs, as their buttons run them.
  QCoro::Task<void> pressTab(int tab);
  QCoro::Task<void> pressSearch();
  QCoro::Task<void> importArticles();
  QCoro::Task<void> writeArticles();
  // Opens the editor on the row; what it saved or deleted comes back through pageAboveClosed.
  QCoro::Task<void> openRow(qint64 id);

  // The bottom bar (article_list_bulk.cpp).
  QCoro::Task<void> insertCode();
  QCoro::Task<void> addImageTask();
  QCoro::Task<void> addRewriteTask();
  QCoro::Task<void> setCategory();
  QCoro::Task<void> exportSelection();
  QCoro::Task<void> publishSelection();
  QCoro::Task<void> deleteSelection();
  QCoro::Task<void> stopTasks();

protected:
  void firstShown() override;
  void countUpdated() override;
  // The article editor closed over the list, opened from a row or by the AI write dialog.
  void pageAboveClosed(const QString &route, const Json &result) override;

private:
  QList<QWidget *> buildActions();
  QWidget *buildTabs();
  void buildBottomBar();
  ArticleRow *makeRow(const Json &record, QWidget *parent);
  bool tickRow(qint64 id, bool ticked, bool fromBox);
  void updateTicks();
  void showFilters();
  QCoro::Task<void> start();
  // What every bulk operation starts with: one operation at a time, a selection (else the notice
  // "请选择文章"), the options of its dialog (nothing when it was closed), and then the selection
  // and filters it acts on. The ticket is held until the operation ends.
  struct BulkStart {
    ActionGate::Ticket ticket;
    Json options;
    ArticleScope scope;
  };
  static QCoro::Task<std::optional<BulkStart>> beginBulk(QPointer<ArticleListPage> self, OptionsDialog dialog);
  QCoro::Task<void> addTask(QString name, QString queuedText);
  void resumeRefresh();

  ArticleListState *m_state;
  PageRefresher *m_refresher;
  SegmentedChoice *m_tabs = nullptr;
  QString m_footer;
  // One bulk operation at a time, from its dialog to its answer.
  ActionGate m_bulk;
  // A tick with a row's own box paused the refresh; it resumes once nothing is ticked.
  bool m_pausedByTick = false;
  // The row whose editor is open (0: none, or the editor was opened elsewhere).
  qint64 m_editedId = 0;
};

} // namespace tarvik

/*
 * Lists article publish tasks in pages, each fetched with the job id, the applied search, the page
 * number and the statuses of the tab shown. Progress comes separately from the publish log. Its
 * cron_msg object is kept in m_progress and merged into each row by publishStatusLine whenever the
 * row is drawn. A PageRefresher polls the log every two seconds once the first load is in. Tab,
 * search and retry-all reload the list, while deletions and single retries edit the loaded rows
 * and total in place, so no refetch follows them.
 */
#include "media/article_publish_task_page.h"

#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/search_field.h"
#include "core/controls/segmented_choice.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/page_refresher.h"
#include "media/publish_task_requests.h"

#include <QPushButton>

namespace tarvik {

namespace {

// The gap between progress polls, used by the refresher once start() has run.
constexpr auto kPollInterval = std::chrono::seconds(2);

// One full-width row per task, at most 800 wide, at PublishTaskRow's fixed height with 10 between
// rows.
CardGridView::Geometry rowGeometry()
{
  return {.maxCardWidth = 800,
          .aspect = 0,
          .cardHeight = PublishTaskRow::kHeight,
          .spacing = 10,
          .margins = QMargins(0, 0, 10, 10)};
}

} // namespace

QList<qint64> ArticlePublishTaskPage::statusesOf(int tab)
{
  // Tab 0 yields {-1, 0} and every other tab yields {1}; statusesOf(1) gives {1}.
  return tab == 0 ? QList<qint64>{-1, 0} : QList<qint64>{1};
}

// The loader lambda reads m_gid, m_appliedSearch and m_tab at each call, so changing them before a
// reload changes every page fetched after it. A negative or missing gid becomes 0.
ArticlePublishTaskPage::ArticlePublishTaskPage(Json args, QWidget *parent)
    : SelectionListPage(
          {.listKey = "publish_list", .pageSize = kPublishTaskPageSize, .idKey = "id"},
          [this](qint64 page, qint64) {
            return searchArticlePublishTasks(m_gid, m_appliedSearch, page, statusesOf(m_tab));
          },
          rowGeometry(), parent),
      m_gid(std::max<qint64>(0, jsonInt(jsonAt(args, "gid"))))
{
  const QString title = jsonText(jsonAt(args, "title"));
  frame()->setTitle(title.isEmpty() ? QStringLiteral("发布任务") : title);
  frame()->setHideBackButton(jsonBool(jsonAt(args, "hide_back_button")));
  // The field's text does nothing until pressSearch copies it into m_appliedSearch.
  frame()->setActions({makeSearchField(QStringLiteral("输入关键词、域名..."), [this] { pressSearch(); })});

  setSelection(new SelectionModel(this), QStringLiteral("暂无发布任务，不支持全选。"));
  list()->attachSelection(selection(), true);
  grid()->setEmptyPlaceholder(QStringLiteral("暂无发布任务"));
  // Making and updating rows both go through updateRow, so the progress merge runs when a row
  // first appears and whenever its record changes.
  grid()->setCardFactory([this](const Json &record, QWidget *parent) { return makeRow(record, parent); });
  grid()->setCardUpdater([this](QWidget *card, const Json &record) { updateRow(card, record); });

  // With 20 rows loaded out of a total of 57, the counter reads 共发现 20/57 个任务.
  setTabsAndCount(
      buildTabs(),
      [](const RecordList &rows) { return QStringLiteral("共发现 %1/%2 个任务").arg(rows.size()).arg(rows.total()); },
      Colors::black54);
  buildBottomBar();

  // The callback holds only a guarded pointer; once the page is destroyed, it hands back a task
  // that finishes at once instead of touching the page.
  m_refresher = new PageRefresher(this, kPollInterval, [self = QPointer<ArticlePublishTaskPage>(this)] {
    return self ? self->pollProgress() : []() -> QCoro::Task<void> { co_return; }();
  });
  // Tick changes are pushed to rows already on screen; a new row reads its tick in updateRow.
  connect(selection(), &SelectionModel::changed, this, &ArticlePublishTaskPage::updateTicks);
  // This must come after buildTabs and buildBottomBar, which set m_tabs, m_deleteButton and
  // m_retryAll, the widgets it uses.
  showTab();
}

QWidget *ArticlePublishTaskPage::buildTabs()
{
  m_tabs = new SegmentedChoice({QStringLiteral("待发布"), QStringLiteral("已发布")}, m_tab);
  connect(m_tabs, &SegmentedChoice::picked, this, [this](int tab) { pressTab(tab); });
  return m_tabs;
}

void ArticlePublishTaskPage::buildBottomBar()
{
  SelectionListPage::buildBottomBar({.boldSelectAll = true});
  // Both bulk buttons share deleteSelection, told apart only by the draft flag.
  addBarAction(Bar::Selection, QStringLiteral("放回草稿"), {}, [this] { deleteSelection(true); });
  // The delete button is kept so that showTab can relabel it per tab, and retry-all is kept so
  // that it can be hidden on 已发布.
  m_deleteButton = addBarAction(Bar::Selection, QStringLiteral("删除任务"), {}, [this] { deleteSelection(false); });
  m_retryAll = addBarAction(Bar::Selection, QStringLiteral("全部重试"), QStringLiteral("一键重试所有失败任务"),
                            [this] { retryAll(); });
}

QWidget *ArticlePublishTaskPage::makeRow(const Json &record, QWidget *parent)
{
  auto *row = new PublishTaskRow(parent);
  // A row's tick goes into the selection, and the selection's changed signal then redraws every
  // row's tick through updateTicks.
  connect(row, &PublishTaskRow::tickToggled, this,
          [this](qint64 id, bool ticked) { selection()->setTicked(id, ticked); });
  connect(row, &PublishTaskRow::actionRequested, this,
          [this](qint64 id, PublishTaskRow::Action action) { runRowAction(id, action); });
  updateRow(row, record);
  return row;
}

void ArticlePublishTaskPage::updateRow(QWidget *card, const Json &record)
{
  // The status line writes the progress into the row, where it stays until a retry clears it.
  Json row = record;
  // publishStatusLine works on the copy and may write this row's progress from m_progress into it;
  // comparing the copy with the record shows whether it did.
  const PublishStatusLine line = publishStatusLine(row, m_progress, QDateTime::currentDateTime());
  if (row != record)
    list()->replace(row); // comes back here through the updater with the row as written
  // The tick comes from the selection, not from the record, so ticking never changes the list's
  // data.
  static_cast<PublishTaskRow *>(card)->show(row, line, selection()->isTicked(jsonInt(jsonAt(row, "id"))));
}

void ArticlePublishTaskPage::updateTicks()
{
  // Only rows that currently have a card are touched.
  grid()->forEachCard([this](QWidget *card, const Json &) {
    auto *row = static_cast<PublishTaskRow *>(card);
    row->setTicked(selection()->isTicked(row->taskId()));
  });
}

void ArticlePublishTaskPage::showTab()
{
  m_tabs->setSelected(m_tab);
  // The object name doubles as the label: 删除任务 on 待发布, 删除日志 on 已发布.
  m_deleteButton->setObjectName(m_tab == 0 ? QStringLiteral("删除任务") : QStringLiteral("删除日志"));
  m_deleteButton->setText(m_deleteButton->objectName());
  m_retryAll->setVisible(m_tab == 0);
}

void ArticlePublishTaskPage::firstShown()
{
  // The task is not awaited here; it goes on by itself.
  start(); // the list and the progress together, under one spinner
}

QCoro::Task<void> ArticlePublishTaskPage::start()
{
  QPointer<ArticlePublishTaskPage> self(this);
  BusyScope busy;
  // A QCoro task starts running when it is created, so the reload and the log request are both in
  // flight before either is awaited.
  QCoro::Task<bool> rows = list()->reload();
  QCoro::Task<Json> log = getArticlePublishLog();
  co_await rows;
  const Json answer = co_await log;
  // The page can be destroyed while either request is pending.
  if (!self)
    co_return;
  self->applyProgress(answer);
  // Polling begins only here, after the first log has been applied.
  self->m_refresher->start();
}

void ArticlePublishTaskPage::applyProgress(const Json &answer)
{
  // A failed answer leaves m_progress and the rows as they were.
  if (!isSuccess(answer))
    return;
  const Json &progress = jsonAt(answer, "cron_msg");
  // A non-object cron_msg becomes an empty object, so lookups and erases on m_progress always act
  // on an object.
  m_progress = progress.is_object() ? progress : Json::object();
  // Rows without a card pick up m_progress later, in updateRow, when their card is made.
  for (int i = 0; i < list()->size(); ++i) {
    if (QWidget *card = grid()->cardFor(jsonAt(list()->at(i), "id")))
      updateRow(card, list()->at(i));
  }
}

QCoro::Task<void> ArticlePublishTaskPage::pollProgress()
{
  QPointer<ArticlePublishTaskPage> self(this);
  const Json answer = co_await getArticlePublishLog();
  if (!self)
    co_return;
  // A failing poll says so once; the rows keep their last progress.
  if (self->m_refresher->takeAnswer(answer))
    self->applyProgress(answer);
}

QCoro::Task<void> ArticlePublishTaskPage::reloadFromStart()
{
  co_await list()->reload();
}

QCoro::Task<void> ArticlePublishTaskPage::pressTab(int tab)
{
  // The tab is set before the reload because the loader reads m_tab.
  m_tab = tab;
  showTab();
  co_await reloadFromStart();
}

QCoro::Task<void> ArticlePublishTaskPage::pressSearch()
{
  // Only here does the typed text become the filter that later pages and deletions use.
  m_appliedSearch = typedSearch();
  co_await reloadFromStart();
}

QCoro::Task<void> ArticlePublishTaskPage::deleteSelection(bool draft)
{
  QPointer<ArticlePublishTaskPage> self(this);
  // With nothing ticked, a toast is shown instead of a dialog.
  if (selection()->isEmpty()) {
    showNoticeToast(QStringLiteral("请选择任务"));
    co_return;
  }
  ConfirmAlertOptions options;
  if (draft) {
    options.title = QStringLiteral("放回草稿");
    options.description = QStringLiteral("删除发布任务并将文章放回草稿");
  } else {
    options.title = m_tab == 0 ? QStringLiteral("删除任务") : QStringLiteral("删除日志");
    options.description = QStringLiteral("此操作无法撤销，是否确认删除选中%1？")
                              .arg(m_tab == 0 ? QStringLiteral("任务") : QStringLiteral("日志"));
  }
  // What the operator confirmed: the ticks and the filters of the rows shown at that moment.
  const SelectionSnapshot chosen = selection()->snapshot();
  const QList<qint64> statuses = statusesOf(m_tab);
  const QString search = m_appliedSearch;
  const bool confirmed = co_await Alerts::askConfirm(options);
  if (!confirmed || !self)
    co_return;
  const std::optional<Json> done =
      co_await runAction(deleteArticlePublishTasks(chosen, statuses, self->m_gid, search, draft));
  if (!done || !self)
    co_return;
  // Ids are collected first and removed afterwards, so the rows being walked are not changed
  // during the walk; each row is checked against the snapshot taken before the confirmation.
  QList<qint64> gone;
  for (const Json &row : self->list()->rows())
    if (chosen.selects(jsonInt(jsonAt(row, "id"))))
      gone << jsonInt(jsonAt(row, "id"));
  for (qint64 id : gone)
    self->list()->remove(Json(id));
  // The total drops by the rows removed here and never goes below 0; for example, 57 with 3
  // removed becomes 54.
  self->list()->setTotal(std::max<qint64>(0, self->list()->total() - gone.size()));
  self->selection()->clear();
}

QCoro::Task<void> ArticlePublishTaskPage::retryAll()
{
  QPointer<ArticlePublishTaskPage> self(this);
  const std::optional<Json> done = co_await runAction(retryArticlePublish(0));
  if (!done || !self)
    co_return;
  // After a successful retry, all stored progress is dropped and the list reloads from the start.
  self->m_progress = Json::object();
  co_await self->reloadFromStart();
}

QCoro::Task<void> ArticlePublishTaskPage::runRowAction(qint64 id, PublishTaskRow::Action action)
{
  QPointer<ArticlePublishTaskPage> self(this);
  // A row no longer in the list, for example after a reload, ends the action silently.
  const Json row = list()->recordFor(Json(id));
  if (!row.is_object())
    co_return;
  switch (action) {
  case PublishTaskRow::Action::OpenJob:
    // Opens this same page again, narrowed to the row's job and titled with the row's title.
    Navigator::instance()->push(QStringLiteral("/article/publish"),
                                Json{{"gid", jsonInt(jsonAt(row, "gid"))}, {"title", jsonAt(row, "title")}});
    co_return;
  case PublishTaskRow::Action::OpenArticle:
    Navigator::instance()->push(QStringLiteral("/article/edit"),
                                Json{{"article_id", jsonInt(jsonAt(row, "article_id"))}});
    co_return;
  case PublishTaskRow::Action::CopyError:
    copyToClipboard(jsonText(jsonAt(row, "msg")), QStringLiteral("已复制到粘贴板"));
    co_return;
  case PublishTaskRow::Action::Retry: {
    const std::optional<Json> done = co_await runAction(retryArticlePublish(id));
    if (!done || !self)
      co_return;
    // The row's entry in m_progress is found through publishStatusKey and erased.
    self->m_progress.erase(publishStatusKey(row).toStdString());
    // The record is read again because it may have changed during the request. Setting status 0
    // and an empty msg, then replacing it, redraws the row through updateRow.
    Json retried = self->list()->recordFor(Json(id));
    if (retried.is_object()) {
      retried["status"] = 0;
      retried["msg"] = "";
      self->list()->replace(retried);
    }
    co_return;
  }
  case PublishTaskRow::Action::Draft:
  case PublishTaskRow::Action::Delete: {
    const bool draft = action == PublishTaskRow::Action::Draft;
    // A single task goes without asking only where undoing it is cheap: the draft road puts the
    // article back and keeps it, so both ask first, as the bulk actions do.
    ConfirmAlertOptions options;
    options.title = draft ? QStringLiteral("放回草稿") : QStringLiteral("删除任务");
    options.description =
        draft ? QStringLiteral("删除发布任务并将文章放回草稿") : QStringLiteral("此操作无法撤销，是否确认删除该任务？");
    // The statuses are taken before the confirmation is awaited, so a tab change in between does
    // not change the request. The request names only this id, with job 0 and no search.
    const QList<qint64> statuses = statusesOf(m_tab);
    const bool confirmed = co_await Alerts::askConfirm(options);
    if (!confirmed || !self)
      co_return;
    const std::optional<Json> done =
        co_await runAction(deleteArticlePublishTasks(SelectionSnapshot::single(id), statuses, 0, QString(), draft),
                           draft ? QString() : QStringLiteral("删除任务"));
    if (!done || !self)
      co_return;
    // The total is lowered only when the row was still loaded.
    if (self->list()->remove(Json(id)))
      self->list()->setTotal(std::max<qint64>(0, self->list()->total() - 1));
    co_return;
  }
  }
}

PublishTaskRow *ArticlePublishTaskPage::rowFor(qint64 id) const
{
  // A task without a card yields a null pointer.
  return static_cast<PublishTaskRow *>(grid()->cardFor(Json(id)));
}

} // namespace tarvik

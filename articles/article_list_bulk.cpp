// The article list's bottom-bar operations. Each asks for its options, takes the selection and
// the filters of the rows shown once the operator has confirmed, sends one request under the
// spinner (so nothing is sent twice) and then updates the loaded rows.

#include "articles/article_list_dialogs.h"
#include "articles/article_list_page.h"
#include "articles/article_list_state.h"
#include "articles/article_requests.h"
#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_refresher.h"
#include "core/shell/paged_list.h"

namespace tarvik {

namespace {

// A confirmation in place of an options dialog: {} when confirmed.
ArticleListPage::OptionsDialog confirmation(const char *title, const char *description, const char *confirm)
{
  // The options are built once, and the lambda captures them by value, so the opener stays usable
  // after this function has returned.
  ConfirmAlertOptions options;
  options.title = QString::fromUtf8(title);
  options.description = QString::fromUtf8(description);
  options.confirmText = QString::fromUtf8(confirm);
  return [options]() -> QCoro::Task<std::optional<Json>> {
    // Copied into a local before the co_await: a lambda's captures live in the closure object, not
    // in the coroutine frame, so the frame keeps its own copy while the alert is open.
    const ConfirmAlertOptions question = options;
    const bool confirmed = co_await Alerts::askConfirm(question);
    // An empty object stands for "confirmed", so beginBulk treats it like any options dialog's
    // answer; a cancelled alert gives nullopt.
    co_return confirmed ? std::optional<Json>(Json::object()) : std::nullopt;
  };
}

QString jsonTextOf(const Json &value)
{
  // The options serialized as JSON text, for the requests that take them as a string
  // (addArticleTask, addArticlePublishTask).
  return QString::fromStdString(value.dump());
}

} // namespace

// The order matters. The gate comes first, so a second tap while a dialog is open is dropped. An
// empty selection gets a toast before any dialog opens. The page is checked again after the
// dialog, because it may have closed meanwhile. The scope is read only after confirmation, so it
// reflects the selection and filters at that moment. The ticket moves into the result, so the
// caller holds it for the rest of the operation.
QCoro::Task<std::optional<ArticleListPage::BulkStart>> ArticleListPage::beginBulk(QPointer<ArticleListPage> self,
                                                                                  OptionsDialog dialog)
{
  if (!self)
    co_return std::nullopt;
  // There is no ticket while another bulk operation holds the gate; the tap then ends silently.
  std::optional<ActionGate::Ticket> ticket = self->m_bulk.tryEnter();
  if (!ticket)
    co_return std::nullopt;
  if (self->m_state->selection()->isEmpty()) {
    showNoticeToast(QStringLiteral("请选择文章"));
    co_return std::nullopt;
  }
  std::optional<Json> options = co_await dialog();
  if (!self || !options)
    co_return std::nullopt;
  co_return BulkStart{std::move(*ticket), std::move(*options), self->m_state->scope()};
}

QCoro::Task<void> ArticleListPage::insertCode()
{
  QPointer<ArticleListPage> self(this);
  const std::optional<BulkStart> start = co_await beginBulk(self, articleListDialogs().insertCode);
  if (!start || !self)
    co_return;
  // The ids are taken before the request, and only from loaded rows, so that exactly these rows
  // can be fetched again afterwards.
  const QList<qint64> ids = m_state->selectedLoadedIds(start->scope.selection);
  const Json answer =
      co_await runBusy(insertSnippetsIntoArticles(start->options, start->scope), QString(), FailureToast::Notice);
  if (!self || !isSuccess(answer))
    co_return;
  // More ids than one search returns (kMaxFollowed) cannot all be refetched.
  if (ids.size() > ArticleListState::kMaxFollowed) {
    // Too many rows to refresh in place: the page opens anew on the tab shown.
    Json args = m_state->args();
    // The status arg carries the current tab, so the reopened page shows the same tab.
    args["status"] = m_state->tab();
    Navigator::instance()->pushReplacement(QStringLiteral("/article"), args);
    co_return;
  }
  ArticleSearch search;
  search.limit = ArticleListState::kMaxFollowed;
  search.ids = ids;
  BusyScope spinner;
  const Json fresh = co_await searchArticles(search);
  // A failed refresh is silent and keeps the selection.
  if (!self || !isSuccess(fresh))
    co_return;
  ArticleListState *state = self->m_state;
  // Only rows that are still loaded are replaced; a record whose row left the list meanwhile is
  // ignored.
  for (const Json &record : jsonAt(fresh, "article_list"))
    if (state->rows()->indexOf(jsonAt(record, "id")) >= 0)
      state->replaceRow(record);
  state->selection()->clear();
}

QCoro::Task<void> ArticleListPage::addImageTask()
{
  return addTask(QStringLiteral("配图"), QStringLiteral("准备配图"));
}

QCoro::Task<void> ArticleListPage::addRewriteTask()
{
  return addTask(QStringLiteral("改写"), QStringLiteral("准备改写"));
}

// name picks the dialog: "配图" opens insertImage, and any other name opens rewrite. On success the
// chosen rows are marked with queuedText (for example "准备配图") until the refresh brings their real
// state.
QCoro::Task<void> ArticleListPage::addTask(QString name, QString queuedText)
{
  QPointer<ArticleListPage> self(this);
  const ArticleListDialogs &dialogs = articleListDialogs();
  const std::optional<BulkStart> start =
      co_await beginBulk(self, name == u"配图" ? dialogs.insertImage : dialogs.rewrite);
  if (!start)
    co_return;
  const Json answer =
      co_await runBusy(addArticleTask(name, jsonTextOf(start->options), start->scope), QString(), FailureToast::Notice);
  if (self && isSuccess(answer))
    self->m_state->markQueued(start->scope.selection, queuedText);
}

QCoro::Task<void> ArticleListPage::setCategory()
{
  QPointer<ArticleListPage> self(this);
  const std::optional<BulkStart> start = co_await beginBulk(self, articleListDialogs().setCategory);
  if (!start)
    co_return;
  const bool reset = jsonBool(jsonAt(start->options, "reset"));
  const Json keys = jsonAt(start->options, "cate_keys");
  co_await runBusy(setArticlesCategory(reset, keys, start->scope), QString(), FailureToast::Notice);
}

QCoro::Task<void> ArticleListPage::exportSelection()
{
  QPointer<ArticleListPage> self(this);
  const std::optional<BulkStart> start = co_await beginBulk(self, articleListDialogs().exportOptions);
  if (!start)
    co_return;
  // The chosen extension is appended to the spinner text.
  const QString status = QStringLiteral("导出并保存") + jsonText(jsonAt(start->options, "ext"));
  const Json answer = co_await runBusy(exportArticles(start->options, start->scope), status, FailureToast::Notice);
  if (!isSuccess(answer))
    co_return;
  // The toast needs no page, so it is shown even if the page has closed; only the row removal
  // needs self.
  showNoticeToast(QStringLiteral("导出完成，文件保存在 ") + jsonText(jsonAt(answer, "export_path")));
  if (self)
    self->m_state->removeAfter(ArticleListState::Removal::Export, start->scope.selection);
}

QCoro::Task<void> ArticleListPage::publishSelection()
{
  QPointer<ArticleListPage> self(this);
  const std::optional<BulkStart> start = co_await beginBulk(self, articleListDialogs().publish);
  if (!start)
    co_return;
  const Json answer = co_await runBusy(addArticlePublishTask(jsonTextOf(start->options), start->scope),
                                       QStringLiteral("正在加入发布任务"));
  if (!isSuccess(answer))
    co_return;
  showSuccessToast(QStringLiteral("成功添加发布任务"));
  if (self)
    self->m_state->removeAfter(ArticleListState::Removal::Publish, start->scope.selection);
}

QCoro::Task<void> ArticleListPage::deleteSelection()
{
  QPointer<ArticleListPage> self(this);
  const std::optional<BulkStart> start =
      co_await beginBulk(self, confirmation("删除文章", "此操作无法撤销，是否确认删除选中文章？", "确定"));
  if (!start)
    co_return;
  const Json answer = co_await runBusy(deleteArticles(start->scope));
  if (!self || !isSuccess(answer))
    co_return;
  if (start->scope.selection.checkAll()) {
    // Everything the filters matched is gone, not only the rows loaded: page 1 anew.
    self->m_state->selection()->clear();
    co_await self->m_state->rows()->reloadQuietly();
    co_return;
  }
  self->m_state->removeAfter(ArticleListState::Removal::Delete, start->scope.selection);
}

QCoro::Task<void> ArticleListPage::stopTasks()
{
  // Checked before beginBulk, so an empty task list gets this notice rather than "请选择文章".
  if (m_state->rows()->isEmpty()) {
    showNoticeToast(QStringLiteral("暂无任务 不需要停止"));
    co_return;
  }
  QPointer<ArticleListPage> self(this);
  const std::optional<BulkStart> start =
      co_await beginBulk(self, confirmation("停止任务", "是否停止所选任务？", "停止任务"));
  if (!start || !self)
    co_return;
  // Stopped before the request, so a tick does not reload the rows being stopped. The pause flag
  // is cleared so resumeRefresh does not restart the refresher when the selection empties.
  m_refresher->stop();
  m_pausedByTick = false;
  // This is the snapshot that was sent, and the removal after success uses the same one.
  const SelectionSnapshot chosen = start->scope.selection;
  const Json answer = co_await runBusy(stopArticleTasks(chosen), QStringLiteral("正在停止任务"), FailureToast::Notice);
  // After a failure the refresh stays stopped until the operator changes tab.
  if (!self || !isSuccess(answer))
    co_return;
  self->m_state->removeAfter(ArticleListState::Removal::StopTasks, chosen);
  // The refresher restarts only after a successful stop.
  self->m_refresher->start();
}

} // namespace tarvik

// The actions of one row of the website list. Each names that website alone, whatever else is
// ticked; it changes the row in place and never leaves the page. Requests run under the spinner,
// which keeps the page's controls inert until the answer is in.

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/paged_list.h"
#include "servers/bt_panel_dialogs.h"
#include "websites/https_choice_dialog.h"
#include "websites/site_admin_account_dialog.h"
#include "websites/site_edit_dialog.h"
#include "websites/site_list_page.h"
#include "websites/site_list_state.h"
#include "websites/site_pack_export_dialog.h"
#include "websites/site_urls.h"
#include "websites/website_requests.h"

namespace tarvik {

namespace {

// A host without "bt_status" reads as 1, so only an explicit 0 or -1 counts as a panel still being
// installed.
bool panelInstalling(const Json &host)
{
  const qint64 status = jsonInt(jsonAt(host, "bt_status"), 1);
  return status == 0 || status == -1;
}

} // namespace

Json SiteListPage::record(qint64 id) const
{
  return m_state->sites()->recordFor(Json(id));
}

// Copies the current record and overlays each key of `fields`, leaving the other keys as they
// were, then puts the copy back in the list state. For example, {"msg", ""} on a record with a
// message empties only "msg". Nothing happens when the website has no record object. With `watch`,
// the id is also handed to the state's watch.
void SiteListPage::changeRecord(qint64 id, const Json &fields, bool watch)
{
  Json changed = record(id);
  if (!changed.is_object())
    return;
  for (auto it = fields.begin(); it != fields.end(); ++it)
    changed[it.key()] = it.value();
  m_state->replaceRecord(changed);
  if (watch)
    m_state->watch(id);
}

// Each entry names only the row's own id. Home opens the second address that buildSiteUrls gives
// for the record. Detail pushes the record itself as the detail page's argument.
void SiteListPage::runRowAction(qint64 id, SiteRow::Action action)
{
  switch (action) {
  case SiteRow::Action::Home:
    openInBrowser(buildSiteUrls(record(id)).value(1));
    break;
  case SiteRow::Action::ChangeGroup:
    changeRowGroup(id);
    break;
  case SiteRow::Action::Ssl:
    changeRowSsl(id);
    break;
  case SiteRow::Action::Panel:
    openRowPanel(id);
    break;
  case SiteRow::Action::StopTask:
    stopRowTask(id);
    break;
  case SiteRow::Action::ClearTip:
    clearRowTip(id);
    break;
  case SiteRow::Action::PanelCheck:
    checkRowPanel(id);
    break;
  case SiteRow::Action::Detail:
    Navigator::instance()->push(QStringLiteral("/site/web_detail"), record(id));
    break;
  case SiteRow::Action::AdminAccount:
    editRowAdminAccount(id);
    break;
  case SiteRow::Action::SitePack:
    exportRow(id);
    break;
  case SiteRow::Action::Edit:
    editRow(id);
    break;
  }
}

// `self` guards every step after an await, because the page may close while the dialog is open.
QCoro::Task<void> SiteListPage::editRow(qint64 id)
{
  QPointer<SiteListPage> self(this);
  std::optional<Json> web = co_await showSiteEditDialog(this, id);
  if (!web || !web->is_object() || !self)
    co_return;
  // The dialog's website replaces the whole record. Only "host_name" is carried over from the row,
  // and "msg" is set to the pending-task text before the id is watched.
  Json changed = self->record(id);
  if (!changed.is_object())
    co_return;
  // The row shows the saved website at once, with the task the change started.
  (*web)["host_name"] = changed["host_name"];
  (*web)["msg"] = "即将替换整站域名";
  self->m_state->replaceRecord(*web);
  self->m_state->watch(id);
}

// Unlike editRow, this neither sets a message nor watches the id, and it does not check that the
// answer is an object.
QCoro::Task<void> SiteListPage::editRowAdminAccount(qint64 id)
{
  QPointer<SiteListPage> self(this);
  std::optional<Json> web = co_await showSiteAdminAccountDialog(this, record(id));
  if (!web || !self)
    co_return;
  const Json row = self->record(id);
  if (!row.is_object())
    co_return;
  (*web)["host_name"] = row["host_name"];
  self->m_state->replaceRecord(*web);
}

QCoro::Task<void> SiteListPage::exportRow(qint64 id)
{
  QPointer<SiteListPage> self(this);
  const std::optional<Json> exported = co_await showSitePackExportDialog(this, id);
  if (!exported || !self)
    co_return;
  // Only the row's message changes here. The id is watched so that the export task's progress
  // reaches the row.
  self->changeRecord(id, {{"msg", "准备生成站包，导出成功后点击左侧导航栏开始按钮查看本地站包。"}}, true);
}

QCoro::Task<void> SiteListPage::changeRowGroup(qint64 id)
{
  QPointer<SiteListPage> self(this);
  const std::optional<Json> group = co_await pickGroup();
  if (!group || !self)
    co_return;
  // The record gets the picked group's id only after the backend accepted it. The group's name is
  // left for the page to hand the row.
  const qint64 gid = jsonInt(jsonAt(*group, "id"));
  const std::optional<Json> done = co_await runAction(setSitesGroup(SiteTarget::row(id), gid));
  if (done && self)
    self->changeRecord(id, {{"gid", gid}}, false);
}

QCoro::Task<void> SiteListPage::clearRowTip(qint64 id)
{
  QPointer<SiteListPage> self(this);
  const Json answer = co_await runBusy(clearSiteTips(SiteTarget::row(id)), QString(), FailureToast::Notice);
  if (!isSuccess(answer) || !self)
    co_return;
  // On the "tip" tab the website leaves the list once its tip is cleared. On other tabs its "tip"
  // is only emptied.
  if (self->m_state->tap() == u"tip")
    self->m_state->removeRecord(id, true);
  else
    self->changeRecord(id, {{"tip", ""}}, false);
}

QCoro::Task<void> SiteListPage::stopRowTask(qint64 id)
{
  QPointer<SiteListPage> self(this);
  ConfirmAlertOptions options;
  options.title = QStringLiteral("停止任务");
  options.description = QStringLiteral("是否停止执行当前任务？");
  options.confirmText = QStringLiteral("停止任务");
  const bool confirmed = co_await Alerts::askConfirm(std::move(options));
  if (!confirmed || !self)
    co_return;
  // Empty filters with a one-id list aim the stop at this website alone.
  const QList<qint64> ids{id};
  const Json answer = co_await runBusy(stopSiteTasks(SiteFilters{}, ids), QString(), FailureToast::Notice);
  if (!isSuccess(answer) || !self)
    co_return;
  // The task tab lists running tasks only; elsewhere the website stays, without its task, and the
  // refresh brings its record as the backend now has it.
  if (self->m_state->tap() == u"task")
    self->m_state->removeRecord(id, false);
  else
    self->changeRecord(id, {{"msg", ""}}, true);
}

QCoro::Task<void> SiteListPage::changeRowSsl(qint64 id)
{
  QPointer<SiteListPage> self(this);
  // The current SSL state is fetched first and written into the row, so both the row and the
  // choice dialog start from what the backend has now.
  const Json current = co_await runBusy(getSiteSsl(id), QStringLiteral("同步获取最新状态"), FailureToast::Notice);
  if (!isSuccess(current) || !self)
    co_return;
  const bool ssl = jsonBool(jsonAt(current, "ssl"));
  const qint64 sslAuto = jsonInt(jsonAt(current, "ssl_auto"));
  self->changeRecord(id, {{"ssl", ssl}, {"ssl_auto", sslAuto}}, false);
  const std::optional<qint64> choice = co_await showHttpsChoiceDialog(ssl, sslAuto);
  if (!choice || !self)
    co_return;
  // A non-zero choice is sent on as the apply mode and starts a certificate task. Zero closes SSL,
  // and the row shows "ssl" false while the id is watched.
  if (*choice != 0) {
    const std::optional<Json> done = co_await runAction(applySiteSsl(SiteTarget::row(id), *choice));
    if (done && self)
      self->changeRecord(id, {{"msg", "即将申请或续签SSL证书"}}, true);
    co_return;
  }
  const std::optional<Json> closed = co_await runAction(closeSiteSsl(id));
  if (closed && self)
    self->changeRecord(id, {{"ssl", false}}, true);
}

QCoro::Task<void> SiteListPage::checkRowPanel(qint64 id)
{
  QPointer<SiteListPage> self(this);
  // The host is re-read from the backend, so a panel still being installed gets a notice instead
  // of the login dialog. openRowPanel skips this check.
  const qint64 hostId = jsonInt(jsonAt(record(id), "host_id"));
  const std::optional<Json> answer = co_await runAction(getServer(hostId));
  if (!answer || !self)
    co_return;
  if (panelInstalling(jsonAt(*answer, "host"))) {
    showNoticeToast(QStringLiteral("正在安装宝塔，请稍等。"));
    co_return;
  }
  co_await showBtPanelLoginDialog(self, hostId);
}

QCoro::Task<void> SiteListPage::openRowPanel(qint64 id)
{
  co_await showBtPanelLoginDialog(this, jsonInt(jsonAt(record(id), "host_id")));
}

} // namespace tarvik

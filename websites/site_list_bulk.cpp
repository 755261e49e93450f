// The website list's bottom-bar operations. Each acts on a snapshot of the selection and the
// filters taken once the operator has chosen its parameter, sends one request under the spinner
// (which keeps every control inert meanwhile) and, after a success, rebuilds the list on the tab
// the operation leads to.

#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/controls/busy.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/overlay.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/shell/navigator.h"
#include "core/shell/paged_list.h"
#include "websites/https_choice_dialog.h"
#include "websites/site_deletion.h"
#include "websites/site_list_page.h"
#include "websites/site_list_state.h"
#include "websites/website_requests.h"

namespace tarvik {

namespace {

// Works on a copy, so the caller's snapshot stays unchanged. {"gid":3,"tap":"installed"} becomes
// {"gid":3,"tap":"task"}, and the reopened list opens on that tab.
Json withTap(Json args, const char *tap)
{
  args["tap"] = tap;
  return args;
}

// The link groups have no names: the picker shows each one's number.
Json namedByNumber(const Json &groups)
{
  // Anything but an array becomes an empty list. Entries that are not objects are kept without a
  // name.
  Json named = groups.is_array() ? groups : Json::array();
  for (Json &group : named)
    if (group.is_object())
      group["name"] = toStd(jsonText(jsonAt(group, "gid")));
  return named;
}

ConfirmAlertOptions confirmOptions(const char *title, const char *description, const char *confirm)
{
  ConfirmAlertOptions options;
  options.title = QString::fromUtf8(title);
  options.description = QString::fromUtf8(description);
  options.confirmText = QString::fromUtf8(confirm);
  return options;
}

} // namespace

// Shows the given notice and returns false when nothing is ticked. Every bulk operation stops on
// false before any dialog or request.
bool SiteListPage::hasSelection(const QString &notice) const
{
  if (!m_state->selection()->isEmpty())
    return true;
  showNoticeToast(notice);
  return false;
}

void SiteListPage::reopenList(Json args)
{
  // Replaces the route stack down to "/site/web" with a new list page built from args, which is
  // how an operation shows its result.
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/site/web"), std::move(args));
}

QCoro::Task<std::optional<Json>> SiteListPage::pickGroup()
{
  // The blank widget is what the picker shows when there are no groups.
  return DialogLauncher::showListPickerDialog(QStringLiteral("选择分组"), new QWidget, m_state->groups());
}

QCoro::Task<void> SiteListPage::deleteSelection()
{
  if (!hasSelection(QStringLiteral("请勾选需要删除的站点")))
    co_return;
  // Confirmation, the request and reopening the list are all left to confirmDeleteSites, which
  // gets the selection and the current args.
  SiteDeletion deletion{this, m_state->selectedTarget(), m_state->args()};
  co_await confirmDeleteSites(std::move(deletion));
}

QCoro::Task<void> SiteListPage::groupSelection()
{
  if (!hasSelection(QStringLiteral("请勾选需要批量分组的站点")))
    co_return;
  QPointer<SiteListPage> self(this);
  const std::optional<Json> group = co_await pickGroup();
  if (!group || !self)
    co_return;
  // Snapshot taken after the picker closes and before the request, so the reopened list keeps the
  // filters of that moment.
  const Json args = m_state->args();
  const std::optional<Json> done =
      co_await runAction(setSitesGroup(m_state->selectedTarget(), jsonInt(jsonAt(*group, "id"))));
  if (done && self)
    self->reopenList(args);
}

QCoro::Task<void> SiteListPage::insertAdCodeIntoSelection()
{
  return insertIntoSelection(
      {.noSelection = QStringLiteral("请勾选需要插入代码的站点"),
       .search = [] { return searchAdCodes(); },
       .pickerTitle = QStringLiteral("选择代码"),
       .emptyText = QStringLiteral("暂无代码，请先添加广告和统计代码"),
       .choices = [](const Json &found) { return jsonAt(found, "code_list"); },
       .idKey = "id",
       .insert = [](SiteTarget target, qint64 id) { return insertAdCodeIntoSites(std::move(target), id); },
       .busyText = QStringLiteral("设置广告代码")});
}

QCoro::Task<void> SiteListPage::insertLinkGroupIntoSelection()
{
  return insertIntoSelection(
      {.noSelection = QStringLiteral("请勾选需要插入内外链的站点"),
       .search = [] { return searchLinkGroups(); },
       .pickerTitle = QStringLiteral("选择链接组"),
       .emptyText = QStringLiteral("暂无链接组，请先添加内链外链"),
       .choices = [](const Json &found) { return namedByNumber(jsonAt(found, "link_list")); },
       .idKey = "gid",
       .insert = [](SiteTarget target, qint64 gid) { return insertLinkGroupIntoSites(std::move(target), gid); },
       .busyText = QStringLiteral("设置内外链")});
}

// Shared by the ad-code and link-group inserts. The choices are fetched under the spinner and
// shown in a picker. The chosen entry's number is read under road.idKey ("id" for codes, "gid" for
// link groups) and sent with the selection, and the list is reopened on the task tab.
QCoro::Task<void> SiteListPage::insertIntoSelection(InsertRoad road)
{
  if (!hasSelection(road.noSelection))
    co_return;
  QPointer<SiteListPage> self(this);
  // A failed fetch ends the operation before any picker opens.
  const Json found = co_await runBusy(road.search(), QString(), FailureToast::Notice);
  if (!isSuccess(found) || !self)
    co_return;
  const std::optional<Json> chosen = co_await DialogLauncher::showListPickerDialog(
      road.pickerTitle, new EmptyPlaceholder(road.emptyText), road.choices(found));
  if (!chosen || !self)
    co_return;
  const Json args = m_state->args();
  const Json answer = co_await runBusy(road.insert(m_state->selectedTarget(), jsonInt(jsonAt(*chosen, road.idKey))),
                                       road.busyText, FailureToast::Notice);
  if (isSuccess(answer) && self)
    self->reopenList(withTap(args, "task"));
}

QCoro::Task<void> SiteListPage::applySslToSelection()
{
  if (!hasSelection(QStringLiteral("请勾选需要开启或续签HTTPS的站点")))
    co_return;
  QPointer<SiteListPage> self(this);
  // The chosen value goes to applySiteSsl unchanged.
  const std::optional<qint64> choice = co_await showHttpsChoiceDialog(false, 0);
  if (!choice || !self)
    co_return;
  const Json args = m_state->args();
  const std::optional<Json> done = co_await runAction(applySiteSsl(m_state->selectedTarget(), *choice));
  if (done && self)
    self->reopenList(withTap(args, "task"));
}

QCoro::Task<void> SiteListPage::clearTipsOfSelection()
{
  if (!hasSelection(QStringLiteral("请勾选需要清除消息的站点")))
    co_return;
  QPointer<SiteListPage> self(this);
  const bool confirmed = co_await Alerts::askConfirm(confirmOptions("清除消息", "清除所选站点提示消息", "清除"));
  if (!confirmed || !self)
    co_return;
  const Json args = m_state->args();
  const Json answer = co_await runBusy(clearSiteTips(m_state->selectedTarget()), QString(), FailureToast::Notice);
  if (isSuccess(answer) && self)
    self->reopenList(withTap(args, "tip"));
}

QCoro::Task<void> SiteListPage::stopAllTasks()
{
  // Looks at the loaded list, not the selection: the task bar stops every task matching the
  // current filters.
  if (m_state->sites()->isEmpty()) {
    showNoticeToast(QStringLiteral("暂无任务 不需要停止"));
    co_return;
  }
  QPointer<SiteListPage> self(this);
  const bool confirmed =
      co_await Alerts::askConfirm(confirmOptions("停止所有任务", "是否停止执行所有任务？", "停止任务"));
  if (!confirmed || !self)
    co_return;
  // Sends the filters with no site target, so nothing ticked is needed.
  const Json answer =
      co_await runBusy(stopSiteTasks(m_state->filters(), std::nullopt), QString(), FailureToast::Notice);
  // The list empties; the next tick brings what still runs.
  if (isSuccess(answer) && self)
    self->m_state->sites()->clear();
}

void SiteListPage::openRunner(const QString &route)
{
  // The notice is chosen by the route's ending, so "/site/web_run_sql" gets the SQL wording and
  // any other route the TDK wording.
  const QString notice =
      route.endsWith(u"sql") ? QStringLiteral("请勾选需要执行SQL的站点") : QStringLiteral("请勾选需要设置TDK的站点");
  if (!hasSelection(notice))
    return;
  const Json &args = m_state->args();
  // The runner page receives the four filters at top level, the ticked sites written by the
  // selection snapshot, and the whole list args under "arg".
  Json handOver{{"tap", jsonAt(args, "tap")},
                {"gid", jsonAt(args, "gid")},
                {"host_id", jsonAt(args, "host_id")},
                {"keyword", jsonAt(args, "keyword")}};
  m_state->selection()->snapshot().writeTo(handOver);
  handOver["arg"] = args;
  Navigator::instance()->push(route, handOver);
}

} // namespace tarvik

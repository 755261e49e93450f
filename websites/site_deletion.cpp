/*
 * Leads the operator through up to three alerts to choose how deep a website deletion goes, then
 * sends it and reopens the website list. confirmDeleteSites picks its texts by whether one row is
 * targeted. It asks local-only versus server, then keep versus drop database, then for a final
 * confirmation. deleteSitesTo maps the depth to two flags, runs the request under a spinner and
 * navigates only while the calling page still exists.
 */
#include "websites/site_deletion.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "websites/website_requests.h"

#include <QVBoxLayout>
#include <memory>

namespace tarvik {

namespace {

constexpr int kAlertTextWidth = 340;

// A two-way alert with a corner close button: true for the confirm button, false for the other,
// nothing for the corner.
QCoro::Task<std::optional<bool>> askEitherWay(QString title, QString description, QString otherText,
                                              QString confirmText)
{
  // The choice lives in a shared pointer because the button callbacks capture it. It stays empty
  // unless one of the two callbacks below runs.
  auto choice = std::make_shared<std::optional<bool>>();
  ConfirmAlertOptions options;
  options.title = std::move(title);
  // As content rather than the one-line description: the whole sentence stays readable.
  TextLabel *text = plainText(description, Colors::black87, 14);
  text->setObjectName(QStringLiteral("alertDescription"));
  text->setMaxLines(0);
  text->setMinimumWidth(kAlertTextWidth);
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 6, 0, 0);
  column->addWidget(text);
  options.content = content;
  options.cancelText = std::move(otherText);
  options.confirmText = std::move(confirmText);
  options.showCloseButton = true;
  options.onCancel = [choice](AlertBox *alert) {
    *choice = false;
    alert->done(Json(false));
  };
  std::function<QCoro::Task<void>(AlertBox *)> onConfirm = [choice](AlertBox *alert) -> QCoro::Task<void> {
    *choice = true;
    alert->done(Json(true));
    co_return;
  };
  co_await Alerts::showConfirmAlert(std::move(onConfirm), std::move(options));
  co_return *choice;
}

QString statusFor(DeletionDepth depth)
{
  return depth == DeletionDepth::WithDatabase ? QStringLiteral("正在删除网站及数据库") : QStringLiteral("正在删除网站");
}

} // namespace

DeletionFlags deletionFlags(DeletionDepth depth)
{
  // Example: KeepDatabase gives delWeb true and delDb false. WithDatabase leaves the switch and
  // gets both true, as does any value outside the three.
  switch (depth) {
  case DeletionDepth::LocalOnly:
    return {false, false};
  case DeletionDepth::KeepDatabase:
    return {true, false};
  case DeletionDepth::WithDatabase:
    break;
  }
  return {true, true};
}

DeletionTexts deletionTexts(bool single)
{
  if (single)
    return {QStringLiteral("删除当前网站"), QStringLiteral("网站(仅本地)"), QStringLiteral("网站"),
            QStringLiteral("网站及该网站数据库")};
  return {QStringLiteral("删除已选中网站"), QStringLiteral("批量删除已选中网站(仅本地)"),
          QStringLiteral("批量删除已选中网站"), QStringLiteral("已选中网站及网站数据库")};
}

QCoro::Task<void> confirmDeleteSites(SiteDeletion deletion)
{
  // Everything ticked counts as several even with one row listed. Only exactly one checked id
  // without check-all counts as one.
  const bool single = !deletion.target.selection.checkAll() && deletion.target.selection.checkIds().size() == 1;
  const DeletionTexts texts = deletionTexts(single);
  const std::optional<bool> localOnly =
      co_await askEitherWay(texts.firstTitle, QStringLiteral("可以选择仅删除本地网站或同时将服务器上的网站一起删除。"),
                            QStringLiteral("同时删除服务器"), QStringLiteral("仅删除本地"));
  if (!localOnly)
    co_return;
  DeletionDepth depth = DeletionDepth::LocalOnly;
  QString subject = texts.localSubject;
  // The first alert's confirm button is "only local", so false means the server copy goes too and
  // the database question follows.
  if (!*localOnly) {
    const std::optional<bool> keepDatabase =
        co_await askEitherWay(QStringLiteral("删除数据库"), QStringLiteral("请选择保留或者删除网站数据库？"),
                              QStringLiteral("删除数据库"), QStringLiteral("保留数据库"));
    if (!keepDatabase)
      co_return;
    // True here comes from the keep-database button. Keep yields KeepDatabase with its subject;
    // the other button yields WithDatabase.
    depth = *keepDatabase ? DeletionDepth::KeepDatabase : DeletionDepth::WithDatabase;
    subject = *keepDatabase ? texts.keepDatabaseSubject : texts.withDatabaseSubject;
  }
  const bool confirmed = co_await showDeleteConfirmAlert(subject);
  if (!confirmed)
    co_return;
  co_await deleteSitesTo(depth, std::move(deletion));
}

QCoro::Task<bool> deleteSitesTo(DeletionDepth depth, SiteDeletion deletion)
{
  const DeletionFlags flags = deletionFlags(depth);
  const std::optional<Json> answer =
      co_await runAction(deleteSites(deletion.target, flags.delWeb, flags.delDb), statusFor(depth));
  if (!answer)
    co_return false;
  // A destroyed page leaves the stack alone, yet the deletion still counts as done.
  if (!deletion.page)
    co_return true;
  std::optional<Json> args = deletion.routeArgs;
  // Only a map the list page supplied gets tap set to "task". Without one, the list opens with
  // nullopt.
  if (args)
    (*args)["tap"] = "task";
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/site/web"), args);
  co_return true;
}

} // namespace tarvik

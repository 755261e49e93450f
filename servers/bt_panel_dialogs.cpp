/*
 * Opens the panel account alert and the panel login dialog. The bind alert gets a form seeded from
 * the remembered account and a shared result map. When the alert ends, a non-empty result is
 * remembered and returned.
 */
#include "servers/bt_panel_dialogs.h"

#include "core/base/app_state.h"
#include "core/dialogs/alerts.h"
#include "servers/bt_account_bind_form.h"
#include "servers/bt_account_memory.h"
#include "servers/bt_panel_login_dialog.h"

#include <QPointer>

namespace tarvik {

namespace {

// Built outside the coroutine: closures made inside a coroutine body are not reliably copied by
// every compiler.
std::function<QCoro::Task<void>(AlertBox *)> submitAction(BtAccountBindForm *form)
{
  // QPointer becomes null once the form is destroyed, so a later confirm returns a default task
  // instead of calling into a deleted form.
  QPointer<BtAccountBindForm> guard(form);
  return [guard](AlertBox *alert) -> QCoro::Task<void> {
    if (guard)
      return guard->submit(alert);
    return QCoro::Task<void>();
  };
}

ConfirmAlertOptions bindAlertOptions(BtAccountBindForm *form)
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("绑定宝塔账号");
  options.content = form;
  options.cancelText = QStringLiteral("取消");
  options.confirmText = QStringLiteral("绑定");
  return options;
}

} // namespace

QCoro::Task<Json> showBtAccountBindAlert(QWidget *, qint64 hostId)
{
  auto result = std::make_shared<Json>(Json::object());
  auto *form = new BtAccountBindForm(hostId, loadBtAccount(GlobalState::settingsStore), result);
  co_await Alerts::showConfirmAlert(submitAction(form), bindAlertOptions(form));
  // The map is filled only after a successful binding, so after a cancel nothing is remembered.
  if (result->empty())
    co_return Json::object();
  rememberBtAccount(GlobalState::settingsStore, *result);
  co_return *result;
}

QCoro::Task<void> showBtPanelLoginDialog(QWidget *, qint64 hostId)
{
  auto *dialog = new BtPanelLoginDialog(hostId);
  co_await showLoadingDialog(dialog, [dialog] { dialog->loadBtPanelLogin(); });
}

} // namespace tarvik

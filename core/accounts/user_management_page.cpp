/*
 * Lists the backend's administrator accounts as cards and opens an AccountDialog to add or edit
 * one. The list is fetched with searchAdmins under the admin_list key, and the paging arguments
 * are ignored. Each card keeps its account id and opens the edit path. An edit starts from a copy
 * of the list record with its password decrypted, and a confirmed save replaces the record before
 * a quiet reload. An addition keeps the submitted form in m_newAccount, so the next add dialog
 * opens with it.
 */
#include "core/accounts/user_management_page.h"

#include "core/accounts/account_dialog.h"
#include "core/base/account_requests.h"
#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/controls/button_builders.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/log_out.h"
#include "core/shell/page_frame.h"

#include <QPointer>
#include <QToolButton>

namespace tarvik {

namespace {

// Cards of at most 200 by 60.
CardGridView::Geometry accountCards()
{
  return CardGridView::Geometry{.maxCardWidth = 200, .aspect = 0, .cardHeight = 60, .spacing = 10};
}

} // namespace

UserManagementPage::UserManagementPage(QWidget *parent)
    : CardListPage(
          PagedList::Options{.listKey = "admin_list"}, [](qint64, qint64) { return searchAdmins(); }, accountCards(),
          parent)
{
  setObjectName(QStringLiteral("userManagementPage"));
  frame()->setTitle(QStringLiteral("用户管理"));
  frame()->setHideBackButton(true);
  auto *add = iconButton(
      Icon{0xF537, 18, {}}, [this] { addAccount(); }, std::nullopt, QStringLiteral("添加用户"));
  add->setObjectName(QStringLiteral("addUserButton"));
  auto *leave = iconButton(
      Icon{0xE3B3, 18, {}}, [this] { confirmLogOut(); }, std::nullopt, QStringLiteral("退出登陆"));
  leave->setObjectName(QStringLiteral("logOutButton"));
  frame()->setActions({add, leave});
  // Each card the grid builds comes from buildAccountCard, so each one opens the editor on click.
  grid()->setCardFactory([this](const Json &account, QWidget *parent) { return buildAccountCard(account, parent); });
}

QWidget *UserManagementPage::buildAccountCard(const Json &account, QWidget *parent)
{
  auto *name = titleText(jsonText(jsonAt(account, "username")));
  name->setAlignment(Qt::AlignCenter);
  auto *card = new SelectableCard(name, 1.0, false, QMargins(10, 0, 10, 0), parent);
  card->setObjectName(QStringLiteral("accountCard"));
  card->setCursor(Qt::PointingHandCursor);
  // Only the id is captured, not the record, so a click looks up the list's current record for it.
  connect(card, &SelectableCard::clicked, this, [this, id = jsonInt(jsonAt(account, "id"))] { editAccount(id); });
  return card;
}

QString UserManagementPage::editablePassword(const Json &account)
{
  const QString stored = jsonText(jsonAt(account, "password"));
  // An account with no stored password opens with an empty field, without trying to decrypt.
  if (stored.isEmpty())
    return {};
  // decryptText hands back its input when it fails; that is never shown as the password.
  const QString plain = decryptText(stored, true);
  return plain == stored ? QString() : plain;
}

QCoro::Task<void> UserManagementPage::addAccount()
{
  // Opens with the last submitted add form, or the initial empty record on first use.
  co_await runDialog(m_newAccount, true);
}

QCoro::Task<void> UserManagementPage::editAccount(qint64 id)
{
  Json account = accounts()->recordFor(Json(id));
  // An id that is no longer in the list gives a non-object, and no dialog opens.
  if (!account.is_object())
    co_return;
  // The dialog edits a copy: the list keeps its record until the backend confirms a change.
  account["password"] = toStd(editablePassword(account));
  co_await runDialog(std::move(account), false);
}

QCoro::Task<void> UserManagementPage::runDialog(Json account, bool isNew)
{
  // The page may go while the dialog is open; the guard is checked in the submit callback and
  // again after the await.
  QPointer<UserManagementPage> self(this);
  auto *dialog = new AccountDialog(std::move(account));
  if (isNew)
    dialog->setOnSubmitted([self](const Json &form) {
      if (self)
        self->m_newAccount = form;
    });
  const std::optional<Json> result = co_await showDialog(dialog);
  if (!self)
    co_return;
  // Only an edit replaces its record from the answer's admin object; additions, cancellations and
  // edits without one go straight to the reload.
  if (result && !isNew)
    if (const Json &saved = jsonAt(*result, "admin"); saved.is_object())
      accounts()->replace(saved);
  // The reload runs after every dialog, a cancelled one included.
  co_await accounts()->reloadQuietly();
}

QCoro::Task<void> UserManagementPage::confirmLogOut()
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("退出登录");
  options.description = QStringLiteral("是否退出当前账号 ") + jsonText(jsonAt(GlobalState::currentAdmin, "username")) +
                        QStringLiteral(" ?");
  options.confirmText = QStringLiteral("退出");
  // Logs out only on confirmation; a declined alert leaves the session as it is.
  const bool confirmed = co_await Alerts::askConfirm(options);
  if (confirmed)
    logOut();
}

} // namespace tarvik

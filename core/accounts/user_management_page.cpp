#include "core/accounts/user_management_page.h"

#include "core/accounts/account_dialog.h"
#include "core/accounts/session.h"
#include "core/base/account_requests.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/overlay.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/page_frame.h"

#include <QEvent>
#include <QGridLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int cardWidth = 200;
constexpr int cardHeight = 60;
constexpr int cardGap = 10;

} // namespace

UserManagementPage::UserManagementPage(QWidget *parent)
    : QWidget(parent), m_frame(new PageFrame(this)), m_grid(new QWidget), m_gridLayout(new QGridLayout(m_grid))
{
  setObjectName(QStringLiteral("userManagementPage"));
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_frame);

  m_frame->setTitle(QStringLiteral("用户管理"));
  m_frame->setHideBackButton(true);
  auto *add = iconButton(Icon{0xF537, 18, {}}, [this] { addAccount(); }, std::nullopt, QStringLiteral("添加用户"));
  add->setObjectName(QStringLiteral("addUserButton"));
  auto *leave = iconButton(Icon{0xE3B3, 18, {}}, [this] { confirmLogOut(); }, std::nullopt, QStringLiteral("退出登陆"));
  leave->setObjectName(QStringLiteral("logOutButton"));
  m_frame->setActions({add, leave});

  m_grid->installEventFilter(this);
  m_gridLayout->setContentsMargins(0, 0, 0, 0);
  m_gridLayout->setSpacing(cardGap);
  m_gridLayout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(m_grid);
  m_frame->setBody(scroll);

  QTimer::singleShot(0, this, [this] { open(); });
}

QCoro::Task<void> UserManagementPage::open()
{
  QPointer<UserManagementPage> self(this);
  // A failed load's notice takes the spinner's place and stays until tapped.
  BusyScope spinner;
  co_await loadAdmins();
  if (self)
    redraw();
}

QCoro::Task<bool> UserManagementPage::loadAdmins()
{
  QPointer<UserManagementPage> self(this);
  const Json answer = co_await searchAdmins();
  if (!self)
    co_return false; // nobody left to tell
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return false;
  }
  const Json &list = jsonAt(answer, "admin_list");
  m_state.accounts = list.is_array() ? list : Json::array();
  co_return true;
}

QString UserManagementPage::editablePassword(const Json &account)
{
  const QString stored = jsonText(jsonAt(account, "password"));
  if (stored.isEmpty())
    return {};
  // decryptText hands back its input when it fails; that is never shown as the password.
  const QString plain = decryptText(stored, true);
  return plain == stored ? QString() : plain;
}

QCoro::Task<void> UserManagementPage::addAccount()
{
  co_await runDialog(m_state.newAccount, true);
}

QCoro::Task<void> UserManagementPage::editAccount(int index)
{
  if (index < 0 || index >= int(m_state.accounts.size()))
    co_return;
  // The dialog edits a copy: the list keeps its record until the backend confirms a change.
  Json account = m_state.accounts[size_t(index)];
  account["password"] = toStd(editablePassword(account));
  co_await runDialog(std::move(account), false);
}

QCoro::Task<void> UserManagementPage::runDialog(Json account, bool isNew)
{
  QPointer<UserManagementPage> self(this);
  const qint64 id = jsonInt(jsonAt(account, "id"));
  auto *dialog = new AccountDialog(std::move(account));
  if (isNew)
    dialog->setOnSubmitted([self](const Json &form) {
      if (self)
        self->m_state.newAccount = form;
    });
  const std::optional<Json> result = co_await showDialog(dialog);
  if (!self)
    co_return;
  if (result && !isNew) {
    const Json &saved = jsonAt(*result, "admin");
    for (Json &record : m_state.accounts) {
      if (jsonInt(jsonAt(record, "id")) != id)
        continue;
      if (saved.is_object())
        record = saved;
      break;
    }
    redraw();
  }
  const bool loaded = co_await loadAdmins();
  if (self && loaded)
    redraw();
}

QCoro::Task<void> UserManagementPage::confirmLogOut()
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("退出登录");
  options.description = QStringLiteral("是否退出当前账号 ") + jsonText(jsonAt(GlobalState::currentAdmin, "username"))
                        + QStringLiteral(" ?");
  options.confirmText = QStringLiteral("退出");
  const bool confirmed = co_await Alerts::askConfirm(options);
  if (confirmed)
    logOut();
}

void UserManagementPage::redraw()
{
  for (QWidget *card : std::as_const(m_cards)) {
    m_gridLayout->removeWidget(card);
    card->deleteLater();
  }
  m_cards.clear();
  for (size_t i = 0; i < m_state.accounts.size(); ++i) {
    auto *name = titleText(jsonText(jsonAt(m_state.accounts[i], "username")));
    name->setAlignment(Qt::AlignCenter);
    auto *card = new SelectableCard(name, 1.0, false, QMargins(10, 0, 10, 0));
    card->setObjectName(QStringLiteral("accountCard"));
    card->setFixedSize(cardWidth - cardGap, cardHeight);
    card->setCursor(Qt::PointingHandCursor);
    connect(card, &SelectableCard::clicked, this, [this, index = int(i)] { editAccount(index); });
    m_cards.append(card);
  }
  m_columns = 0;
  placeCards();
}

void UserManagementPage::placeCards()
{
  const int columns = std::max(1, m_grid->width() / cardWidth);
  if (columns == m_columns)
    return;
  m_columns = columns;
  for (QWidget *card : std::as_const(m_cards))
    m_gridLayout->removeWidget(card);
  for (int i = 0; i < m_cards.size(); ++i)
    m_gridLayout->addWidget(m_cards[i], i / columns, i % columns);
}

bool UserManagementPage::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == m_grid && event->type() == QEvent::Resize)
    placeCards();
  return QWidget::eventFilter(watched, event);
}

} // namespace tarvik

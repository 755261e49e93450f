/*
 * The login page: username and password fields bound to a form, a "forgot password" link whose
 * presence and action depend on backendConfig, and a login button. login() and forgotPassword()
 * each take a ticket from m_gate, so a second click while one runs does nothing. Signing in runs
 * loginAdmin under a busy indicator and starts the session from the answer. Only then does it
 * replace every page with "/".
 */
#include "core/accounts/login_page.h"

#include "core/accounts/password_reset_dialog.h"
#include "core/base/account_requests.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/session.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int formWidth = 300;

// The link under the fields, or nothing when accounts live online without a web address.
enum class ForgotRoad { Online, None, Local };

// open_user_api false means accounts are local. When it is true, an empty site_url leaves no link,
// and any other site_url opens it online.
ForgotRoad forgotRoad()
{
  const Json &config = GlobalState::backendConfig;
  if (!jsonBool(jsonAt(config, "open_user_api")))
    return ForgotRoad::Local;
  return jsonText(jsonAt(config, "site_url")).isEmpty() ? ForgotRoad::None : ForgotRoad::Online;
}

} // namespace

LoginPage::LoginPage(QWidget *parent)
    : FramedPage(parent), m_form(this, Json{{"username", ""}, {"password", ""}}),
      m_username(new TextInputField(QStringLiteral("用户名"))), m_password(new TextInputField(QStringLiteral("密码")))
{
  setObjectName(QStringLiteral("loginPage"));

  m_username->setObjectName(QStringLiteral("loginUsername"));
  m_password->setObjectName(QStringLiteral("loginPassword"));
  m_password->setObscureText(true);
  m_form.bindText(m_username, "username", requiredText(QStringLiteral("请输入用户名")));
  m_form.bindText(m_password, "password", requiredText(QStringLiteral("请输入密码"), TextCheck::AsTyped));
  // Enter in either field logs in, as the button does.
  m_username->setOnSubmitted([this] { login(); });
  m_password->setOnSubmitted([this] { login(); });

  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 200, 0, 0);
  column->setSpacing(0);
  column->addWidget(sectionTitle(QStringLiteral("登 录")), 0, Qt::AlignHCenter);

  auto *form = new QWidget;
  form->setFixedWidth(formWidth);
  auto *fields = new QVBoxLayout(form);
  fields->setContentsMargins(0, 10, 0, 10);
  fields->setSpacing(10);
  fields->addWidget(m_username);
  fields->addWidget(m_password);

  const ForgotRoad road = forgotRoad();
  // With road None the link is never created and m_forgotLink stays unset.
  if (road != ForgotRoad::None) {
    auto *link = plainText(QStringLiteral("忘记密码?"), Colors::accent, 13);
    link->setObjectName(QStringLiteral("forgotPasswordLink"));
    link->setCursor(Qt::PointingHandCursor);
    link->setOnTap([this] { forgotPassword(); });
    m_forgotLink = link;
    fields->addWidget(link, 0, Qt::AlignRight);
  }
  column->addWidget(form, 0, Qt::AlignHCenter);

  m_loginButton = new QPushButton(QStringLiteral("登 录"));
  m_loginButton->setObjectName(QStringLiteral("loginButton"));
  m_loginButton->setFixedSize(formWidth, 40);
  m_loginButton->setCursor(Qt::PointingHandCursor);
  m_loginButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-size: 15px;"
                                              " border: none; border-radius: 4px; }")
                                   .arg(colorCss(Colors::accent)));
  connect(m_loginButton, &QPushButton::clicked, this, [this] { login(); });
  column->addWidget(m_loginButton, 0, Qt::AlignHCenter);
  column->addStretch(1);

  frame()->setBody(body);
}

void LoginPage::firstShown()
{
  // Focus goes to the username field once the page is shown, so typing starts there.
  m_username->editor()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> LoginPage::login()
{
  std::optional<ActionGate::Ticket> ticket = m_gate.tryEnter();
  // No ticket means another login or reset is running. A failed validation also sends nothing.
  if (!ticket || !m_form.validate())
    co_return;
  // Nothing of the page is touched after the request but the shared state.
  co_await signIn(std::move(*ticket), m_form.record());
}

// The ticket moves in by value and lives as long as this coroutine, covering the whole request.
QCoro::Task<void> LoginPage::signIn(ActionGate::Ticket ticket, Json form)
{
  const Json answer =
      co_await runBusy(loginAdmin(jsonText(jsonAt(form, "username")), jsonText(jsonAt(form, "password"))),
                       QStringLiteral("登录"), FailureToast::Notice);
  if (!isSuccess(answer))
    co_return;
  // A login that cannot derive the session key leaves nothing half set up.
  if (!Session::instance()->start(answer)) {
    showErrorToast(QStringLiteral("系统初始化错误02"));
    co_return;
  }
  // Every earlier page is removed, so going back cannot return to the login.
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/"), std::nullopt, keepNoRoute);
}

QCoro::Task<void> LoginPage::forgotPassword()
{
  switch (forgotRoad()) {
  case ForgotRoad::None:
    co_return;
  case ForgotRoad::Online:
    // The online road opens site_url with "?pwd=forget" appended and takes no ticket.
    co_await openInBrowser(jsonText(jsonAt(GlobalState::backendConfig, "site_url")) + QStringLiteral("?pwd=forget"));
    co_return;
  case ForgotRoad::Local:
    break;
  }
  std::optional<ActionGate::Ticket> ticket = m_gate.tryEnter();
  if (!ticket)
    co_return;
  // The page may be deleted while getAdmin runs; the QPointer is null then and the dialog is
  // skipped.
  QPointer<LoginPage> self(this);
  const Json answer = co_await runBusy(getAdmin(), QString(), FailureToast::Notice);
  // The ticket is released before the dialog opens, so the gate is free while it is up.
  ticket.reset();
  if (isSuccess(answer) && self)
    co_await showPasswordResetDialog(self, jsonAt(answer, "admin"));
}

} // namespace tarvik

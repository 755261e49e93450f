/*
 * A form dialog that resets an administrator password in two steps: the code link asks the backend
 * to e-mail a code for the user name as currently typed, then submit sends the name, the new
 * password and the code. After a code is sent, a one-second timer counts m_countdown down from
 * idleCountdown, and updateCodeLink redraws the link's text and colour on each tick. While the
 * timer runs, sendCode refuses. The send itself runs in a static coroutine that reaches the dialog
 * only through a QPointer and the Action from beginAction, so a dialog closed mid-request is not
 * touched.
 */
#include "core/accounts/password_reset_dialog.h"

#include "core/base/account_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int labelWidth = 60;

// Lays out one form line: a label of fixed labelWidth so all three fields start at the same x, the
// field taking the spare width through stretch 1, and an optional trailing widget such as the code
// link.
QWidget *row(const QString &label, QWidget *field, QWidget *trailing = nullptr)
{
  auto *line = new QWidget;
  auto *layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto *text = plainText(label, Colors::black87, 14);
  text->setFixedWidth(labelWidth);
  layout->addWidget(text);
  layout->addWidget(field, 1);
  if (trailing)
    layout->addWidget(trailing);
  return line;
}

} // namespace

// The record starts with the admin's username and empty password and code, so the form has a value
// under each bound key from the start.
PasswordResetDialog::PasswordResetDialog(const Json &admin, QWidget *parent)
    : FormDialog(QStringLiteral("忘记密码"),
                 Json{{"username", toStd(jsonText(jsonAt(admin, "username")))}, {"password", ""}, {"code", ""}},
                 parent),
      m_username(new TextInputField(QStringLiteral("请输入用户名"))),
      m_code(new TextInputField(QStringLiteral("验证码"))),
      m_password(new TextInputField(QStringLiteral("请输入新密码"))),
      m_codeLink(plainText(QString(), Colors::accent, 13))
{
  setObjectName(QStringLiteral("passwordResetDialog"));
  setFixedWidth(320 + 50); // the form is 320 wide inside the content padding

  form().bindText(m_username, "username", requiredText(QStringLiteral("请输入用户名")));
  // The code link sends to the name as it is being typed.
  m_username->setOnChanged([this](const QString &text) { record()["username"] = toStd(text); });
  form().bindText(m_code, "code", requiredText(QStringLiteral("请输入验证码")));
  m_password->setObscureText(true);
  form().bindText(m_password, "password", requiredText(QStringLiteral("请输入新密码"), TextCheck::AsTyped));

  m_codeLink->setObjectName(QStringLiteral("sendCodeLink"));
  m_codeLink->setCursor(Qt::PointingHandCursor);
  m_codeLink->setOnTap([this] { sendCode(); });
  // Sets the idle text before the dialog is shown; the timer is not running yet.
  updateCodeLink();

  m_timer.setInterval(1000);
  connect(&m_timer, &QTimer::timeout, this, &PasswordResetDialog::tick);
  // However the dialog closes, its countdown ends with it.
  connect(this, &DialogBase::finished, &m_timer, &QTimer::stop);

  QVBoxLayout *content = contentLayout();
  content->setSpacing(10);
  content->addWidget(row(QStringLiteral("用户名"), m_username));
  content->addWidget(row(QStringLiteral("验证码"), m_code, m_codeLink));
  content->addWidget(row(QStringLiteral("新密码"), m_password));

  QHBoxLayout *buttons =
      footer({.submitText = QStringLiteral("重设密码"), .onSubmit = [this] { submit(); }, .look = FooterLook::Filled});
  buttons->setContentsMargins(0, 10, 0, 0);
  content->addLayout(buttons);
}

QString PasswordResetDialog::codeLinkText() const
{
  return m_codeLink->text();
}

void PasswordResetDialog::updateCodeLink()
{
  // Only the timer's activity decides the state; m_countdown is shown only while counting, e.g. 45
  // gives the retry text with 45s and a grey link.
  const bool idle = !m_timer.isActive();
  m_codeLink->setText(idle ? QStringLiteral("发送邮箱验证码")
                           : QStringLiteral("重新获取(") + QString::number(m_countdown) + QStringLiteral("s)"));
  m_codeLink->setColor(idle ? Colors::accent : Colors::grey);
}

void PasswordResetDialog::tick()
{
  // Runs every 1000 ms, so the link reads 59, 58 and so on; at 0 the timer stops and the count
  // goes back to idleCountdown, so the next send starts from 60 again.
  --m_countdown;
  if (m_countdown <= 0) {
    m_timer.stop();
    m_countdown = idleCountdown;
  }
  updateCodeLink();
}

QCoro::Task<void> PasswordResetDialog::sendCode()
{
  // Counting is the timer running: a second press right after a sent code (still at 60) is
  // refused as well.
  if (m_timer.isActive()) {
    showErrorToast(QStringLiteral("请") + QString::number(m_countdown) + QStringLiteral("s后重试"));
    co_return;
  }
  // Reads the record, which the user-name field's change hook keeps current, rather than a
  // validated form, so the name as typed so far is what gets sent.
  const QString username = jsonText(jsonAt(record(), "username"));
  if (username.isEmpty()) {
    showErrorToast(QStringLiteral("请输入用户名"));
    co_return;
  }
  // An empty result from beginAction ends the press without sending a request.
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // Nothing of this dialog is touched after the await but through the guard.
  co_await sendCodeFor(this, std::move(*action), username);
}

QCoro::Task<void> PasswordResetDialog::sendCodeFor(QPointer<PasswordResetDialog> self, Action action, QString username)
{
  // An empty result ends here without a countdown, so the user can ask again at once.
  const std::optional<Json> sent =
      co_await runAction(sendPasswordResetCode(username), QStringLiteral("正在发送验证码"));
  if (!sent)
    co_return;
  // The toast is shown even if the dialog closed meanwhile; only the countdown needs the dialog,
  // so it starts only while self still points to it and the action is alive.
  showNoticeToast(QStringLiteral("验证码已发送至：") + jsonText(jsonAt(*sent, "to")));
  if (self && action.alive())
    self->startCountdown();
}

void PasswordResetDialog::startCountdown()
{
  // Resets to 60 before starting, so the first tick, one second later, shows 59.
  m_countdown = idleCountdown;
  m_timer.start();
  updateCodeLink();
}

// The form's username, new password and code go to resetAdminPassword in that order; submitForm
// does the sending and the toast.
QCoro::Task<std::optional<Json>> PasswordResetDialog::submit()
{
  Submit how;
  how.send = [](Json form) {
    return resetAdminPassword(jsonText(jsonAt(form, "username")), jsonText(jsonAt(form, "password")),
                              jsonText(jsonAt(form, "code")));
  };
  how.successToast = QStringLiteral("密码重置成功");
  return submitForm(std::move(how));
}

QCoro::Task<void> showPasswordResetDialog(QWidget *page, const Json &admin)
{
  Q_UNUSED(page); // dialogs open on the window's single layer stack
  // Completes when the dialog closes; the dialog is made without a parent.
  co_await showDialog(new PasswordResetDialog(admin));
}

} // namespace tarvik

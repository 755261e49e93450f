/*
 * The alert that creates the first administrator, with username, password, repeated password and
 * e-mail fields, and no way to dismiss it. save() sends "admin.add" through submitForm. Only a
 * successful answer clears the session and restarts the page stack at "/". Closing, refusal or
 * failure returns early and leaves the alert and its entries as they were.
 */
#include "core/accounts/first_admin_alert.h"

#include "core/base/account_requests.h"
#include "core/base/api_client.h"
#include "core/base/session.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alert_parts.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/form_dialog.h"
#include "core/shell/navigator.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

TextInputField *field(const QString &hint, bool hidden)
{
  auto *input = new TextInputField(hint);
  input->setObscureText(hidden);
  return input;
}

} // namespace

std::optional<QString> FirstAdminAlert::checkEmail(const QString &text)
{
  // An empty address gets its own message; any text containing '@' passes.
  if (text.isEmpty())
    return QStringLiteral("请输入邮箱");
  if (!text.contains(u'@'))
    return QStringLiteral("请输入正确的邮箱账号");
  return std::nullopt;
}

FirstAdminAlert::FirstAdminAlert(QWidget *parent)
    : AlertBox(true, parent), m_form(this, Json{{"username", ""}, {"password", ""}, {"email", ""}}),
      m_username(field(QStringLiteral("用户名"), false)), m_password(field(QStringLiteral("密码"), true)),
      m_repeat(field(QStringLiteral("再输入一次密码"), true)),
      m_email(field(QStringLiteral("邮箱账号,作为找回密码的依据"), false))
{
  setObjectName(QStringLiteral("firstAdminAlert"));
  // The alert cannot be dismissed this way; the cancel button is the only way out besides saving.
  setDismissible(false);
  setFixedWidth(400);

  // Checked top to bottom: the password is in the form before the repetition is compared.
  m_form.bindText(m_username, "username", requiredText(QStringLiteral("请输入用户名")));
  m_form.bindText(m_password, "password", requiredText(QStringLiteral("请输入密码"), TextCheck::AsTyped));
  // The repeat field is compared with the password already in the form's record, not with the
  // password field's text.
  m_repeat->setValidator([this](const QString &text) -> std::optional<QString> {
    if (text.isEmpty())
      return QStringLiteral("请再输入一次密码");
    if (text != jsonText(jsonAt(m_form.record(), "password")))
      return QStringLiteral("两次输入的密码不一致");
    return std::nullopt;
  });
  // The repeat field has no key in the record; it is only registered so that validation checks it.
  m_form.addCheckedField(m_repeat, m_repeat);
  m_form.bindText(m_email, "email", checkEmail);

  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(plainText(QStringLiteral("设置管理员"), Colors::black87, 16, QFont::Medium));
  for (TextInputField *input : {m_username, m_password, m_repeat, m_email})
    column->addWidget(input);

  auto *cancel = alertButton(QStringLiteral("取消"), Colors::grey);
  connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); }); // refused while the save runs
  auto *saveButton = alertButton(QStringLiteral("保存"), Colors::accent);
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
  setMainButton(saveButton); // Enter in a field saves, as the button does
  layOutAlert(this, body, {cancel, saveButton});
}

QCoro::Task<void> FirstAdminAlert::save()
{
  Submit how;
  how.status = QStringLiteral("设置管理员");
  how.send = [](Json form) {
    return addAdmin(jsonText(jsonAt(form, "username")), jsonText(jsonAt(form, "password")),
                    jsonText(jsonAt(form, "email")));
  };
  // Nothing arrives when validation fails or the alert closes; a failed answer also returns,
  // keeping the alert open.
  const std::optional<Json> answer = co_await submitForm(this, m_form, std::move(how));
  if (!answer || !isSuccess(*answer))
    co_return;
  // The alert has closed; the token-less session ends, the page stack starts again, and the
  // start-up check leads to the login.
  Session::instance()->clear();
  // keepNoRoute removes every page below the new "/".
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/"), std::nullopt, keepNoRoute);
}

QCoro::Task<void> showFirstAdminAlert()
{
  // Returns as soon as the layer opens, without waiting for the alert to close.
  openDialogLayer(new FirstAdminAlert);
  co_return;
}

} // namespace tarvik

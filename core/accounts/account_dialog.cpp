/*
 * A dialog that adds or edits an administrator: the title depends on whether the account map has a
 * positive id, and the username and password fields are bound to the form with required checks.
 * submit() gives submitForm a Submit. Its send first passes the form to the optional callback,
 * then calls updateAdmin for a positive id or addAdmin otherwise. Its closeWith closes the dialog
 * with the answer's "admin" record.
 */
#include "core/accounts/account_dialog.h"

#include "core/base/account_requests.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

AccountDialog::AccountDialog(Json account, QWidget *parent)
    : FormDialog(jsonInt(jsonAt(account, "id")) > 0 ? QStringLiteral("编辑用户") : QStringLiteral("添加用户"),
                 std::move(account), parent),
      m_username(new TextInputField(QStringLiteral("输入用户名"))),
      m_password(new TextInputField(QStringLiteral("输入密码")))
{
  setObjectName(QStringLiteral("accountDialog"));
  setFixedWidth(420);

  m_password->setObscureText(true);
  form().bindText(m_username, "username", requiredText(QStringLiteral("请输入用户名")));
  form().bindText(m_password, "password", requiredText(QStringLiteral("请输入密码"), TextCheck::AsTyped));

  QVBoxLayout *content = contentLayout();
  content->setSpacing(10);
  content->addWidget(labeledRow(QStringLiteral("用户名"), m_username));
  content->addWidget(labeledRow(QStringLiteral("密码"), m_password));

  QHBoxLayout *buttons = footer({.onSubmit = [this] { submit(); }, .look = FooterLook::Filled});
  buttons->setContentsMargins(0, 10, 0, 0);
  content->addLayout(buttons);
}

QCoro::Task<std::optional<Json>> AccountDialog::submit()
{
  Submit how;
  // The callback is copied into the lambda, so the send step needs nothing of the dialog once it
  // runs.
  how.send = [onSubmitted = m_onSubmitted](Json account) {
    if (onSubmitted)
      onSubmitted(account);
    const qint64 id = jsonInt(jsonAt(account, "id"));
    // An account without an e-mail address is saved with an empty one.
    if (id > 0)
      return updateAdmin(id, jsonText(jsonAt(account, "username")), jsonText(jsonAt(account, "password")),
                         jsonText(jsonAt(account, "email")));
    return addAdmin(jsonText(jsonAt(account, "username")), jsonText(jsonAt(account, "password")), QString());
  };
  how.closeWith = [](const Json &answer) -> std::optional<Json> { return Json{{"admin", jsonAt(answer, "admin")}}; };
  return submitForm(std::move(how));
}

} // namespace tarvik

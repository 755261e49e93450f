#include "core/accounts/account_dialog.h"
#include "core/controls/button_builders.h"

#include "core/base/account_requests.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int labelWidth = 70;

QWidget *row(const QString &label, QWidget *field)
{
  auto *line = new QWidget;
  auto *layout = new QHBoxLayout(line);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto *text = plainText(label, Colors::black87, 14);
  text->setFixedWidth(labelWidth);
  layout->addWidget(text);
  layout->addWidget(field, 1);
  return line;
}

} // namespace

AccountDialog::AccountDialog(Json account, QWidget *parent)
    : FormDialog(QString(), parent),
      m_account(std::move(account)),
      m_username(new TextInputField(QStringLiteral("输入用户名"))),
      m_password(new TextInputField(QStringLiteral("输入密码")))
{
  setObjectName(QStringLiteral("accountDialog"));
  setTitle(id() > 0 ? QStringLiteral("编辑用户") : QStringLiteral("添加用户"));
  setFixedWidth(420);

  m_username->setInitialValue(jsonText(jsonAt(m_account, "username")));
  m_username->setValidator([this](const QString &text) -> std::optional<QString> {
    m_account["username"] = toStd(text);
    return text.isEmpty() ? std::optional<QString>(QStringLiteral("请输入用户名")) : std::nullopt;
  });
  m_password->setObscureText(true);
  m_password->setInitialValue(jsonText(jsonAt(m_account, "password")));
  m_password->setValidator([this](const QString &text) -> std::optional<QString> {
    m_account["password"] = toStd(text);
    return text.isEmpty() ? std::optional<QString>(QStringLiteral("请输入密码")) : std::nullopt;
  });

  QVBoxLayout *content = contentLayout();
  content->setSpacing(10);
  content->addWidget(row(QStringLiteral("用户名"), m_username));
  content->addWidget(row(QStringLiteral("密码"), m_password));

  auto *buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 10, 0, 0);
  buttons->setSpacing(10);
  if (id() > 0) {
    m_deleteButton = filledButton(QStringLiteral("删除"), Colors::redAccent);
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { remove(); });
    buttons->addWidget(m_deleteButton);
  }
  buttons->addStretch(1);
  auto *cancel = filledButton(QStringLiteral("取消"), Colors::grey);
  connect(cancel, &QPushButton::clicked, this, [this] { done(); });
  auto *submitButton = filledButton(QStringLiteral("提交"), Colors::accent);
  connect(submitButton, &QPushButton::clicked, this, [this] { submit(); });
  buttons->addWidget(cancel);
  buttons->addWidget(submitButton);
  content->addLayout(buttons);
}

qint64 AccountDialog::id() const
{
  return jsonInt(jsonAt(m_account, "id"));
}

QCoro::Task<void> AccountDialog::submit()
{
  if (!validateFields({m_username, m_password}))
    co_return;
  if (m_onSubmitted)
    m_onSubmitted(m_account);
  QPointer<AccountDialog> self(this);
  const Json account = m_account;
  showLoading();
  const qint64 accountId = jsonInt(jsonAt(account, "id"));
  // An account without an e-mail address is saved with an empty one.
  Json answer;
  if (accountId > 0)
    answer = co_await updateAdmin(accountId, jsonText(account["username"]), jsonText(account["password"]),
                                  jsonText(jsonAt(account, "email")));
  else
    answer = co_await addAdmin(jsonText(account["username"]), jsonText(account["password"]), QString());
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return;
  }
  hideLoading();
  if (self)
    self->done(Json{{"admin", jsonAt(answer, "admin")}});
}

QCoro::Task<void> AccountDialog::remove()
{
  QPointer<AccountDialog> self(this);
  const qint64 accountId = id();
  const QString name = jsonText(jsonAt(m_account, "username"));
  ConfirmAlertOptions options;
  options.title = QStringLiteral("删除用户");
  options.description = QStringLiteral("确定删除用户 ") + name + QStringLiteral(" ?");
  options.confirmText = QStringLiteral("删除");
  // Awaited into a variable: g++ 12 miscompiles a co_await inside an if condition.
  const bool confirmed = co_await Alerts::askConfirm(options);
  if (!confirmed)
    co_return;
  showLoading();
  const Json answer = co_await deleteAdmin(accountId);
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return;
  }
  showSuccessToast(QStringLiteral("删除成功"));
  if (self)
    self->done(Json{{"deleted", true}});
}

} // namespace tarvik

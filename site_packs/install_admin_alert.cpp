/*
 * Asks for and checks the administrator account given to new websites.
 * showInstallAdminAccountAlert loads the remembered account and binds it to a form held by a
 * shared AccountAlert. It then shows a confirm alert whose handler validates the fields, applies
 * checkAdminAccount and, only on acceptance, stores the account in the shared state and closes.
 * Once the alert ends, the coroutine reads that state to remember and return the account. The
 * shared_ptr lets the handler and the awaiting coroutine see the same record, while the keep
 * checkbox holds only a weak reference.
 */
#include "site_packs/install_admin_alert.h"

#include "core/base/app_state.h"
#include "core/controls/form_binding.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "site_packs/install_settings.h"

#include <QRegularExpression>
#include <QVBoxLayout>
#include <memory>

namespace tarvik {

namespace {

// One list serves both the check and the refusal text, so the two cannot disagree.
const QString specialCharacters = QStringLiteral("-_!@#$%^&*(),.?\":{}|<>");

// Shared by the confirm handler, the keep checkbox and the awaiting coroutine; the binding holds
// the record the fields write into.
struct AccountAlert {
  explicit AccountAlert(QWidget *form, Json account) : binding(form, std::move(account)) {}
  FormBinding binding;
  Json result; // empty until 保存 accepted the account
};

FormBinding::TextValue trimmedText()
{
  return [](const QString &text) { return Json(toStd(text.trimmed())); };
}

// The account and the address lose blanks around them; the password is kept exactly as typed, or
// the websites would be created with a password other than the one the operator knows.
void addField(QVBoxLayout *column, AccountAlert &alert, const QString &label, TextInputField *field, const char *key,
              const QString &emptyMessage, bool secret = false)
{
  column->addWidget(plainText(label, Colors::black87, 14));
  column->addSpacing(5);
  if (secret)
    alert.binding.bindText(field, key, requiredText(emptyMessage, TextCheck::AsTyped));
  else
    alert.binding.bindText(field, key, requiredText(emptyMessage), trimmedText());
  field->setObjectName(QString::fromLatin1(key));
  column->addWidget(field);
  column->addSpacing(10);
}

QWidget *buildAccountForm(const std::shared_ptr<AccountAlert> &alert, QWidget *form)
{
  form->setFixedWidth(370);
  auto *column = new QVBoxLayout(form);
  column->setContentsMargins(0, 15, 0, 0);
  column->setSpacing(0);
  addField(column, *alert, QStringLiteral("账号"), new TextInputField(QStringLiteral("输入网站后台管理员账号")),
           "a_user", QStringLiteral("请输入管理员账号"));
  auto *password = new TextInputField(QStringLiteral("输入网站后台管理员密码"));
  password->setObscureText(true);
  addField(column, *alert, QStringLiteral("密码"), password, "a_pwd", QStringLiteral("请输入管理员密码"), true);
  addField(column, *alert, QStringLiteral("邮箱"), new TextInputField(QStringLiteral("管理员邮箱")), "a_email",
           QStringLiteral("请输入管理员邮箱"));
  auto *keep = new LabeledCheckbox(jsonBool(alert->binding.valueAt("a_cache"), true), 18,
                                   plainText(QStringLiteral("保留账号，下次自动填写。"), Colors::black87, 14));
  keep->setObjectName(QStringLiteral("a_cache"));
  std::weak_ptr<AccountAlert> weak = alert;
  // The box is not a text field of the binding, so its value is written straight into the record.
  // The weak pointer drops the write once the alert state is gone, and it keeps the widget from
  // holding that state alive.
  keep->setOnChanged([weak](bool value) {
    if (auto state = weak.lock())
      state->binding.record()["a_cache"] = value;
  });
  column->addWidget(keep);
  return form;
}

// 保存: the fields, then the account's own rules; the alert closes only with an accepted account.
std::function<QCoro::Task<void>(AlertBox *)> submitAdminAccount(std::shared_ptr<AccountAlert> alert)
{
  return [alert](AlertBox *box) -> QCoro::Task<void> {
    // isDone stops a second accept after the alert is done; a failed validate leaves the alert
    // open.
    if (!box->isDone() && alert->binding.validate()) {
      const Json account = alert->binding.record();
      if (const std::optional<QString> refusal = checkAdminAccount(account)) {
        showNoticeToast(*refusal);
      } else {
        alert->result = account;
        // result is set before done, so the awaiting coroutine finds it when the alert ends.
        box->done(Json(true));
      }
    }
    return QCoro::Task<void>();
  };
}

} // namespace

QString checkAdminPasswordStrength(const QString &password)
{
  // The checks run in this order and only the first failure is reported. Length counts UTF-16 code
  // units.
  if (password.size() < 8)
    return QStringLiteral("密码长度过短，请设置成 8 位以上");
  // This is any character in the CJK Unified Ideographs range U+4E00 to U+9FFF.
  static const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
  if (chinese.match(password).hasMatch())
    return QStringLiteral("密码不能包含中文");
  const bool hasSpecial =
      std::any_of(password.cbegin(), password.cend(), [](QChar c) { return specialCharacters.contains(c); });
  if (!hasSpecial)
    return QStringLiteral("密码必须包含特殊字符：\n") + specialCharacters + QStringLiteral(" 中任何一个");
  static const QRegularExpression upper(QStringLiteral("[A-Z]"));
  static const QRegularExpression lower(QStringLiteral("[a-z]"));
  static const QRegularExpression digit(QStringLiteral("[0-9]"));
  // The score starts at 2 and gains one per criterion, so at least two of the four must hold.
  // "abcdefg!" scores 3 (lower-case only) and is refused, "Abcdefg!" scores 4, and "abcdefghijk!"
  // scores 4 through its length of 12.
  int score = 2;
  score += password.size() >= 12 ? 1 : 0;
  score += upper.match(password).hasMatch() ? 1 : 0;
  score += lower.match(password).hasMatch() ? 1 : 0;
  score += digit.match(password).hasMatch() ? 1 : 0;
  if (score < 4)
    return QStringLiteral("密码过于简单，请加入大小写、特殊字符。");
  return {};
}

std::optional<QString> checkAdminAccount(const Json &account)
{
  const QString user = jsonText(jsonAt(account, "a_user"));
  const QString password = jsonText(jsonAt(account, "a_pwd"));
  // Both values are compared as stored: the user was trimmed and the password was not, so user
  // "admin" with password "admin " passes this test.
  if (user == password)
    return QStringLiteral("账号密码不要设置成一样的，不安全！");
  const QString weakness = checkAdminPasswordStrength(password);
  if (!weakness.isEmpty())
    return weakness;
  return std::nullopt;
}

QCoro::Task<Json> showInstallAdminAccountAlert()
{
  Json account = loadInstallAdminAccount(GlobalState::settingsStore);
  // The remembered values fill the fields only while the operator asked to keep them.
  if (!jsonBool(jsonAt(account, "a_cache"), true))
    account.update(Json{{"a_user", ""}, {"a_pwd", ""}, {"a_email", ""}});
  // The form becomes the alert's content; the binding is created over it before its fields are
  // added.
  auto *form = new QWidget;
  auto alert = std::make_shared<AccountAlert>(form, std::move(account));
  buildAccountForm(alert, form);
  ConfirmAlertOptions options;
  options.title = QStringLiteral("设置网站后台账号");
  options.description = QStringLiteral("请设置网站后台管理员账号密码及邮箱");
  options.confirmText = QStringLiteral("保存");
  options.content = form;
  std::function<QCoro::Task<void>(AlertBox *)> onConfirm = submitAdminAccount(alert);
  QCoro::Task<void> shown = Alerts::showConfirmAlert(std::move(onConfirm), std::move(options));
  co_await shown;
  // Only an accepted account is remembered; cancelling leaves the stored account unchanged.
  if (!alert->result.empty())
    rememberInstallAdminAccount(GlobalState::settingsStore, alert->result);
  co_return alert->result.empty() ? Json::object() : alert->result;
}

} // namespace tarvik

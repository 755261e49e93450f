/*
 * Shows the phone number, password and remember option of the panel account alert, and runs the
 * binding when the alert confirms. The FormBinding holds {"username", "password", "cache"}; the
 * checkbox writes `cache` directly, and the binding validates the two text fields. submit() asks
 * the alert for an action, validates, then hands copies of the record, the shared Accepted state
 * and the shared result to the static bind(). Because bind() gets only these, it can keep running
 * after the form is gone. It checks or binds first, then saves, and it fills `result` and closes
 * the alert only when both steps succeed.
 */
#include "servers/bt_account_bind_form.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "servers/panel_requests.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// The panel vendor's sign-up page, with the referral code it is opened with.
const char *const kSignUpUrl = "https://www.bt.cn/register?invite_code=tarvik";
} // namespace

BtAccountBindForm::BtAccountBindForm(qint64 hostId, Json account, std::shared_ptr<Json> result, QWidget *parent)
    : QWidget(parent), m_hostId(hostId), m_form(this), m_result(std::move(result))
{
  setFixedWidth(320);
  // A missing `cache` counts as true, so an account stored without the flag still pre-fills the
  // fields.
  const bool cache = jsonBool(jsonAt(account, "cache"), true);
  // Fields start filled only when the remembered account says so.
  m_form.record() = Json{{"username", cache ? jsonAt(account, "username") : Json("")},
                         {"password", cache ? jsonAt(account, "password") : Json("")},
                         {"cache", cache}};
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 10, 0, 0);
  column->setSpacing(10);

  column->addWidget(plainText(QStringLiteral("宝塔官方规定中文版宝塔面板必须绑定账号"), Colors::black87, 12));

  m_phone = m_form.bindText(new TextInputField(QStringLiteral("手机号")), "username",
                            [](const QString &text) -> std::optional<QString> {
                              // Only the length is checked: exactly 11 characters, of any kind.
                              if (text.size() != 11)
                                return QStringLiteral("请输入正确的手机号");
                              return std::nullopt;
                            });
  column->addWidget(m_phone);

  m_password = m_form.bindText(new TextInputField(QStringLiteral("密码")), "password",
                               requiredText(QStringLiteral("请输入密码"), TextCheck::AsTyped));
  column->addWidget(withRevealButton(m_password));

  auto *footer = new QHBoxLayout;
  m_cache = new LabeledCheckbox(cache, 18, plainText(QStringLiteral("下次自动使用该账号"), Colors::black87, 13));
  // The box writes straight into the record and has no validation of its own.
  m_cache->setOnChanged([this](bool value) { m_form.record()["cache"] = value; });
  footer->addWidget(m_cache);
  footer->addStretch(1);
  TextLabel *signUp = smallText(QStringLiteral("注册宝塔账号"), {.color = Colors::accent, .maxLines = 1, .onTap = [] {
                                                                   openInBrowser(QString::fromLatin1(kSignUpUrl));
                                                                 }});
  footer->addWidget(signUp);
  column->addLayout(footer);
}

QCoro::Task<void> BtAccountBindForm::submit(AlertBox *alert)
{
  std::optional<DialogBase::Action> action = alert->beginAction();
  // Without an action from the alert, or with a field failing validation, nothing is sent.
  if (!action || !m_form.validate())
    co_return;
  // bind is static and receives copies and shared pointers only, so it never touches `this` after
  // it suspends.
  co_await bind(std::move(*action), m_hostId, m_form.record(), m_accepted, m_result);
}

QCoro::Task<void> BtAccountBindForm::bind(DialogBase::Action action, qint64 hostId, Json account,
                                          std::shared_ptr<Accepted> accepted, std::shared_ptr<Json> result)
{
  const QString username = jsonText(jsonAt(account, "username"));
  const QString password = jsonText(jsonAt(account, "password"));
  {
    // The spinner lives in this inner block, so it is gone before the result is stored and the
    // alert is closed.
    BusyScope spinner(QStringLiteral("正在绑定宝塔账号"));
    // A binding that went through is not repeated when only remembering it failed.
    if (!(accepted->any && accepted->username == username && accepted->password == password)) {
      const Json answer =
          co_await (hostId < 1 ? checkBtAccount(username, password) : bindBtAccount(hostId, username, password));
      if (!isSuccess(answer)) {
        showErrorToast(answerMessage(answer));
        co_return;
      }
      *accepted = {username, password, true};
    }
    const Json saved = co_await saveBtAccount(username, password);
    if (!isSuccess(saved)) {
      // The first step has happened in the backend; say so, so that the operator knows a retry
      // only has to remember the account.
      const QString done = hostId < 1 ? QStringLiteral("宝塔账号验证成功") : QStringLiteral("宝塔账号绑定成功");
      showErrorToast(done + QStringLiteral("，但保存账号失败：") + answerMessage(saved));
      co_return;
    }
  }
  *result = Json{{"username", toStd(username)},
                 {"password", toStd(password)},
                 {"cache", jsonBool(jsonAt(account, "cache"), true)}};
  // The opener reads the account from `result`, not from this closing value.
  action.close(Json(true));
}

} // namespace tarvik

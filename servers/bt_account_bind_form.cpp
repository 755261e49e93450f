#include "servers/bt_account_bind_form.h"

#include "core/base/api_client.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"
#include "servers/form_parts.h"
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
    : QWidget(parent), m_hostId(hostId), m_account(std::move(account)), m_result(std::move(result))
{
  setFixedWidth(320);
  const bool cache = jsonBool(jsonAt(m_account, "cache"), true);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 10, 0, 0);
  column->setSpacing(10);

  column->addWidget(plainText(QStringLiteral("宝塔官方规定中文版宝塔面板必须绑定账号"), Colors::black87, 12));

  m_phone = new TextInputField(QStringLiteral("手机号"));
  m_phone->setInitialValue(cache ? jsonText(jsonAt(m_account, "username")) : QString());
  m_phone->setValidator([this](const QString &text) -> std::optional<QString> {
    if (text.size() != 11)
      return QStringLiteral("请输入正确的手机号");
    m_account["username"] = toStd(text);
    return std::nullopt;
  });
  column->addWidget(m_phone);

  m_password = new TextInputField(QStringLiteral("密码"));
  m_password->setInitialValue(cache ? jsonText(jsonAt(m_account, "password")) : QString());
  m_password->setValidator([this](const QString &text) -> std::optional<QString> {
    if (text.isEmpty())
      return QStringLiteral("请输入密码");
    m_account["password"] = toStd(text);
    return std::nullopt;
  });
  column->addWidget(withRevealButton(m_password));

  auto *footer = new QHBoxLayout;
  m_cache = new LabeledCheckbox(cache, 18, plainText(QStringLiteral("下次自动使用该账号"), Colors::black87, 13));
  m_cache->setOnChanged([this](bool value) { m_account["cache"] = value; });
  footer->addWidget(m_cache);
  footer->addStretch(1);
  TextLabel *signUp = smallText(QStringLiteral("注册宝塔账号"),
                                {.color = Colors::accent, .maxLines = 1, .onTap = [] {
                                   openInBrowser(QString::fromLatin1(kSignUpUrl));
                                 }});
  footer->addWidget(signUp);
  column->addLayout(footer);
}

QCoro::Task<void> BtAccountBindForm::submit(AlertBox *alert)
{
  if (m_busy)
    co_return;
  if (!validateFields({m_phone, m_password}))
    co_return;
  m_busy = true;
  QPointer<BtAccountBindForm> self(this);
  QPointer<AlertBox> box(alert);
  const QString username = jsonText(jsonAt(m_account, "username"));
  const QString password = jsonText(jsonAt(m_account, "password"));
  showLoading(QStringLiteral("正在绑定宝塔账号"));

  if (!(m_accepted && m_acceptedUser == username && m_acceptedPassword == password)) {
    Json answer;
    if (m_hostId < 1)
      answer = co_await checkBtAccount(username, password);
    else
      answer = co_await bindBtAccount(m_hostId, username, password);
    if (!self)
      co_return;
    if (!isSuccess(answer)) {
      showErrorToast(answerMessage(answer));
      m_busy = false;
      co_return;
    }
    m_accepted = true;
    m_acceptedUser = username;
    m_acceptedPassword = password;
  }

  const Json saved = co_await saveBtAccount(username, password);
  if (!self)
    co_return;
  m_busy = false;
  if (!isSuccess(saved)) {
    // The first step has happened in the backend; say so, so that the operator knows a retry
    // only has to remember the account.
    const QString done = m_hostId < 1 ? QStringLiteral("宝塔账号验证成功") : QStringLiteral("宝塔账号绑定成功");
    showErrorToast(done + QStringLiteral("，但保存账号失败：") + answerMessage(saved));
    co_return;
  }
  hideLoading();
  Json account = Json::object();
  account["username"] = toStd(username);
  account["password"] = toStd(password);
  account["cache"] = jsonBool(jsonAt(m_account, "cache"), true);
  *m_result = account;
  if (box)
    box->done(Json(true));
}

} // namespace tarvik

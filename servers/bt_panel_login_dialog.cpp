#include "servers/bt_panel_login_dialog.h"

#include "core/base/api_client.h"
#include "core/controls/button_builders.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"
#include "servers/form_parts.h"
#include "servers/panel_login_text.h"
#include "servers/panel_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr uint kRefreshIcon = 0xE5D5;
constexpr uint kInfoIcon = 0xE88F;

Json emptyLogin()
{
  Json login = Json::object();
  login["panel_url"] = "";
  login["username"] = "";
  login["password"] = "";
  return login;
}

QLabel *fieldLabel(const QString &text)
{
  auto *label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setFont(textFont(14));
  return label;
}

} // namespace

BtPanelLoginDialog::BtPanelLoginDialog(qint64 hostId, QWidget *parent)
    : FormDialog(QStringLiteral("宝塔面板"), parent), m_hostId(hostId), m_panelLogin(emptyLogin())
{
  render();
}

void BtPanelLoginDialog::render()
{
  if (m_body) {
    m_body->hide();
    m_body->deleteLater();
  }
  m_username = nullptr;
  m_password = nullptr;
  m_body = new QWidget;
  m_body->setFixedSize(457, 220);
  auto *column = new QVBoxLayout(m_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto *tabs = new QHBoxLayout;
  tabs->setSpacing(0);
  tabs->addStretch(1);
  tabs->addWidget(choiceButton(QStringLiteral("账号密码"), m_loginType == u"account",
                               [this] { setLoginType(QStringLiteral("account")); }));
  tabs->addWidget(choiceButton(QStringLiteral("临时授权"), m_loginType == u"temp",
                               [this] { setLoginType(QStringLiteral("temp")); }));
  tabs->addStretch(1);
  column->addLayout(tabs);

  column->addWidget(m_loginType == u"temp" ? tempTab() : accountTab());
  column->addStretch(1);

  if (!m_panelNotice.isEmpty()) {
    TextLabel *notice = smallText(m_panelNotice + QStringLiteral("，点我可复制端口到粘贴板。"),
                                  {.color = Colors::red, .maxLines = 0, .onTap = [this] { copyBtPanelPort(); }});
    notice->setObjectName(QStringLiteral("panelNotice"));
    column->addWidget(notice);
  }

  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  buttons->addWidget(flatButton(QStringLiteral("仅复制地址"), [this] { copyBtPanelUrl(); }));
  buttons->addWidget(raisedButton(QStringLiteral("复制面板信息"), [this] { copyBtPanelInfo(); }));
  column->addLayout(buttons);

  contentLayout()->addWidget(m_body);
}

QWidget *BtPanelLoginDialog::accountTab()
{
  auto *tab = new QWidget;
  auto *column = new QVBoxLayout(tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto *addressRow = new QHBoxLayout;
  addressRow->setSpacing(6);
  addressRow->addWidget(fieldLabel(QStringLiteral("地址:")));
  TextLabel *link = smallText(jsonText(jsonAt(m_panelLogin, "panel_url")),
                              {.color = Colors::accent, .maxLines = 1, .onTap = [this] { openBtPanelUrl(); }});
  link->setObjectName(QStringLiteral("panelUrl"));
  link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  addressRow->addWidget(link, 1);
  column->addLayout(addressRow);

  // Account and password are taken as typed, without trimming.
  m_username = new TextInputField(QStringLiteral("请输入账号"));
  m_username->setFixedWidth(170);
  m_username->setInitialValue(jsonText(jsonAt(m_panelLogin, "username")));
  m_username->setValidator([this](const QString &text) -> std::optional<QString> {
    if (text.isEmpty())
      return QStringLiteral("请输入账号");
    if (text.size() < 3)
      return QStringLiteral("账号长度不能小于3位");
    m_panelLogin["username"] = toStd(text);
    return std::nullopt;
  });
  m_password = new TextInputField(QStringLiteral("请输入密码"));
  m_password->setInitialValue(jsonText(jsonAt(m_panelLogin, "password")));
  m_password->setValidator([this](const QString &text) -> std::optional<QString> {
    if (text.isEmpty())
      return QStringLiteral("请输入密码");
    if (text.size() < 5)
      return QStringLiteral("密码长度不能小于5位");
    m_panelLogin["password"] = toStd(text);
    return std::nullopt;
  });
  QWidget *passwordBox = withRevealButton(m_password);
  passwordBox->setFixedWidth(170 + 30);
  if (m_passwordShown) {
    if (auto *reveal = passwordBox->findChild<QToolButton *>(QStringLiteral("revealButton")))
      reveal->setChecked(true);
  }
  if (auto *reveal = passwordBox->findChild<QToolButton *>(QStringLiteral("revealButton")))
    connect(reveal, &QToolButton::toggled, this, [this](bool shown) { m_passwordShown = shown; });

  auto *row = new QHBoxLayout;
  row->setSpacing(6);
  row->addWidget(fieldLabel(QStringLiteral("账号:")));
  row->addWidget(m_username);
  row->addSpacing(6);
  row->addWidget(fieldLabel(QStringLiteral("密码:")));
  row->addWidget(passwordBox);
  QWidget *reset = iconTextButton(iconLabel(Icon{kRefreshIcon, 24, Colors::accent}), [this] { resetBtPanelLogin(); },
                                  plainText(QStringLiteral("重置"), Colors::accent, 14), {}, QStringLiteral("重置账号密码"), 2);
  reset->setObjectName(QStringLiteral("resetPanelLogin"));
  row->addWidget(reset);
  row->addStretch(1);
  column->addLayout(row);
  return tab;
}

QWidget *BtPanelLoginDialog::tempTab()
{
  auto *tab = new QWidget;
  auto *column = new QVBoxLayout(tab);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto *linkRow = new QHBoxLayout;
  linkRow->setSpacing(6);
  linkRow->addWidget(fieldLabel(QStringLiteral("临时授权:")));
  TextLabel *link = smallText(jsonText(jsonAt(m_panelLogin, "panel_url")),
                              {.color = Colors::accent, .maxLines = 1, .onTap = [this] { openBtPanelUrl(); }});
  link->setObjectName(QStringLiteral("panelUrl"));
  link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  linkRow->addWidget(link, 1);
  column->addLayout(linkRow);

  const QStringList notes{QStringLiteral("临时授权生成后1小时内使用有效，为一次性授权，使用后立即失效"),
                          QStringLiteral("使用临时授权登录面板后1小时内拥有面板所有权限，请勿在公共场合发布临时授权连接"),
                          QStringLiteral("授权连接信息仅在此处显示一次，若在使用前忘记，请重新生成")};
  for (const QString &note : notes) {
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(iconLabel(Icon{kInfoIcon, 12, Colors::grey}), 0, Qt::AlignTop);
    row->addWidget(plainText(note, Colors::grey, 11), 1);
    column->addLayout(row);
  }
  return tab;
}

QCoro::Task<void> BtPanelLoginDialog::loadBtPanelLogin()
{
  QPointer<BtPanelLoginDialog> self(this);
  showLoading();
  const Json answer = co_await getBtPanelLogin(m_hostId, m_loginType);
  if (!self)
    co_return;
  if (isSuccess(answer)) {
    Json login = emptyLogin();
    const Json &loaded = jsonAt(answer, "bt_default");
    for (const char *key : {"panel_url", "username", "password"})
      login[key] = toStd(jsonText(jsonAt(loaded, key)));
    m_panelLogin = login;
    m_panelNotice = jsonText(jsonAt(answer, "msg"));
    hideLoading();
  } else {
    showErrorToast(answerMessage(answer));
  }
  render();
}

QCoro::Task<void> BtPanelLoginDialog::setLoginType(const QString &type)
{
  m_loginType = type;
  render();
  co_await loadBtPanelLogin();
}

QCoro::Task<void> BtPanelLoginDialog::openBtPanelUrl()
{
  if (!m_panelNotice.isEmpty()) {
    showNoticeToast(m_panelNotice);
    co_return;
  }
  co_await openInBrowser(jsonText(jsonAt(m_panelLogin, "panel_url")));
}

QCoro::Task<void> BtPanelLoginDialog::resetBtPanelLogin()
{
  if (!m_panelNotice.isEmpty()) {
    showNoticeToast(m_panelNotice);
    co_return;
  }
  if (!m_username || !validateFields({m_username, m_password}))
    co_return;
  QPointer<BtPanelLoginDialog> self(this);
  showLoading(QStringLiteral("重置账号密码"));
  const Json answer = co_await setBtPanelLogin(m_hostId, jsonText(jsonAt(m_panelLogin, "panel_url")),
                                               jsonText(jsonAt(m_panelLogin, "username")),
                                               jsonText(jsonAt(m_panelLogin, "password")));
  if (!self)
    co_return;
  if (isSuccess(answer))
    showSuccessToast(QStringLiteral("重置成功"));
  else
    showErrorToast(answerMessage(answer));
}

void BtPanelLoginDialog::copyBtPanelInfo()
{
  copyToClipboard(panelInfoText(m_loginType, m_panelLogin), QStringLiteral("已成功复制到粘贴板"));
}

void BtPanelLoginDialog::copyBtPanelUrl()
{
  copyToClipboard(jsonText(jsonAt(m_panelLogin, "panel_url")), QStringLiteral("已成功复制到粘贴板"));
}

void BtPanelLoginDialog::copyBtPanelPort()
{
  const int port = panelUrlPort(jsonText(jsonAt(m_panelLogin, "panel_url")));
  if (port < 0) {
    showErrorToast(QStringLiteral("无法识别面板地址的端口"));
    return;
  }
  copyToClipboard(QString::number(port), QStringLiteral("已成功复制到粘贴板"));
}

} // namespace tarvik

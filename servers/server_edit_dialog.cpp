#include "servers/server_edit_dialog.h"

#include "core/base/api_client.h"
#include "core/base/crypto.h"
#include "core/controls/button_builders.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"
#include "servers/bt_panel_dialogs.h"
#include "servers/form_parts.h"
#include "servers/key_pair_edit_dialog.h"
#include "servers/key_pair_requests.h"
#include "servers/server_form_checks.h"
#include "servers/ssh_authorization.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr uint kInfoIcon = 0xE88F;
constexpr int kPanelNeedsAccount = -10;

struct PanelChoice {
  const char *value;
  const char *label;
};
constexpr PanelChoice kPanels[] = {{"bt", "宝塔中文版"}, {"aaPanel", "宝塔海外版"}, {"installed", "已安装"}};

Json newServerForm()
{
  Json form = Json::object();
  form["name"] = "";
  form["port"] = 22;
  form["user"] = "root";
  form["password"] = "";
  form["ssh_id"] = 0;
  form["alias"] = "";
  form["panel_name"] = "bt";
  form["bt_username"] = "";
  return form;
}

} // namespace

ServerEditDialog::ServerEditDialog(std::optional<Json> values, QWidget *parent)
    : FormDialog(values ? QStringLiteral("编辑服务器") : QStringLiteral("添加服务器"), parent),
      m_editing(values.has_value()),
      m_form(values && values->is_object() ? *values : newServerForm())
{
  // A record from the backend carries its password encrypted for this session.
  if (m_form.contains("password"))
    m_form["password"] = toStd(decryptText(jsonText(m_form["password"]), true));
  if (jsonText(jsonAt(m_form, "password")).isEmpty() && jsonInt(jsonAt(m_form, "ssh_id")) > 0)
    m_authMode = QStringLiteral("ssh");

  auto *content = new QWidget;
  content->setFixedWidth(420);
  content->setMinimumHeight(370);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  // 服务器IP and 端口
  m_address = new TextInputField(QStringLiteral("输入服务器IP"));
  m_address->setInitialValue(jsonText(jsonAt(m_form, "name")));
  m_address->setValidator([this](const QString &text) -> std::optional<QString> {
    if (const QString error = checkServerAddress(text); !error.isEmpty())
      return error;
    m_form["name"] = toStd(text.trimmed());
    return std::nullopt;
  });
  m_port = new TextInputField(QStringLiteral("端口"));
  m_port->setFixedWidth(90);
  m_port->setInitialValue(jsonText(jsonAt(m_form, "port")));
  m_port->setValidator([this](const QString &text) -> std::optional<QString> {
    if (const QString error = checkSshPort(text); !error.isEmpty())
      return error;
    m_form["port"] = text.trimmed().toInt();
    return std::nullopt;
  });
  auto *addressRow = new QWidget;
  auto *addressLayout = new QHBoxLayout(addressRow);
  addressLayout->setContentsMargins(0, 0, 0, 0);
  addressLayout->setSpacing(8);
  addressLayout->addWidget(m_address, 1);
  addressLayout->addWidget(m_port);
  column->addWidget(labeledRow(QStringLiteral("服务器IP"), addressRow));

  // SSH账号
  m_user = new TextInputField(QStringLiteral("输入SSH账号"));
  m_user->setInitialValue(jsonText(jsonAt(m_form, "user")));
  m_user->setValidator([this](const QString &text) -> std::optional<QString> {
    if (text.trimmed().isEmpty())
      return QStringLiteral("请输入SSH账号");
    m_form["user"] = toStd(text.trimmed());
    return std::nullopt;
  });
  column->addWidget(labeledRow(QStringLiteral("SSH账号"), m_user));

  // 验证方式
  auto *modes = new QWidget;
  auto *modeLayout = new QHBoxLayout(modes);
  modeLayout->setContentsMargins(0, 0, 0, 0);
  modeLayout->setSpacing(0);
  m_pwdChoice = choiceButton(QStringLiteral("密码验证"), true, [this] { setAuthMode(QStringLiteral("pwd")); });
  m_sshChoice = choiceButton(QStringLiteral("密钥验证"), false, [this] { setAuthMode(QStringLiteral("ssh")); });
  modeLayout->addWidget(m_pwdChoice);
  modeLayout->addWidget(m_sshChoice);
  modeLayout->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("验证方式"), modes));

  // 密码: taken exactly as typed (a password may begin or end with a blank).
  m_password = new TextInputField(QStringLiteral("请输入SSH密码"));
  m_password->setInitialValue(jsonText(jsonAt(m_form, "password")));
  m_password->setValidator([this](const QString &text) -> std::optional<QString> {
    if (text.isEmpty())
      return QStringLiteral("请输入SSH密码");
    m_form["password"] = toStd(text);
    return std::nullopt;
  });
  m_passwordRow = labeledRow(QStringLiteral("密码"), withRevealButton(m_password));
  column->addWidget(m_passwordRow);

  // 密钥对
  auto *keyRow = new QWidget;
  m_keyLayout = new QHBoxLayout(keyRow);
  m_keyLayout->setContentsMargins(0, 0, 0, 0);
  m_keyLayout->setSpacing(8);
  m_keyLayout->addWidget(flatButton(QStringLiteral("创建密钥对"), [this] { createKeyPair(); }));
  fillKeyPairSelect();
  m_keyPairRow = labeledRow(QStringLiteral("密钥对"), keyRow);
  column->addWidget(m_keyPairRow);

  // 别名
  m_alias = new TextInputField(QStringLiteral("给服务器设置个别名便于记忆，可为空"));
  m_alias->setInitialValue(jsonText(jsonAt(m_form, "alias")));
  m_alias->setValidator([this](const QString &text) -> std::optional<QString> {
    m_form["alias"] = toStd(text.trimmed());
    return std::nullopt;
  });
  column->addWidget(labeledRow(QStringLiteral("别名"), m_alias));

  // 安装面板: at most one box ticked; a registered server's panel cannot be changed here.
  auto *panels = new QWidget;
  auto *panelLayout = new QHBoxLayout(panels);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(14);
  const QString panelName = jsonText(jsonAt(m_form, "panel_name"));
  for (const PanelChoice &choice : kPanels) {
    const QString value = QString::fromUtf8(choice.value);
    auto *box = new LabeledCheckbox(panelName == value, 18, bodyText(QString::fromUtf8(choice.label),
                                                                      {.color = Colors::black87, .maxLines = 1, .onTap = {}}));
    box->setObjectName(value);
    box->setDisabled(m_editing);
    box->setOnChanged([this, value](bool ticked) {
      m_form["panel_name"] = ticked ? toStd(value) : std::string();
      showPanelChoice();
    });
    m_panelBoxes << box;
    panelLayout->addWidget(box);
  }
  QWidget *info = iconLabel(Icon{kInfoIcon, 18, Colors::grey});
  info->setToolTip(QStringLiteral("自动检测，已安装了宝塔面板不会再次安装。"));
  panelLayout->addWidget(info);
  panelLayout->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("安装面板"), panels));

  column->addStretch(1);
  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  buttons->addWidget(flatButton(QStringLiteral("取消"), [this] { done(std::nullopt); }));
  buttons->addWidget(raisedButton(QStringLiteral("提交"), [this] { submitServerForm(); }));
  column->addLayout(buttons);

  contentLayout()->addWidget(content);
  showAuthMode();
}

void ServerEditDialog::setAuthMode(const QString &mode)
{
  m_authMode = mode;
  showAuthMode();
}

void ServerEditDialog::showAuthMode()
{
  const bool pwd = m_authMode != u"ssh";
  setChoiceSelected(m_pwdChoice, pwd);
  setChoiceSelected(m_sshChoice, !pwd);
  m_passwordRow->setVisible(pwd);
  m_keyPairRow->setVisible(!pwd);
}

void ServerEditDialog::showPanelChoice()
{
  const QString panelName = jsonText(jsonAt(m_form, "panel_name"));
  for (LabeledCheckbox *box : std::as_const(m_panelBoxes))
    box->setValue(box->objectName() == panelName);
}

void ServerEditDialog::fillKeyPairSelect()
{
  // The hint tells whether there is anything to choose from, so the control is made anew.
  const qint64 sshId = jsonInt(jsonAt(m_form, "ssh_id"));
  auto *select = new DropdownSelect(m_keyPairs.empty() ? QStringLiteral("暂无密钥请先创建密钥对")
                                                       : QStringLiteral("请选择SSH密钥"),
                                    sshId > 0 ? QString::number(sshId) : QString(), m_keyPairs);
  select->setValidator([this](const std::optional<QString> &id) -> std::optional<QString> {
    if (!id || id->isEmpty())
      return QStringLiteral("请选择SSH密钥对");
    m_form["ssh_id"] = id->toLongLong();
    return std::nullopt;
  });
  if (m_keyPairSelect) {
    m_keyLayout->replaceWidget(m_keyPairSelect, select);
    m_keyPairSelect->hide();
    m_keyPairSelect->deleteLater();
  } else {
    m_keyLayout->insertWidget(0, select, 1);
  }
  m_keyPairSelect = select;
}

QCoro::Task<void> ServerEditDialog::loadServerKeyPairs()
{
  QPointer<ServerEditDialog> self(this);
  showLoading();
  const Json answer = co_await searchKeyPairs();
  if (!self)
    co_return;
  if (const std::optional<Json> list = answerList(answer, "ssh_list"))
    m_keyPairs = *list;
  fillKeyPairSelect();
}

QCoro::Task<void> ServerEditDialog::createKeyPair()
{
  QPointer<ServerEditDialog> self(this);
  const std::optional<Json> created = co_await showKeyPairEditDialog(this);
  if (!self || !created || !created->is_object())
    co_return;
  m_keyPairs.push_back(*created);
  m_form["ssh_id"] = jsonInt(jsonAt(*created, "id"));
  fillKeyPairSelect();
}

QCoro::Task<void> ServerEditDialog::submitServerForm()
{
  if (m_submitting)
    co_return;
  m_submitting = true;
  QPointer<ServerEditDialog> self(this);
  for (;;) {
    QList<FormField *> fields{m_address, m_port, m_user};
    if (m_authMode == u"ssh")
      fields << m_keyPairSelect;
    else
      fields << m_password;
    fields << m_alias;
    if (!validateFields(fields))
      break;
    if (jsonText(jsonAt(m_form, "panel_name")).isEmpty())
      m_form["panel_name"] = "installed";
    if (m_authMode == u"ssh")
      m_form["password"] = "";
    else
      m_form["ssh_id"] = 0;

    const bool agreed = co_await confirmSshAuthorization();
    if (!self)
      co_return;
    if (!agreed)
      break;

    showLoading(m_editing ? QStringLiteral("提交修改") : QStringLiteral("添加服务器"));
    const Json answer = co_await saveServer(m_form);
    if (!self)
      co_return;
    if (isSuccess(answer)) {
      hideLoading();
      done(jsonAt(answer, "host"));
      co_return;
    }
    if (jsonInt(jsonAt(answer, "code")) != kPanelNeedsAccount) {
      showErrorToast(answerMessage(answer));
      break;
    }
    // The Chinese panel edition needs a vendor account: bind one, then send again.
    hideLoading();
    const Json account = co_await showBtAccountBindAlert(this);
    if (!self)
      co_return;
    if (!account.is_object() || account.empty())
      break;
    m_form["bt_username"] = toStd(jsonText(jsonAt(account, "username")));
  }
  m_submitting = false;
}

QCoro::Task<std::optional<Json>> showServerEditDialog(QWidget *, std::optional<Json> values)
{
  auto *dialog = new ServerEditDialog(std::move(values));
  Completion<std::optional<Json>> closed = dialog->completion();
  openDialogLayer(dialog);
  dialog->loadServerKeyPairs();
  co_return co_await closed;
}

} // namespace tarvik

/*
 * Runs the add or edit server form: a FormDialog whose record starts from the given server or from
 * defaults, with bound fields for address, port, SSH user, password or key pair, alias and panel.
 * The chosen login mode decides whether the password row or the key-pair row is shown, and
 * readyForm clears the other credential before sending. Key pairs load once the dialog is shown
 * and can also be created from it, which rebuilds the key-pair select. Submitting validates, asks
 * for SSH authorization and saves, going round again when the backend asks for a panel account.
 */
#include "servers/server_edit_dialog.h"

#include "core/base/api_client.h"
#include "core/base/crypto.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/segmented_choice.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "servers/bt_panel_dialogs.h"
#include "servers/key_pair_edit_dialog.h"
#include "servers/key_pair_requests.h"
#include "servers/server_form_checks.h"
#include "servers/server_requests.h"
#include "servers/ssh_authorization.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Answer code from saveServer after which an account is bound through showBtAccountBindAlert and
// the save is retried.
constexpr int kPanelNeedsAccount = -10;

struct PanelChoice {
  const char *value;
  const char *label;
};
// Each value is both what panel_name holds and the object name of its checkbox, which
// showPanelChoice compares against.
constexpr PanelChoice kPanels[] = {{"bt", "宝塔中文版"}, {"aaPanel", "宝塔海外版"}, {"installed", "已安装"}};

// Defaults for a new server: port 22, user root, no key pair and the Chinese panel preselected.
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

// The record the form starts from: a copy of the given one with its password decrypted (a record
// from the backend carries it encrypted for this session), or a new server.
Json startingForm(const std::optional<Json> &values)
{
  // A value that is not an object gives the defaults instead, while m_editing still follows
  // whether a value was passed.
  Json form = values && values->is_object() ? *values : newServerForm();
  if (form.contains("password"))
    form["password"] = toStd(decryptText(jsonText(form["password"]), true));
  return form;
}

Json trimmedText(const QString &text)
{
  return Json(toStd(text.trimmed()));
}

} // namespace

ServerEditDialog::ServerEditDialog(std::optional<Json> values, QWidget *parent)
    : FormDialog(values ? QStringLiteral("编辑服务器") : QStringLiteral("添加服务器"), startingForm(values), parent),
      m_editing(values.has_value())
{
  // A record with an empty password and an ssh_id above zero opens in key-pair mode; showAuthMode
  // treats every other mode as password login.
  if (jsonText(jsonAt(record(), "password")).isEmpty() && jsonInt(jsonAt(record(), "ssh_id")) > 0)
    m_authMode = QStringLiteral("ssh");

  QVBoxLayout *column = addFormColumn(420);
  column->parentWidget()->setMinimumHeight(370);

  // 服务器IP and 端口
  const auto failure = [](const QString &error) {
    // The check functions return an empty string when the text is fine; this turns that into no
    // error.
    return error.isEmpty() ? std::nullopt : std::optional<QString>(error);
  };
  m_address = form().bindText(
      new TextInputField(QStringLiteral("输入服务器IP")), "name",
      [failure](const QString &text) { return failure(checkServerAddress(text)); }, trimmedText);
  m_port = form().bindText(
      new TextInputField(QStringLiteral("端口")), "port",
      [failure](const QString &text) { return failure(checkSshPort(text)); },
      [](const QString &text) { return Json(text.trimmed().toInt()); });
  m_port->setFixedWidth(90);
  auto *addressRow = new QWidget;
  QHBoxLayout *addressLayout = rowOf(addressRow, 8);
  addressLayout->addWidget(m_address, 1);
  addressLayout->addWidget(m_port);
  column->addWidget(labeledRow(QStringLiteral("服务器IP"), addressRow));

  // SSH账号
  m_user = form().bindText(
      new TextInputField(QStringLiteral("输入SSH账号")), "user",
      [](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
          return QStringLiteral("请输入SSH账号");
        return std::nullopt;
      },
      trimmedText);
  column->addWidget(labeledRow(QStringLiteral("SSH账号"), m_user));

  // 验证方式
  auto *modes = new QWidget;
  QHBoxLayout *modeLayout = rowOf(modes, 0);
  m_authChoice = new SegmentedChoice({QStringLiteral("密码验证"), QStringLiteral("密钥验证")}, 0);
  connect(m_authChoice, &SegmentedChoice::picked, this,
          [this](int index) { setAuthMode(index == 0 ? QStringLiteral("pwd") : QStringLiteral("ssh")); });
  modeLayout->addWidget(m_authChoice);
  modeLayout->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("验证方式"), modes));

  // 密码: taken exactly as typed (a password may begin or end with a blank). Checked only while
  // it is shown (password login).
  m_password = form().bindText(new TextInputField(QStringLiteral("请输入SSH密码")), "password",
                               requiredText(QStringLiteral("请输入SSH密码"), TextCheck::AsTyped));
  m_passwordRow = labeledRow(QStringLiteral("密码"), withRevealButton(m_password));
  column->addWidget(m_passwordRow);

  // 密钥对
  auto *keyRow = new QWidget;
  m_keyLayout = rowOf(keyRow, 8);
  m_keyLayout->addWidget(flatButton(QStringLiteral("创建密钥对"), [this] { createKeyPair(); }));
  fillKeyPairSelect();
  m_keyPairRow = labeledRow(QStringLiteral("密钥对"), keyRow);
  column->addWidget(m_keyPairRow);

  // 别名
  m_alias = form().bindText(new TextInputField(QStringLiteral("给服务器设置个别名便于记忆，可为空")), "alias", {},
                            trimmedText);
  column->addWidget(labeledRow(QStringLiteral("别名"), m_alias));

  // 安装面板: at most one box ticked; a registered server's panel cannot be changed here.
  auto *panels = new QWidget;
  QHBoxLayout *panelLayout = rowOf(panels, 14);
  const QString panelName = jsonText(jsonAt(record(), "panel_name"));
  for (const PanelChoice &choice : kPanels) {
    const QString value = QString::fromUtf8(choice.value);
    auto *box = new LabeledCheckbox(
        panelName == value, 18,
        bodyText(QString::fromUtf8(choice.label), {.color = Colors::black87, .maxLines = 1, .onTap = {}}));
    box->setObjectName(value);
    // While editing the boxes are disabled, so panel_name stays as loaded.
    box->setDisabled(m_editing);
    box->setOnChanged([this, value](bool ticked) {
      // Unticking stores an empty panel_name, which readyForm later sends as installed; ticking
      // one box resyncs all three, so at most one stays ticked.
      record()["panel_name"] = ticked ? toStd(value) : std::string();
      showPanelChoice();
    });
    m_panelBoxes << box;
    panelLayout->addWidget(box);
  }
  QWidget *info = iconLabel(Icon{Icons::infoOutline, 18, Colors::grey});
  info->setToolTip(QStringLiteral("自动检测，已安装了宝塔面板不会再次安装。"));
  panelLayout->addWidget(info);
  panelLayout->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("安装面板"), panels));

  column->addStretch(1);
  column->addLayout(footer({.onSubmit = [this] { submitServerForm(); }}));
  // Applied only once every row exists, since it touches the choice and both the password and
  // key-pair rows.
  showAuthMode();
}

void ServerEditDialog::setAuthMode(const QString &mode)
{
  m_authMode = mode;
  showAuthMode();
}

void ServerEditDialog::showAuthMode()
{
  // Any mode other than ssh counts as password login, an empty one included.
  const bool pwd = m_authMode != u"ssh";
  m_authChoice->setSelected(pwd ? 0 : 1);
  m_passwordRow->setVisible(pwd);
  m_keyPairRow->setVisible(!pwd);
}

void ServerEditDialog::showPanelChoice()
{
  const QString panelName = jsonText(jsonAt(record(), "panel_name"));
  for (LabeledCheckbox *box : std::as_const(m_panelBoxes))
    box->setValue(box->objectName() == panelName);
}

void ServerEditDialog::fillKeyPairSelect()
{
  // The hint tells whether there is anything to choose from, so the control is made anew.
  const qint64 sshId = jsonInt(jsonAt(record(), "ssh_id"));
  // The select starts on the record's ssh_id as text, or on nothing when ssh_id is 0 or less.
  auto *select = new DropdownSelect(m_keyPairs.empty() ? QStringLiteral("暂无密钥请先创建密钥对")
                                                       : QStringLiteral("请选择SSH密钥"),
                                    sshId > 0 ? QString::number(sshId) : QString(), m_keyPairs);
  // Checked only while it is shown (key-pair login).
  form().bindChoice(
      select, "ssh_id",
      [](const std::optional<QString> &id) -> std::optional<QString> {
        if (!id || id->isEmpty())
          return QStringLiteral("请选择SSH密钥对");
        return std::nullopt;
      },
      [](const QString &id) { return Json(id.toLongLong()); });
  if (m_keyPairSelect) {
    // replaceWidget hands back the layout item that held the old select; deleting the item does
    // not delete the widget, which is hidden and freed later in case it is still handling an
    // event.
    delete m_keyLayout->replaceWidget(m_keyPairSelect, select); // the old item is ours
    m_keyPairSelect->hide();
    m_keyPairSelect->deleteLater();
  } else {
    // On the first fill the select goes in front of the 创建密钥对 button.
    m_keyLayout->insertWidget(0, select, 1);
  }
  m_keyPairSelect = select;
}

QCoro::Task<void> ServerEditDialog::loadServerKeyPairs()
{
  // Passes this as a QPointer so the coroutine can tell whether the dialog closed during the
  // request.
  return loadKeyPairs(this);
}

QCoro::Task<void> ServerEditDialog::loadKeyPairs(QPointer<ServerEditDialog> self)
{
  // A failure's notice stays until tapped; the list stays empty and a key pair can still be made.
  const Json answer = co_await runBusy(searchKeyPairs());
  // The dialog may be gone after the await, so self is checked before any member is touched.
  if (!self || !isSuccess(answer))
    co_return;
  const Json &list = jsonAt(answer, "ssh_list");
  // A missing or non-array list counts as empty.
  self->m_keyPairs = list.is_array() ? list : Json::array();
  self->fillKeyPairSelect();
}

QCoro::Task<void> ServerEditDialog::createKeyPair()
{
  QPointer<ServerEditDialog> self(this);
  const std::optional<Json> created = co_await showKeyPairEditDialog(this);
  // Nothing changes when the dialog closed meanwhile or the key-pair dialog gave back no object.
  if (!self || !created || !created->is_object())
    co_return;
  m_keyPairs.push_back(*created);
  // The new pair becomes the selection because fillKeyPairSelect reads ssh_id from the record.
  record()["ssh_id"] = jsonInt(jsonAt(*created, "id"));
  fillKeyPairSelect();
}

Json ServerEditDialog::readyForm()
{
  Json &form = record();
  // An empty panel_name, i.e. every box unticked, is sent as installed.
  if (jsonText(jsonAt(form, "panel_name")).isEmpty())
    form["panel_name"] = "installed";
  // Only the active credential is sent: key-pair login blanks the password, password login zeroes
  // ssh_id; both changes are made in the record itself.
  if (m_authMode == u"ssh")
    form["password"] = "";
  else
    form["ssh_id"] = 0;
  // Returns a copy of the record after changing it in place.
  return form;
}

QCoro::Task<void> ServerEditDialog::submitServerForm()
{
  // The loop reaches the dialog only through a QPointer, since it may close during any of its
  // awaits.
  return runAsAction([this](Action action) { return saveUntilDone(this, std::move(action)); });
}

// Validate, agree, send; a Chinese panel that needs a vendor account binds one and goes round
// again (validated and agreed once more).
QCoro::Task<void> ServerEditDialog::saveUntilDone(QPointer<ServerEditDialog> self, Action action)
{
  for (;;) {
    // Every round validates again, including the round after an account was bound.
    if (!self || !action.alive() || !self->validateForm())
      co_return;
    const Json form = self->readyForm();
    const QString status = self->m_editing ? QStringLiteral("提交修改") : QStringLiteral("添加服务器");

    // Declining the SSH authorization ends the loop without saving.
    const bool agreed = co_await confirmSshAuthorization();
    if (!agreed)
      co_return;

    Json answer;
    {
      // The busy scope covers only the save request, so it has ended before any toast or account
      // alert appears.
      BusyScope spinner(status);
      answer = co_await saveServer(form);
    }
    if (isSuccess(answer)) {
      // On success the action closes with the answer's host as its result.
      action.close(jsonAt(answer, "host"));
      co_return;
    }
    // A dialog closed meanwhile still shows why its save failed.
    if (jsonInt(jsonAt(answer, "code")) != kPanelNeedsAccount || !self || !action.alive()) {
      showErrorToast(answerMessage(answer));
      co_return;
    }
    // An answer that is not a non-empty object ends the loop; otherwise its username goes into
    // bt_username and the form is sent again.
    const Json account = co_await showBtAccountBindAlert(self);
    if (!self || !action.alive() || !account.is_object() || account.empty())
      co_return;
    self->record()["bt_username"] = toStd(jsonText(jsonAt(account, "username")));
  }
}

QCoro::Task<std::optional<Json>> showServerEditDialog(QWidget *, std::optional<Json> values)
{
  // The parent argument is not used; the callback starts the key-pair load without awaiting it.
  auto *dialog = new ServerEditDialog(std::move(values));
  co_return co_await showLoadingDialog(dialog, [dialog] { dialog->loadServerKeyPairs(); });
}

} // namespace tarvik

/*
 * Shows how to log in to a server's panel, either as address, account and password or as a
 * temporary link. The record holds panel_url, username and password. load() fills it from the
 * backend for the current login type, and render() rebuilds the whole body from it, so each tab
 * switch redraws and then reloads. When a successful answer carries a `msg`, it is kept as a
 * notice that blocks opening and resetting and offers to copy the port. The footer copies either
 * the full panel text or only the address, and 重置 sends the edited account and password back.
 */
#include "servers/bt_panel_login_dialog.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/segmented_choice.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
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

Json emptyLogin()
{
  return Json{{"panel_url", ""}, {"username", ""}, {"password", ""}};
}

QLabel *fieldLabel(const QString &text)
{
  auto *label = new QLabel(text);
  // Plain text, so label strings are never read as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(textFont(14));
  return label;
}

} // namespace

BtPanelLoginDialog::BtPanelLoginDialog(qint64 hostId, QWidget *parent)
    : FormDialog(QStringLiteral("宝塔面板"), emptyLogin(), parent), m_hostId(hostId)
{
  render();
}

void BtPanelLoginDialog::render()
{
  // The old body is hidden at once but deleted later, because render also runs from the tab
  // choice's own signal, and that control lives inside the old body.
  if (m_body) {
    m_body->hide();
    m_body->deleteLater();
  }
  // accountTab sets these again only on the account tab; on the temporary tab they stay null,
  // which resetBtPanelLogin tests.
  m_username = nullptr;
  m_password = nullptr;
  m_reset = nullptr;
  m_accountRow = nullptr;
  m_body = new QWidget;
  // At least 457 × 220; wider when the account row needs it, so that no control covers another.
  m_body->setMinimumSize(457, 220);
  QVBoxLayout *column = columnOf(m_body, 12);

  auto *tabs = new QHBoxLayout;
  tabs->setSpacing(0);
  tabs->addStretch(1);
  auto *choice =
      new SegmentedChoice({QStringLiteral("账号密码"), QStringLiteral("临时授权")}, m_loginType == u"temp" ? 1 : 0);
  connect(choice, &SegmentedChoice::picked, this,
          [this](int index) { setLoginType(index == 0 ? QStringLiteral("account") : QStringLiteral("temp")); });
  tabs->addWidget(choice);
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

  QWidget *urlOnly = flatButton(QStringLiteral("仅复制地址"), [this] { copyBtPanelUrl(); });
  column->addLayout(footer({.submitText = QStringLiteral("复制面板信息"),
                            .onSubmit = [this] { copyBtPanelInfo(); },
                            .cancel = false,
                            .trailing = {urlOnly}}));

  contentLayout()->addWidget(m_body);
}

// The label and the panel's address (or temporary link) as a link that opens it.
QHBoxLayout *BtPanelLoginDialog::panelUrlRow(const QString &label)
{
  auto *row = new QHBoxLayout;
  row->setSpacing(6);
  row->addWidget(fieldLabel(label));
  TextLabel *link = smallText(jsonText(jsonAt(record(), "panel_url")),
                              {.color = Colors::accent, .maxLines = 1, .onTap = [this] { openBtPanelUrl(); }});
  link->setObjectName(QStringLiteral("panelUrl"));
  // The ignored horizontal policy lets a long address be cut off instead of widening the row.
  link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(link, 1);
  return row;
}

QWidget *BtPanelLoginDialog::accountTab()
{
  auto *tab = new QWidget;
  QVBoxLayout *column = columnOf(tab, 12);

  column->addLayout(panelUrlRow(QStringLiteral("地址:")));

  // Account and password are taken as typed, without trimming.
  m_username = form().bindText(new TextInputField(QStringLiteral("请输入账号")), "username",
                               minimumLength(3, QStringLiteral("请输入账号"), QStringLiteral("账号长度不能小于3位")));
  m_username->setFixedWidth(170);
  m_password = form().bindText(
      new TextInputField(QStringLiteral("请输入密码")), "password",
      minimumLength(5, QStringLiteral("请输入密码"), QStringLiteral("密码长度不能小于5位"), TextCheck::AsTyped));
  m_password->setFixedWidth(170);
  // The show icon sits inside the field, clear of the 重置 button beside it.
  addRevealAction(m_password, m_passwordShown, [this](bool shown) { m_passwordShown = shown; });

  m_accountRow = new QWidget;
  m_accountRow->setObjectName(QStringLiteral("accountRow"));
  QHBoxLayout *row = rowOf(m_accountRow, 6);
  row->addWidget(fieldLabel(QStringLiteral("账号:")));
  row->addWidget(m_username);
  row->addSpacing(8);
  row->addWidget(fieldLabel(QStringLiteral("密码:")));
  row->addWidget(m_password);
  row->addSpacing(4);
  m_reset = iconTextButton(
      iconLabel(Icon{Icons::refresh, 24, Colors::accent}), [this] { resetBtPanelLogin(); },
      plainText(QStringLiteral("重置"), Colors::accent, 14), {}, QStringLiteral("重置账号密码"), 2);
  m_reset->setObjectName(QStringLiteral("resetPanelLogin"));
  row->addWidget(m_reset);
  row->addStretch(1);
  column->addWidget(m_accountRow);
  return tab;
}

QWidget *BtPanelLoginDialog::tempTab()
{
  auto *tab = new QWidget;
  QVBoxLayout *column = columnOf(tab, 8);

  column->addLayout(panelUrlRow(QStringLiteral("临时授权:")));

  const QStringList notes{
      QStringLiteral("临时授权生成后1小时内使用有效，为一次性授权，使用后立即失效"),
      QStringLiteral("使用临时授权登录面板后1小时内拥有面板所有权限，请勿在公共场合发布临时授权连接"),
      QStringLiteral("授权连接信息仅在此处显示一次，若在使用前忘记，请重新生成")};
  for (const QString &note : notes) {
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(iconLabel(Icon{Icons::infoOutline, 12, Colors::grey}), 0, Qt::AlignTop);
    row->addWidget(plainText(note, Colors::grey, 11), 1);
    column->addLayout(row);
  }
  return tab;
}

QCoro::Task<void> BtPanelLoginDialog::loadBtPanelLogin()
{
  return load(this, m_hostId, m_loginType);
}

QCoro::Task<void> BtPanelLoginDialog::load(QPointer<BtPanelLoginDialog> self, qint64 hostId, QString loginType)
{
  // After the await, `self` is checked because the dialog may have been closed while the request
  // ran.
  const Json answer = co_await runBusy(getBtPanelLogin(hostId, loginType));
  if (!self)
    co_return;
  if (isSuccess(answer)) {
    // Starting from the empty record means any key the answer lacks becomes an empty string rather
    // than keeping an old value.
    Json login = emptyLogin();
    const Json &loaded = jsonAt(answer, "bt_default");
    for (const char *key : {"panel_url", "username", "password"})
      login[key] = toStd(jsonText(jsonAt(loaded, key)));
    self->record() = login;
    // An empty `msg` clears an older notice; a failed answer leaves both the record and the notice
    // as they were.
    self->m_panelNotice = jsonText(jsonAt(answer, "msg"));
  }
  // Rendered on failure too, so the busy state ends with the current record redrawn.
  self->render();
}

QCoro::Task<void> BtPanelLoginDialog::setLoginType(const QString &type)
{
  // render runs before the load, so the new tab appears at once with the old record until the
  // answer arrives and renders again.
  m_loginType = type;
  render();
  return loadBtPanelLogin();
}

QCoro::Task<void> BtPanelLoginDialog::openBtPanelUrl()
{
  // With a notice present, the address is not opened and the notice is shown instead.
  if (!m_panelNotice.isEmpty()) {
    showNoticeToast(m_panelNotice);
    co_return;
  }
  co_await openInBrowser(jsonText(jsonAt(record(), "panel_url")));
}

QCoro::Task<std::optional<Json>> BtPanelLoginDialog::resetBtPanelLogin()
{
  // m_username is null on the temporary tab, so reset sends nothing there. With a notice present
  // it shows the notice and also sends nothing.
  if (!m_panelNotice.isEmpty() || !m_username) {
    if (!m_panelNotice.isEmpty())
      showNoticeToast(m_panelNotice);
    co_return std::nullopt;
  }
  Submit how;
  how.status = QStringLiteral("重置账号密码");
  // The current panel_url is sent along with the typed account and password from the validated
  // record.
  how.send = [hostId = m_hostId](Json login) {
    return setBtPanelLogin(hostId, jsonText(jsonAt(login, "panel_url")), jsonText(jsonAt(login, "username")),
                           jsonText(jsonAt(login, "password")));
  };
  how.successToast = QStringLiteral("重置成功");
  how.closeWith = keepOpen();
  co_return co_await submitForm(std::move(how));
}

void BtPanelLoginDialog::copyBtPanelInfo()
{
  copyToClipboard(panelInfoText(m_loginType, record()), QStringLiteral("已成功复制到粘贴板"));
}

void BtPanelLoginDialog::copyBtPanelUrl()
{
  copyToClipboard(jsonText(jsonAt(record(), "panel_url")), QStringLiteral("已成功复制到粘贴板"));
}

void BtPanelLoginDialog::copyBtPanelPort()
{
  const int port = panelUrlPort(jsonText(jsonAt(record(), "panel_url")));
  // A negative result from panelUrlPort means no port could be read, so an error toast is shown
  // instead of copying.
  if (port < 0) {
    showErrorToast(QStringLiteral("无法识别面板地址的端口"));
    return;
  }
  copyToClipboard(QString::number(port), QStringLiteral("已成功复制到粘贴板"));
}

} // namespace tarvik

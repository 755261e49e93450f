/*
 * Shows a website's back-office login and lets the operator reset it. The constructor reads the
 * site record, decrypts the stored password through siteAdminPassword, writes account and password
 * into a shared Outcome and fills the form record. reset submits the form, and only a successful
 * answer overwrites the Outcome. copy builds its text from the Outcome, so it copies the values
 * last loaded or reset, not what is typed. showSiteAdminAccountDialog owns the Outcome and reads
 * the reset record from it after the dialog closes.
 */
#include "websites/site_admin_account_dialog.h"

#include "core/base/crypto.h"
#include "core/controls/form_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "websites/site_tool_checks.h"
#include "websites/site_tool_requests.h"
#include "websites/site_urls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

std::optional<QString> siteAdminPassword(const Json &site)
{
  const QString sealed = jsonText(jsonAt(site, "a_pwd"));
  // An empty stored value yields an empty password rather than nothing, so the field shows its
  // ordinary hint.
  if (sealed.isEmpty())
    return QString();
  // The decryption gives its input back when it fails: a cipher text is never shown as a password.
  const QString plain = decryptText(sealed, true);
  if (plain == sealed)
    return std::nullopt;
  return plain;
}

// The third entry of buildSiteUrls is taken as the login address. QList::value gives an empty
// string when fewer than three come back.
SiteAdminAccountDialog::SiteAdminAccountDialog(const Json &site, std::shared_ptr<Outcome> outcome, QWidget *parent)
    : FormDialog(QStringLiteral("管理后台"), Json::object(), parent), m_webId(jsonInt(jsonAt(site, "id"))),
      m_title(jsonText(jsonAt(site, "title"))), m_url(buildSiteUrls(site).value(2)), m_outcome(std::move(outcome))
{
  const std::optional<QString> password = siteAdminPassword(site);
  m_outcome->user = jsonText(jsonAt(site, "a_user"));
  // An undecryptable password enters the form as empty text. The "cannot decrypt" hint set below
  // is what tells that case apart from an empty one.
  m_outcome->password = password.value_or(QString());
  record() =
      Json{{"url", toStd(m_url)}, {"username", toStd(m_outcome->user)}, {"password", toStd(m_outcome->password)}};

  auto *content = new QWidget;
  content->setFixedWidth(480);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto *addressRow = new QHBoxLayout;
  addressRow->setSpacing(6);
  addressRow->addWidget(plainText(QStringLiteral("地址:"), Colors::black87, 14));
  // The tap handler captures its own copy of the address.
  const QString url = m_url;
  TextLabel *link = bodyText(url, {.color = Colors::accent, .maxLines = 1, .onTap = [url] { openInBrowser(url); }});
  link->setObjectName(QStringLiteral("adminUrl"));
  addressRow->addWidget(link, 1);
  column->addLayout(addressRow);

  auto *fields = new QHBoxLayout;
  fields->setSpacing(8);
  m_user = form().bindText(new TextInputField(QStringLiteral("请输入账号")), "username", adminUserError);
  m_user->setInitialValue(m_outcome->user);
  m_user->setFixedWidth(150);
  m_password = form().bindText(new TextInputField(password ? QStringLiteral("请输入密码") : QStringLiteral("无法解密")),
                               "password", adminPasswordError);
  m_password->setInitialValue(m_outcome->password);
  m_password->setFixedWidth(150);
  addRevealAction(m_password, false, {});
  // A long password scrolls: it is shown from its first character, not cut at the left edge.
  if (auto *line = qobject_cast<QLineEdit *>(m_password->editor()))
    line->setCursorPosition(0);
  fields->addWidget(plainText(QStringLiteral("账号:"), Colors::black87, 14));
  fields->addWidget(m_user);
  fields->addSpacing(6);
  fields->addWidget(plainText(QStringLiteral("密码:"), Colors::black87, 14));
  fields->addWidget(m_password);
  QPushButton *reset = flatButton(
      QStringLiteral("重置密码"), [this] { this->reset(); }, Colors::accent.name());
  reset->setToolTip(QStringLiteral("重置账号密码"));
  QFont bold = reset->font();
  bold.setBold(true);
  reset->setFont(bold);
  fields->addWidget(reset);
  fields->addStretch(1);
  column->addLayout(fields);

  column->addLayout(footer({.submitText = QStringLiteral("复制到粘贴板"), .onSubmit = [this] { copy(); }}));
  contentLayout()->addWidget(content);
}

QCoro::Task<std::optional<Json>> SiteAdminAccountDialog::reset()
{
  const qint64 webId = m_webId;
  // The handlers capture copies of the id and the shared Outcome rather than this. That way the
  // success handler writes to the Outcome, which the opener still holds.
  std::shared_ptr<Outcome> outcome = m_outcome;
  Submit submit;
  submit.status = QStringLiteral("重置账号密码");
  submit.send = [webId](Json form) {
    return resetSiteAdmin(webId, jsonText(jsonAt(form, "username")), jsonText(jsonAt(form, "password")));
  };
  // Only a reset the backend took changes what is applied (and copied).
  submit.onSuccess = [outcome](const Json &form, const Json &answer) {
    outcome->user = jsonText(jsonAt(form, "username"));
    outcome->password = jsonText(jsonAt(form, "password"));
    outcome->web = jsonAt(answer, "web");
  };
  submit.closeWith = keepOpen();
  submit.successToast = QStringLiteral("重置成功");
  submit.failureToast = FailureToast::Notice;
  return submitForm(std::move(submit));
}

QString SiteAdminAccountDialog::copyText() const
{
  // Example: title Foo, address a, user u and password p give four lines: "Foo", "后台地址：a", "账号：u",
  // "密码：p".
  return m_title + QStringLiteral("\n后台地址：") + m_url + QStringLiteral("\n账号：") + m_outcome->user +
         QStringLiteral("\n密码：") + m_outcome->password;
}

void SiteAdminAccountDialog::copy()
{
  copyToClipboard(copyText(), QStringLiteral("已成功复制到粘贴板"));
}

QCoro::Task<std::optional<Json>> showSiteAdminAccountDialog(QWidget *, Json site)
{
  auto outcome = std::make_shared<SiteAdminAccountDialog::Outcome>();
  co_await showDialog(new SiteAdminAccountDialog(site, outcome));
  // The opener gets a record only when a reset stored a non-empty object. A reset whose answer had
  // no web object, or no reset at all, gives nothing.
  const std::optional<Json> web = outcome->web;
  if (web && web->is_object() && !web->empty())
    co_return web;
  co_return std::nullopt;
}

} // namespace tarvik

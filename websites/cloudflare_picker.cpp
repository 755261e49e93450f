/*
 * Lets the operator pick a Cloudflare account, or create the first one. chooseCloudflareAccount
 * fetches the accounts and opens a list picker. When the list is empty, the picker instead holds a
 * CloudflareAccountForm, whose submit saves an account and closes the surrounding dialog with the
 * answer's account map. The picker's result then yields the chosen id.
 */
#include "websites/cloudflare_picker.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/dialog_launcher.h"
#include "servers/form_parts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kLabelWidth = 60;

// Walks up the parent chain to the nearest DialogBase, so the form can close whichever dialog it
// was placed in; returns null when none encloses it.
DialogBase *dialogAround(QWidget *widget)
{
  for (QWidget *w = widget; w; w = w->parentWidget())
    if (auto *dialog = qobject_cast<DialogBase *>(w))
      return dialog;
  return nullptr;
}

} // namespace

CloudflareAccountForm::CloudflareAccountForm(QWidget *parent)
    : QWidget(parent), m_account(new TextInputField(QStringLiteral("请输入Cloudflare邮箱账号"))),
      m_key(new TextInputField(QStringLiteral("请输入Global API Key")))
{
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  for (TextInputField *field : {m_account, m_key}) {
    field->setFontSize(13);
    field->setContentPadding(QMargins(10, 10, 10, 10));
  }
  // Neither text is trimmed: a key is taken exactly as pasted.
  m_account->setOnChanged([this](const QString &text) { m_accountText = text; });
  m_key->setOnChanged([this](const QString &text) { m_keyText = text; });
  column->addWidget(labeledRow(QStringLiteral("账号"), m_account, kLabelWidth));
  addRevealAction(m_key, false, {});
  column->addWidget(labeledRow(QStringLiteral("API密钥"), m_key, kLabelWidth));
  column->addStretch(1);

  auto *foot = new QHBoxLayout;
  TextLabel *help = smallText(QStringLiteral("没有API密钥？去获取"),
                              {.color = Colors::accent, .maxLines = 1, .onTap = [] { openCloudflareTokenPage(); }});
  help->setObjectName(QStringLiteral("cloudflareHelp"));
  foot->addWidget(help, 0, Qt::AlignVCenter);
  foot->addStretch(1);
  foot->addWidget(actionButton(QStringLiteral("提交"), [this] { submit(); }));
  column->addLayout(foot);
}

QCoro::Task<void> CloudflareAccountForm::submit()
{
  // Both texts are required as typed; a value of only blanks passes this check.
  if (m_accountText.isEmpty() || m_keyText.isEmpty()) {
    showNoticeToast(QStringLiteral("请输入账号和密钥"));
    co_return;
  }
  QPointer<CloudflareAccountForm> self(this);
  const Json api{{"account", toStd(m_accountText)}, {"key", toStd(m_keyText)}};
  // runAction gives no value on failure. The form is checked after the await because the dialog
  // may have closed in the meantime.
  const std::optional<Json> answer =
    co_await runAction(saveCdnAccount(0, QStringLiteral("Cloudflare"), QString(), api), QStringLiteral("正在保存令牌"));
  if (!answer || !self)
    co_return;
  if (DialogBase *picker = dialogAround(self))
    picker->done(jsonAt(*answer, "account"));
}

QCoro::Task<std::optional<qint64>> chooseCloudflareAccount(QPointer<QWidget> context, qint64 sslAuto)
{
  const Json answer = co_await runBusy(searchCdnAccounts(), QString(), FailureToast::Notice);
  // A failed search, or a context gone during the request, ends without opening a dialog.
  if (!isSuccess(answer) || !context)
    co_return std::nullopt;
  // A missing or non-array account_list is treated as no accounts, which leads to the form.
  const Json accounts = jsonAt(answer, "account_list").is_array() ? jsonAt(answer, "account_list") : Json::array();
  const QString title = accounts.empty() ? QStringLiteral("设置Cloudflare") : QStringLiteral("选择Cloudflare");
  ListPickerOptions options;
  // The last-used account id is passed as the picker's current value.
  options.value = Json(sslAuto);
  // The form stands in for the list only while there is no account.
  QWidget *form = accounts.empty() ? new CloudflareAccountForm : nullptr;
  const std::optional<Json> picked = co_await DialogLauncher::showListPickerDialog(title, form, accounts, options);
  if (!picked || !context)
    co_return std::nullopt;
  const qint64 id = jsonInt(jsonAt(*picked, "id"));
  // A picked entry without a positive id counts as nothing chosen.
  if (id <= 0)
    co_return std::nullopt;
  co_return id;
}

} // namespace tarvik

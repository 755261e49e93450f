/*
 * Lets the HTTPS choices pick a Cloudflare account. chooseCloudflareAccount loads the accounts,
 * shows them in a ListPickerDialog and returns the picked id. With no accounts, the picker shows a
 * CloudflareAccountForm instead. The form's submit begins an action on the enclosing dialog, saves
 * the account, and closes the picker with the saved record, which then comes back as the pick. The
 * form keeps its own Json of the two texts, updated on every change.
 */
#include "servers/cloudflare_picker.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/list_picker_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

DialogBase *enclosingDialog(QWidget *widget)
{
  // Walks up the parent chain to the first DialogBase; returns null when the widget is inside
  // none.
  for (QWidget *w = widget; w; w = w->parentWidget())
    if (auto *dialog = qobject_cast<DialogBase *>(w))
      return dialog;
  return nullptr;
}

// A free function that takes the action and a copy of the form, so it touches nothing of the form
// after the save. Id 0 and an empty name save a new account.
QCoro::Task<void> saveAndClose(DialogBase::Action action, Json form)
{
  const std::optional<Json> answer = co_await runAction(
      saveCdnAccount(0, QStringLiteral("Cloudflare"), QString(), form), QStringLiteral("正在保存令牌"));
  if (answer)
    action.close(jsonAt(*answer, "account"));
}

} // namespace

CloudflareAccountForm::CloudflareAccountForm(QWidget *parent)
    : QWidget(parent), m_account(new TextInputField(QStringLiteral("请输入Cloudflare邮箱账号"))),
      m_key(new TextInputField(QStringLiteral("请输入Global API Key")))
{
  setObjectName(QStringLiteral("cloudflareAccountForm"));
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 10, 0, 0);
  m_column->setSpacing(10);
  // Texts are stored as typed, without trimming.
  m_account->setOnChanged([this](const QString &text) { m_form["account"] = toStd(text); });
  m_column->addWidget(labeledRow(QStringLiteral("账号"), m_account));
  m_key->setOnChanged([this](const QString &text) { m_form["key"] = toStd(text); });
  m_column->addWidget(labeledRow(QStringLiteral("API密钥"), withRevealButton(m_key)));
  m_column->addStretch(1);
}

void CloudflareAccountForm::placeFooter(FormDialog *picker)
{
  TextLabel *help = smallText(QStringLiteral("没有API密钥？去获取"),
                              {.color = Colors::accent, .maxLines = 1, .onTap = [] { openCloudflareTokenPage(); }});
  help->setCursor(Qt::PointingHandCursor);
  QHBoxLayout *foot = picker->footer({.onSubmit = [this] { submit(); }, .cancel = false, .leading = {help}});
  foot->setAlignment(help, Qt::AlignVCenter);
  // count() - 1 is the trailing stretch, so the footer goes just above it and stays under the
  // fields.
  m_column->insertLayout(m_column->count() - 1, foot);
}

QCoro::Task<void> CloudflareAccountForm::submit()
{
  if (jsonText(m_form["account"]).isEmpty() || jsonText(m_form["key"]).isEmpty()) {
    showNoticeToast(QStringLiteral("请输入账号和密钥"));
    co_return;
  }
  DialogBase *picker = enclosingDialog(this);
  // When no dialog is found or no action is begun, the submit ends without saving.
  std::optional<DialogBase::Action> action = picker ? picker->beginAction() : std::nullopt;
  if (!action)
    co_return;
  // Nothing of this form is touched after the request: the picker may be gone by then.
  co_await saveAndClose(std::move(*action), m_form);
}

Json cloudflarePickerItems(const Json &accounts)
{
  Json items = Json::array();
  if (!accounts.is_array())
    return items;
  // Each account is copied, so `accounts` itself is not changed. A name that is empty or only
  // spaces is replaced by the api's account text.
  for (Json account : accounts) {
    if (jsonText(jsonAt(account, "name")).trimmed().isEmpty())
      account["name"] = toStd(jsonText(jsonAt(jsonAt(account, "api"), "account")));
    items.push_back(std::move(account));
  }
  return items;
}

QCoro::Task<std::optional<qint64>> chooseCloudflareAccount(QPointer<QWidget> context, qint64 current)
{
  const Json answer = co_await runBusy(searchCdnAccounts(), QString(), FailureToast::Notice);
  // A failed load, or a context closed during the load, ends the choice with nothing.
  if (!isSuccess(answer) || !context)
    co_return std::nullopt;
  const Json items = cloudflarePickerItems(jsonAt(answer, "account_list"));
  const QString title = items.empty() ? QStringLiteral("设置Cloudflare") : QStringLiteral("选择Cloudflare");
  ListPickerOptions pickerOptions;
  pickerOptions.value = Json(current);
  pickerOptions.width = 400;
  pickerOptions.height = 200;
  // The form stands in place of an empty list only.
  auto *form = items.empty() ? new CloudflareAccountForm : nullptr;
  auto *picker = new ListPickerDialog(title, form, items, std::move(pickerOptions));
  // The footer comes from the picker, so it can only be placed once the picker exists.
  if (form)
    form->placeFooter(picker);
  const std::optional<Json> picked = co_await showDialog(picker);
  if (!picked || !context)
    co_return std::nullopt;
  const qint64 id = jsonInt(jsonAt(*picked, "id"));
  // A pick without a positive id counts as no choice.
  if (id <= 0)
    co_return std::nullopt;
  co_return id;
}

} // namespace tarvik

/*
 * The Cloudflare account dialog edits a working copy of the account record through bound fields.
 * It treats the record as new unless its id is above 0. It either saves through saveCdnAccount or,
 * after a confirmation, deletes through deleteCdnAccount. Both paths close the dialog with an
 * answer the caller uses to update its list.
 */
#include "servers/cdn_account_dialog.h"

#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/form_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "servers/cdn_requests.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

Json cdnForm(const Json &account)
{
  // A non-object record is replaced by a blank account, and a missing or non-object "api" by {}.
  // That way the "api/account" and "api/key" bindings always have an object to write into; for
  // example {"id": 3} becomes {"id": 3, "api": {}}.
  Json form = account.is_object() ? account : newCdnAccount();
  if (!form.contains("api") || !form["api"].is_object())
    form["api"] = Json::object();
  return form;
}

} // namespace

CdnAccountDialog::CdnAccountDialog(const Json &account, QWidget *parent)
    : FormDialog(jsonInt(jsonAt(account, "id")) > 0 ? QStringLiteral("修改Cloudflare")
                                                    : QStringLiteral("新增Cloudflare"),
                 cdnForm(account), parent),
      m_new(jsonInt(jsonAt(account, "id")) <= 0)
{
  // The help link stands in the title row, before the close button.
  TextLabel *help = smallText(QStringLiteral("没有API密钥？去获取"),
                              {.color = Colors::accent, .maxLines = 1, .onTap = [] { openCloudflareTokenPage(); }});
  help->setObjectName(QStringLiteral("cloudflareHelp"));
  // Index 1 puts the link right after the title, and the spacing at index 2 separates it from the
  // close button.
  titleRow()->insertWidget(1, help, 0, Qt::AlignVCenter);
  titleRow()->insertSpacing(2, 12);

  QVBoxLayout *column = addFormColumn(400);
  column->parentWidget()->setMinimumHeight(150);

  // Neither text is trimmed: an API key is taken exactly as pasted.
  m_account = form().bindText(new TextInputField(QStringLiteral("请输入Cloudflare邮箱账号")), "api/account",
                              requiredText(QStringLiteral("请输入Cloudflare邮箱账号")));
  column->addWidget(labeledRow(QStringLiteral("账号"), m_account));
  m_key = form().bindText(new TextInputField(QStringLiteral("请输入Global API Key")), "api/key",
                          requiredText(QStringLiteral("请输入API令牌")));
  column->addWidget(labeledRow(QStringLiteral("API密钥"), withRevealButton(m_key)));

  column->addStretch(1);
  // 删除 (or 取消 for a new account) stands apart at the left end.
  QWidget *leave = m_new ? flatButton(QStringLiteral("取消"), [this] { cancel(); })
                         : flatButton(
                               QStringLiteral("删除"), [this] { removeCdnAccount(); }, colorCss(Colors::redAccent));
  // The footer's own cancel is off because the leading button already gives the way out.
  column->addLayout(footer({.onSubmit = [this] { submitCdnAccount(); }, .cancel = false, .leading = {leave}}));
}

QCoro::Task<std::optional<Json>> CdnAccountDialog::submitCdnAccount()
{
  Submit how;
  how.status = QStringLiteral("正在保存令牌");
  // The backend takes the record's parts as separate arguments, and the dialog closes with the
  // answer's "account" member.
  how.send = [](Json account) {
    return saveCdnAccount(jsonInt(jsonAt(account, "id")), jsonText(jsonAt(account, "base")),
                          jsonText(jsonAt(account, "name")), jsonAt(account, "api"));
  };
  how.closeWith = answerKey("account");
  return submitForm(std::move(how));
}

QCoro::Task<void> CdnAccountDialog::removeCdnAccount()
{
  const qint64 id = jsonInt(jsonAt(record(), "id"));
  // The id is read before the action starts. removeConfirmed is static and receives only the
  // action and the id, so nothing of the dialog is used after an await.
  return runAsAction([id](Action action) { return removeConfirmed(std::move(action), id); });
}

QCoro::Task<void> CdnAccountDialog::removeConfirmed(Action action, qint64 id)
{
  const bool confirmed = co_await showDeleteConfirmAlert(QStringLiteral("当前Cloudflare账号"));
  if (!confirmed)
    co_return;
  const std::optional<Json> removed = co_await runAction(deleteCdnAccount(id));
  // The dialog stays open when the confirmation is refused or runAction gives no answer.
  if (removed)
    action.close(Json{{"is_del", true}});
}

} // namespace tarvik

#include "servers/cdn_account_dialog.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"
#include "servers/cdn_requests.h"
#include "servers/form_parts.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

CdnAccountDialog::CdnAccountDialog(const Json &account, QWidget *parent)
    : FormDialog(jsonInt(jsonAt(account, "id")) > 0 ? QStringLiteral("修改Cloudflare") : QStringLiteral("新增Cloudflare"),
                 parent),
      m_form(account.is_object() ? account : newCdnAccount()),
      m_new(jsonInt(jsonAt(account, "id")) <= 0)
{
  if (!m_form.contains("api") || !m_form["api"].is_object())
    m_form["api"] = Json::object();

  // The help link stands in the title row, before the close button.
  if (auto *titleRow = qobject_cast<QBoxLayout *>(layout()->itemAt(0)->layout())) {
    TextLabel *help = smallText(QStringLiteral("没有API密钥？去获取"),
                                {.color = Colors::accent, .maxLines = 1, .onTap = [] { openCloudflareTokenPage(); }});
    help->setObjectName(QStringLiteral("cloudflareHelp"));
    titleRow->insertWidget(1, help, 0, Qt::AlignVCenter);
    titleRow->insertSpacing(2, 12);
  }

  auto *content = new QWidget;
  content->setFixedWidth(400);
  content->setMinimumHeight(150);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  // Neither text is trimmed: an API key is taken exactly as pasted.
  m_account = new TextInputField(QStringLiteral("请输入Cloudflare邮箱账号"));
  m_account->setInitialValue(jsonText(jsonAt(m_form["api"], "account")));
  m_account->setValidator([this](const QString &text) -> std::optional<QString> {
    if (text.isEmpty())
      return QStringLiteral("请输入Cloudflare邮箱账号");
    m_form["api"]["account"] = toStd(text);
    return std::nullopt;
  });
  column->addWidget(labeledRow(QStringLiteral("账号"), m_account));

  m_key = new TextInputField(QStringLiteral("请输入Global API Key"));
  m_key->setInitialValue(jsonText(jsonAt(m_form["api"], "key")));
  m_key->setValidator([this](const QString &text) -> std::optional<QString> {
    if (text.isEmpty())
      return QStringLiteral("请输入API令牌");
    m_form["api"]["key"] = toStd(text);
    return std::nullopt;
  });
  column->addWidget(labeledRow(QStringLiteral("API密钥"), withRevealButton(m_key)));

  column->addStretch(1);
  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  if (m_new)
    buttons->addWidget(flatButton(QStringLiteral("取消"), [this] { done(std::nullopt); }));
  else
    buttons->addWidget(flatButton(QStringLiteral("删除"), [this] { removeCdnAccount(); }, colorCss(Colors::redAccent)));
  buttons->addStretch(1);
  buttons->addWidget(raisedButton(QStringLiteral("提交"), [this] { submitCdnAccount(); }));
  column->addLayout(buttons);

  contentLayout()->addWidget(content);
}

QCoro::Task<void> CdnAccountDialog::submitCdnAccount()
{
  if (m_busy || !validateFields({m_account, m_key}))
    co_return;
  m_busy = true;
  QPointer<CdnAccountDialog> self(this);
  showLoading(QStringLiteral("正在保存令牌"));
  const Json answer = co_await saveCdnAccount(jsonInt(jsonAt(m_form, "id")), jsonText(jsonAt(m_form, "base")),
                                              jsonText(jsonAt(m_form, "name")), m_form["api"]);
  if (!self)
    co_return;
  m_busy = false;
  if (!settleAnswer(answer))
    co_return;
  done(jsonAt(answer, "account"));
}

QCoro::Task<void> CdnAccountDialog::removeCdnAccount()
{
  if (m_busy)
    co_return;
  QPointer<CdnAccountDialog> self(this);
  const bool confirmed = co_await showDeleteConfirmAlert(QStringLiteral("当前Cloudflare账号"));
  if (!self || !confirmed)
    co_return;
  m_busy = true;
  showLoading();
  const Json answer = co_await deleteCdnAccount(jsonInt(jsonAt(m_form, "id")));
  if (!self)
    co_return;
  m_busy = false;
  if (!settleAnswer(answer))
    co_return;
  Json removed = Json::object();
  removed["is_del"] = true;
  done(removed);
}

} // namespace tarvik

#include "servers/cdn_account_page.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/button_builders.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/dialogs/dialog_host.h"
#include "core/controls/overlay.h"
#include "core/shell/page_frame.h"
#include "core/controls/theme.h"
#include "servers/card_grid.h"
#include "servers/cdn_account_dialog.h"
#include "servers/cdn_requests.h"

#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr uint kAddIcon = 0xE145;
constexpr uint kEditIcon = 0xE3C9;
} // namespace

CdnAccountPage::CdnAccountPage(QWidget *parent) : QWidget(parent), m_frame(new PageFrame(this))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
  m_frame->setTitle(QStringLiteral("CDN加速"));

  QWidget *addRow = iconTextButton(iconLabel(Icon{kAddIcon, 18, Qt::white}), [this] { openCdnAccountDialog(std::nullopt); },
                                   plainText(QStringLiteral("新增"), Qt::white, 14), QMargins(10, 6, 12, 6), {}, 4);
  addRow->setObjectName(QStringLiteral("addCdnAccount"));
  addRow->setStyleSheet(QStringLiteral("#addCdnAccount { background: %1; border-radius: 4px; }").arg(colorCss(Colors::accent)));
  addRow->setAttribute(Qt::WA_StyledBackground, true);
  m_frame->setActions({addRow});
  render();
}

void CdnAccountPage::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  if (!m_loaded) {
    m_loaded = true;
    loadCdnAccounts();
  }
}

QList<QWidget *> CdnAccountPage::cards() const
{
  return m_grid ? m_grid->cards() : QList<QWidget *>();
}

QCoro::Task<void> CdnAccountPage::loadCdnAccounts()
{
  QPointer<CdnAccountPage> self(this);
  showLoading();
  const Json answer = co_await searchCdnAccounts();
  if (!self)
    co_return;
  if (const std::optional<Json> list = answerList(answer, "account_list"))
    m_cdnAccounts = *list;
  render();
}

QCoro::Task<void> CdnAccountPage::openCdnAccountDialog(std::optional<Json> account)
{
  QPointer<CdnAccountPage> self(this);
  const bool isNew = !account;
  const qint64 id = isNew ? 0 : jsonInt(jsonAt(*account, "id"));
  // Made before the await: temporaries inside an awaited expression are fragile with some
  // compilers.
  CdnAccountDialog *dialog = nullptr;
  if (isNew)
    dialog = new CdnAccountDialog(newCdnAccount());
  else
    dialog = new CdnAccountDialog(*account);
  const std::optional<Json> result = co_await showDialog(dialog);
  if (!self || !result || !result->is_object())
    co_return;
  // The dialog worked on a copy: the list takes the backend's record, or drops a deleted one.
  if (result->contains("is_del")) {
    Json kept = Json::array();
    for (const Json &item : m_cdnAccounts)
      if (jsonInt(jsonAt(item, "id")) != id)
        kept.push_back(item);
    m_cdnAccounts = kept;
  } else if (isNew) {
    m_cdnAccounts.insert(m_cdnAccounts.begin(), *result);
  } else {
    for (Json &item : m_cdnAccounts)
      if (jsonInt(jsonAt(item, "id")) == id)
        item = *result;
  }
  render();
}

QWidget *CdnAccountPage::buildCdnAccountCard(const Json &account)
{
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(14, 12, 10, 12);
  grid->setSpacing(4);
  TextLabel *name = titleText(jsonText(jsonAt(account, "name")));
  name->setObjectName(QStringLiteral("cdnName"));
  TextLabel *email = bodyText(jsonText(jsonAt(jsonAt(account, "api"), "account")),
                              {.color = Colors::grey, .maxLines = 1, .onTap = {}});
  email->setObjectName(QStringLiteral("cdnAccount"));
  auto *texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addStretch(1);
  texts->addWidget(name);
  texts->addWidget(email);
  texts->addStretch(1);
  grid->addLayout(texts, 0, 0);

  QToolButton *edit = iconButton(Icon{kEditIcon, 14, Qt::white}, [this, account] { openCdnAccountDialog(account); }, 14,
                                 QStringLiteral("修改"));
  edit->setObjectName(QStringLiteral("editCdnAccount"));
  edit->setFixedSize(24, 24);
  edit->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 12px; border: none; }")
                          .arg(colorCss(Colors::black87)));
  grid->addWidget(edit, 0, 1, Qt::AlignTop | Qt::AlignRight);
  grid->setColumnStretch(0, 1);
  return new SelectableCard(inner, 0.5, false);
}

void CdnAccountPage::render()
{
  m_grid = nullptr;
  if (m_cdnAccounts.empty()) {
    m_frame->setBody(new EmptyPlaceholder(QStringLiteral("暂无API，点击右上角新增。")));
    return;
  }
  QList<QWidget *> cards;
  for (const Json &account : m_cdnAccounts)
    cards << buildCdnAccountCard(account);
  m_frame->setBody(scrollingCardGrid(cards, &m_grid));
}

} // namespace tarvik

#include "servers/key_pair_list_page.h"

#include "core/base/api_client.h"
#include "core/controls/button_builders.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/dialogs/alerts.h"
#include "core/controls/overlay.h"
#include "core/shell/page_frame.h"
#include "core/controls/theme.h"
#include "servers/card_grid.h"
#include "servers/key_pair_edit_dialog.h"
#include "servers/key_pair_requests.h"

#include <QGridLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr uint kAddIcon = 0xE145;
constexpr uint kMoreIcon = 0xE5D4;
} // namespace

KeyPairListPage::KeyPairListPage(QWidget *parent) : QWidget(parent), m_frame(new PageFrame(this))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
  m_frame->setTitle(QStringLiteral("RSA密钥对"));
  QToolButton *add = iconButton(Icon{kAddIcon, 24, {}}, [this] { addKeyPair(); }, std::nullopt, QStringLiteral("添加密钥对"));
  add->setObjectName(QStringLiteral("addKeyPair"));
  m_frame->setActions({add});
  render();
}

void KeyPairListPage::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  if (!m_loaded) {
    m_loaded = true;
    loadKeyPairs();
  }
}

QList<QWidget *> KeyPairListPage::cards() const
{
  return m_grid ? m_grid->cards() : QList<QWidget *>();
}

Json KeyPairListPage::findKeyPair(qint64 id) const
{
  for (const Json &item : m_keyPairs)
    if (jsonInt(jsonAt(item, "id")) == id)
      return item;
  return nullptr;
}

QCoro::Task<void> KeyPairListPage::loadKeyPairs()
{
  QPointer<KeyPairListPage> self(this);
  showLoading();
  const Json answer = co_await searchKeyPairs();
  if (!self)
    co_return;
  if (const std::optional<Json> list = answerList(answer, "ssh_list"))
    m_keyPairs = *list;
  render();
}

QCoro::Task<void> KeyPairListPage::addKeyPair()
{
  QPointer<KeyPairListPage> self(this);
  const std::optional<Json> saved = co_await showKeyPairEditDialog(this);
  if (!self || !saved || !saved->is_object())
    co_return;
  m_keyPairs.push_back(*saved);
  render();
}

QCoro::Task<void> KeyPairListPage::editKeyPair(qint64 id)
{
  QPointer<KeyPairListPage> self(this);
  const Json record = findKeyPair(id);
  if (record.is_null())
    co_return;
  const std::optional<Json> saved = co_await showKeyPairEditDialog(this, record);
  if (!self || !saved || !saved->is_object())
    co_return;
  // The dialog worked on a copy: the list takes the record the backend saved.
  for (Json &item : m_keyPairs)
    if (jsonInt(jsonAt(item, "id")) == id)
      item = *saved;
  render();
}

QCoro::Task<void> KeyPairListPage::removeKeyPair(qint64 id)
{
  QPointer<KeyPairListPage> self(this);
  const Json record = findKeyPair(id);
  if (record.is_null())
    co_return;
  const QString what = QStringLiteral("密钥「") + jsonText(jsonAt(record, "name")) + QStringLiteral("」");
  const bool confirmed = co_await showDeleteConfirmAlert(what);
  if (!self || !confirmed)
    co_return;
  showLoading();
  const Json answer = co_await deleteKeyPair(id);
  if (!self)
    co_return;
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return;
  }
  hideLoading();
  Json kept = Json::array();
  for (const Json &item : m_keyPairs)
    if (jsonInt(jsonAt(item, "id")) != id)
      kept.push_back(item);
  m_keyPairs = kept;
  render();
}

QWidget *KeyPairListPage::buildKeyPairCard(const Json &keyPair)
{
  const qint64 id = jsonInt(jsonAt(keyPair, "id"));
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(14, 12, 8, 12);
  grid->setSpacing(6);
  TextLabel *name = titleText(jsonText(jsonAt(keyPair, "name")));
  grid->addWidget(name, 0, 0);
  TextLabel *created = smallText(QStringLiteral("创建于 ") + jsonText(jsonAt(keyPair, "create_time")),
                                 {.color = {}, .maxLines = 1, .onTap = {}});
  grid->addWidget(created, 1, 0, Qt::AlignBottom);

  auto *more = new QToolButton;
  more->setObjectName(QStringLiteral("keyPairMenu"));
  more->setAutoRaise(true);
  more->setFont(iconFont(20));
  more->setText(iconGlyph(kMoreIcon));
  more->setPopupMode(QToolButton::InstantPopup);
  more->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; } QToolButton::menu-indicator { image: none; }")
                          .arg(colorCss(Colors::grey)));
  auto *menu = new QMenu(more);
  QAction *remove = menu->addAction(QStringLiteral("删除"));
  connect(remove, &QAction::triggered, this, [this, id] { removeKeyPair(id); });
  more->setMenu(menu);
  grid->addWidget(more, 1, 1, Qt::AlignBottom | Qt::AlignRight);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(0, 1);

  auto *card = new SelectableCard(inner, 0.5, false);
  card->setCursor(Qt::PointingHandCursor);
  connect(card, &SelectableCard::clicked, this, [this, id] { editKeyPair(id); });
  return card;
}

void KeyPairListPage::render()
{
  m_grid = nullptr;
  if (m_keyPairs.empty()) {
    m_frame->setBody(new EmptyPlaceholder(QStringLiteral("您还没有添加密钥对"), QStringLiteral("点击右上角的\"+\"")));
    return;
  }
  QList<QWidget *> cards;
  for (const Json &keyPair : m_keyPairs)
    cards << buildKeyPairCard(keyPair);
  m_frame->setBody(scrollingCardGrid(cards, &m_grid));
}

} // namespace tarvik

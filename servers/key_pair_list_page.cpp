/*
 * Shows the backend's SSH key pairs as a grid of cards and routes the page's three actions into
 * CardListPage's shared flows. The constructor wires the fetch, the "+" action and a card factory.
 * Each built card captures its record's id, so a tap opens editing and its menu starts removal for
 * that id. Adding and editing run the key pair dialog, and the list takes whatever record the
 * backend saved rather than the dialog's copy.
 */
#include "servers/key_pair_list_page.h"

#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/shell/page_frame.h"
#include "servers/card_parts.h"
#include "servers/key_pair_edit_dialog.h"
#include "servers/key_pair_requests.h"

#include <QGridLayout>
#include <QToolButton>

namespace tarvik {

KeyPairListPage::KeyPairListPage(QWidget *parent)
    : CardListPage(
          PagedList::Options{.listKey = "ssh_list"}, [](qint64, qint64) { return searchKeyPairs(); },
          accountCardGeometry(), parent)
{
  frame()->setTitle(QStringLiteral("RSA密钥对"));
  QToolButton *add = iconButton(
      Icon{Icons::add, 24, {}}, [this] { addKeyPair(); }, std::nullopt, QStringLiteral("添加密钥对"));
  // The object name gives the action a fixed name it can be found by.
  add->setObjectName(QStringLiteral("addKeyPair"));
  frame()->setActions({add});
  grid()->setEmptyPlaceholder(QStringLiteral("您还没有添加密钥对"), QStringLiteral("点击右上角的\"+\""));
  grid()->setCardFactory([this](const Json &keyPair, QWidget *parent) { return buildKeyPairCard(keyPair, parent); });
}

QCoro::Task<void> KeyPairListPage::addKeyPair()
{
  // Saved::Append puts the saved record after the listed ones, which keeps new pairs last.
  return takeSaved(showKeyPairEditDialog(this), Saved::Append);
}

QCoro::Task<void> KeyPairListPage::editKeyPair(qint64 id)
{
  // The dialog works on a copy: the list takes the record the backend saved.
  return editListed(Json(id), [this](const Json &record) { return showKeyPairEditDialog(this, record); });
}

QCoro::Task<bool> KeyPairListPage::removeKeyPair(qint64 id)
{
  // The first callable builds the record's label, 密钥「name」, from its `name`; the second sends
  // `ssh.delete` for the captured id.
  return deleteListed(Json(id), {[](const Json &record) {
                                   return QStringLiteral("密钥「") + jsonText(jsonAt(record, "name")) +
                                          QStringLiteral("」");
                                 },
                                 [id] { return deleteKeyPair(id); }});
}

QWidget *KeyPairListPage::buildKeyPairCard(const Json &keyPair, QWidget *parent)
{
  // The id is read once and captured by value, so the menu and tap handlers still work on it after
  // `keyPair` is gone.
  const qint64 id = jsonInt(jsonAt(keyPair, "id"));
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(14, 10, 6, 12);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(6);
  grid->addWidget(titleText(jsonText(jsonAt(keyPair, "name"))), 0, 0, Qt::AlignVCenter);
  // The menu stands beside the name, so the date below has the card's whole width.
  grid->addWidget(cardMenuButton({{QStringLiteral("删除"), [this, id] { removeKeyPair(id); }}}), 0, 1,
                  Qt::AlignTop | Qt::AlignRight);
  TextLabel *created = smallText(QStringLiteral("创建于 ") + jsonText(jsonAt(keyPair, "create_time")),
                                 {.color = {}, .maxLines = 1, .onTap = {}});
  created->setObjectName(QStringLiteral("keyPairCreated"));
  grid->addWidget(created, 1, 0, 1, 2, Qt::AlignBottom);
  // Column 0 takes the spare width so the menu button stays at the right edge. Row 1 takes the
  // spare height so the date sits at the card's bottom.
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(1, 1);

  auto *card = new SelectableCard(inner, 0.5, false, {}, parent);
  card->setCursor(Qt::PointingHandCursor);
  // With the page as context, the connection ends when the page is destroyed.
  connect(card, &SelectableCard::clicked, this, [this, id] { editKeyPair(id); });
  return card;
}

} // namespace tarvik

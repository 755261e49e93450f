/*
 * Builds the install page's tile for one server from its JSON record. The tile has a checkbox
 * labelled with the server's display name, a host:port line and a CPU/memory line, all stacked
 * inside a SelectableCard that covers the whole tile. Ticking the box goes to the async tick
 * handler, and a click anywhere else on the card calls `onTapped`. `setTicked` keeps the stored
 * flag, the card's highlight and the box value in step. `resizeEvent` stretches the card over the
 * tile because the card is not in a layout.
 */
#include "site_packs/install_server_tile.h"

#include "core/controls/button_builders.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/page_parts.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "servers/live_status_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Detail labels let mouse events pass through, so a press on them lands on the card underneath and
// counts as a tap.
TextLabel *detailText(const QString &text)
{
  TextLabel *label = plainText(text, Colors::black54, 13);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

} // namespace

InstallServerTile::InstallServerTile(const Json &server, bool ticked, TickHandler onTicked,
                                     std::function<void()> onTapped, QWidget *parent)
    : QWidget(parent), m_ticked(ticked)
{
  setObjectName(QStringLiteral("installServerTile"));
  auto *inner = new QWidget;
  auto *column = new QVBoxLayout(inner);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);
  auto *nameRow = new QHBoxLayout;
  nameRow->setSpacing(0);
  TextLabel *name = titleText(serverDisplayName(server));
  // Passing presses through the name as well means a click on the name falls to the card as a tap
  // instead of being kept by the label.
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_box = new LabeledCheckbox(ticked, 18, name);
  m_box->setObjectName(QStringLiteral("serverBox"));
  // Only the box ticks: the name belongs to the tile's tap.
  name->removeEventFilter(m_box);
  m_box->setOnChangedAsync(std::move(onTicked));
  nameRow->addWidget(m_box, 1);
  column->addLayout(nameRow);
  column->addStretch(1);
  column->addWidget(detailText(QStringLiteral("主机：") + jsonText(jsonAt(server, "name")) + u':' +
                               jsonText(jsonAt(server, "port"))));
  auto *sizeRow = new QHBoxLayout;
  sizeRow->setSpacing(16);
  sizeRow->addWidget(detailText(QStringLiteral("CPU：") + jsonText(jsonAt(server, "cpu")) + QStringLiteral("核")));
  sizeRow->addWidget(detailText(QStringLiteral("内存：") + jsonText(jsonAt(server, "mem")) + QStringLiteral("G")));
  sizeRow->addStretch(1);
  column->addLayout(sizeRow);
  column->addStretch(1);

  // The card is a child of the tile but in no layout, so only `resizeEvent` gives it a size. It
  // starts highlighted exactly when the server starts ticked.
  m_card = new SelectableCard(inner, 1, ticked, {}, this);
  m_card->setCursor(Qt::PointingHandCursor);
  // `onTapped` is moved into the slot, and an empty function makes a tap do nothing.
  connect(m_card, &SelectableCard::clicked, this, [onTapped = std::move(onTapped)] {
    if (onTapped)
      onTapped();
  });
}

// All three are set together so that `isTicked`, the card's look and the box never disagree after
// an outside change.
void InstallServerTile::setTicked(bool ticked)
{
  m_ticked = ticked;
  m_card->setSelected(ticked);
  m_box->setValue(ticked);
}

void InstallServerTile::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  // Runs on every resize, so the card always fills the tile's full rect.
  m_card->setGeometry(rect());
}

QWidget *makeAddServerTile(std::function<void()> onTapped)
{
  // The plus-and-label tile comes from `addTile`; only its object name is set here.
  QWidget *tile = addTile(QStringLiteral("添加服务器"), std::move(onTapped));
  tile->setObjectName(QStringLiteral("addServerTile"));
  return tile;
}

} // namespace tarvik

/*
 * Builds the tick tiles of the insert dialogs' grids. Each tile is a selectable card with a
 * checkbox that an event filter pins to its top right corner. showPickTileTicked later syncs the
 * card's border and the box to a new tick state. The box carries a fixed object name, which is how
 * pickTileBox finds it again. The row-text helpers fix a label's minimum width at its size hint.
 */
#include "media/pick_tile.h"

#include "core/controls/labeled_checkbox.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"

#include <QEvent>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kBoxSize = 16;

} // namespace

QWidget *makePickTile(const PickTile &tile, QWidget *parent)
{
  auto *inner = new QWidget;
  auto *column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // With a picture, the picture takes the spare height and the name sits left under it. Without
  // one, stretches above and below centre the name.
  if (tile.picture)
    column->addWidget(tile.picture, 1);
  else
    column->addStretch(1);
  TextLabel *name = titleText(tile.name);
  column->addWidget(name, 0, tile.picture ? Qt::AlignLeft : Qt::AlignCenter);
  if (!tile.picture)
    column->addStretch(1);

  // The border width depends on the tick: 1.5 ticked, 0.5 not. showPickTileTicked keeps that
  // pairing later.
  auto *card = new SelectableCard(inner, tile.ticked ? 1.5 : 0.5, tile.ticked, QMargins(8, 8, 8, 6), parent);
  card->setCursor(Qt::PointingHandCursor);
  auto *box = new LabeledCheckbox(tile.ticked, kBoxSize, nullptr, card);
  // pickTileBox looks for this name, so renaming the box breaks the lookup.
  box->setObjectName(QStringLiteral("pickTileBox"));
  box->setOnChanged(tile.onSet);
  // A tap on the card runs onToggle, while the box reports its own value through onSet.
  QObject::connect(card, &SelectableCard::clicked, card, tile.onToggle);
  // The box stays in the corner whatever size the grid gives the card.
  class CornerKeeper : public QObject {
  public:
    // The keeper is parented to the card, so it is deleted with the card and needs no other owner.
    CornerKeeper(QWidget *card, QWidget *box) : QObject(card), m_box(box) { card->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
      if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        auto *card = static_cast<QWidget *>(watched);
        m_box->adjustSize();
        // The box sits 5 px in from the top and the right edge, measured after it has been resized
        // to its hint.
        m_box->move(card->width() - m_box->width() - 5, 5);
        // Raised so that the card's inner content never draws over it.
        m_box->raise();
      }
      // Returning false lets the card still handle its own resize and show events.
      return false;
    }

  private:
    QWidget *m_box;
  };
  new CornerKeeper(card, box);
  return card;
}

void showPickTileTicked(QWidget *tile, bool ticked)
{
  if (auto *card = qobject_cast<SelectableCard *>(tile)) {
    card->setSelected(ticked);
    // The widths match the ones makePickTile chose, so a retick looks like a freshly made tile.
    card->setBorderWidth(ticked ? 1.5 : 0.5);
  }
  if (LabeledCheckbox *box = pickTileBox(tile))
    box->setValue(ticked);
}

QWidget *rowText(const QString &text)
{
  TextLabel *label = bodyText(text, {.color = {}, .maxLines = 1, .onTap = {}});
  keepWhole(label);
  return label;
}

void keepWhole(QWidget *label)
{
  // A minimum width equal to the size hint stops the layout from squeezing the text, so it neither
  // wraps nor elides.
  if (label)
    label->setMinimumWidth(label->sizeHint().width());
}

LabeledCheckbox *pickTileBox(QWidget *tile)
{
  // findChild searches all descendants, so the box is found even though it is parented to the
  // card.
  return tile ? tile->findChild<LabeledCheckbox *>(QStringLiteral("pickTileBox")) : nullptr;
}

} // namespace tarvik

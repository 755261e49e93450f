/*
 * Lays cards out by hand in rows of equal-sized cells. metricsFor turns a width into a column
 * count and a card size, place sets each live card's geometry from those metrics, and
 * heightForWidth reports the height the rows need so layouts can size the grid. Cards are held
 * through QPointer, so cards deleted elsewhere read as null and are skipped. scrollingCardGrid
 * wraps a grid in a scroll area for the card pages.
 */
#include "servers/card_grid.h"

#include <QFrame>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace tarvik {

CardGrid::CardGrid(int maxCardWidth, double aspect, QWidget *parent)
    : QWidget(parent), m_maxCardWidth(maxCardWidth), m_aspect(aspect)
{
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void CardGrid::setCards(const QList<QWidget *> &cards)
{
  // deleteLater defers deletion to the event loop; cards already destroyed read as null and are
  // skipped.
  for (const QPointer<QWidget> &card : std::as_const(m_cards))
    if (card)
      card->deleteLater();
  m_cards.clear();
  for (QWidget *card : cards) {
    card->setParent(this);
    // A child added to a parent that is already visible stays hidden until it is shown.
    card->show();
    m_cards << card;
  }
  place();
  // Tells the enclosing layout that the height for width changed with the new card count.
  updateGeometry();
}

QList<QWidget *> CardGrid::cards() const
{
  QList<QWidget *> list;
  for (const QPointer<QWidget> &card : m_cards)
    if (card)
      list << card;
  return list;
}

CardGrid::Metrics CardGrid::metricsFor(int width) const
{
  const int w = std::max(width, 1);
  // Takes as many columns as needed to keep every card at most m_maxCardWidth wide. With max 300
  // and gap 12, width 612 gives ceil(624/312) = 2 columns of 300 x 100 (aspect 3). Width 624 gives
  // 3 columns of 200 x 67.
  const int columns = std::max(1, int(std::ceil(double(w + kGap) / double(m_maxCardWidth + kGap))));
  const int cardWidth = std::min(m_maxCardWidth, std::max(1, (w - (columns - 1) * kGap) / columns));
  return {columns, cardWidth, int(std::lround(cardWidth / m_aspect))};
}

int CardGrid::heightForWidth(int width) const
{
  const Metrics m = metricsFor(width);
  const int rows = (int(m_cards.size()) + m.columns - 1) / m.columns;
  // No cards gives 0. Otherwise rows of cardHeight have a gap only between them: 5 cards in 2
  // columns make 3 rows, so 3*100 + 2*12 = 324.
  return rows == 0 ? 0 : rows * m.cardHeight + (rows - 1) * kGap;
}

QSize CardGrid::sizeHint() const
{
  return {m_maxCardWidth * 2 + kGap, heightForWidth(m_maxCardWidth * 2 + kGap)};
}

void CardGrid::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  place();
}

void CardGrid::place()
{
  const Metrics m = metricsFor(width());
  int index = 0;
  for (const QPointer<QWidget> &card : std::as_const(m_cards)) {
    if (!card)
      continue;
    const int row = index / m.columns, column = index % m.columns;
    card->setGeometry(column * (m.cardWidth + kGap), row * (m.cardHeight + kGap), m.cardWidth, m.cardHeight);
    ++index;
  }
  // Keeps the grid at least as tall as its rows, so the surrounding layout cannot squeeze them.
  setMinimumHeight(heightForWidth(width()));
}

QWidget *scrollingCardGrid(const QList<QWidget *> &cards, CardGrid **grid)
{
  auto *scroll = new QScrollArea;
  // The holder follows the viewport's width, so the grid's column count follows the window.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto *holder = new QWidget;
  auto *column = new QVBoxLayout(holder);
  column->setContentsMargins(12, 16, 16, 16);
  auto *made = new CardGrid(300, 3.0);
  made->setCards(cards);
  column->addWidget(made);
  // The stretch takes the spare height, which keeps the grid at the top.
  column->addStretch(1);
  scroll->setWidget(holder);
  if (grid)
    *grid = made;
  return scroll;
}

} // namespace tarvik

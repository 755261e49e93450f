#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace tarvik {

// A grid of cards that fills its width: as many columns as fit cards of at most `maxCardWidth`,
// every card `aspect` times as wide as high.
class CardGrid : public QWidget {
  Q_OBJECT
public:
  CardGrid(int maxCardWidth, double aspect, QWidget *parent = nullptr);
  void setCards(const QList<QWidget *> &cards);
  QList<QWidget *> cards() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  struct Metrics {
    int columns;
    int cardWidth;
    int cardHeight;
  };
  Metrics metricsFor(int width) const;
  void place();
  QList<QPointer<QWidget>> m_cards;
  int m_maxCardWidth;
  double m_aspect;
  static constexpr int kGap = 12;
};

// The scrolling page body the card pages share: `cards` in a grid of 300 px cards, 3:1.
// `grid` receives the grid, so the page can reach its cards later.
QWidget *scrollingCardGrid(const QList<QWidget *> &cards, CardGrid **grid);

} // namespace tarvik

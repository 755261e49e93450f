#pragma once

#include <QLayout>
#include <QList>

namespace tarvik {

// A grid of equal tiles whose column count follows the width: as many columns as are needed to
// keep each tile at most `maxTileWidth` wide, `spacing` between tiles both ways, and each tile's
// height its width divided by `aspect` (width / height).
class TileGridLayout : public QLayout {
public:
  TileGridLayout(int maxTileWidth, int spacing, double aspect, QWidget *parent = nullptr);
  ~TileGridLayout() override;

  void addItem(QLayoutItem *item) override;
  int count() const override { return int(m_items.size()); }
  QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
  QLayoutItem *takeAt(int index) override;
  // Removes and deletes every tile widget.
  void clearTiles();

  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect &rect) override;

  int columnsFor(int width) const;
  QSize tileSizeFor(int width) const;

private:
  QList<QLayoutItem *> m_items;
  int m_maxTileWidth;
  int m_spacing;
  double m_aspect;
};

} // namespace tarvik

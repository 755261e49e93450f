/*
 * Lays out equal tiles in rows. columnsFor picks the column count from the width, and tileSizeFor
 * derives each tile's size from that. heightForWidth reports the total height to the parent, and
 * setGeometry places the items row by row. The layout owns its QLayoutItems; clearTiles also hides
 * their widgets and schedules them for deletion.
 */
#include "site_packs/tile_grid_layout.h"

#include <QWidget>
#include <cmath>

namespace tarvik {

TileGridLayout::TileGridLayout(int maxTileWidth, int spacing, double aspect, QWidget *parent)
    : QLayout(parent), m_maxTileWidth(maxTileWidth), m_spacing(spacing), m_aspect(aspect)
{
  setContentsMargins(0, 0, 0, 0);
}

TileGridLayout::~TileGridLayout()
{
  // Deletes only the layout items. Deleting a widget's layout item leaves the widget itself alive.
  while (QLayoutItem *item = takeAt(0))
    delete item;
}

void TileGridLayout::addItem(QLayoutItem *item)
{
  m_items.append(item);
}

QLayoutItem *TileGridLayout::takeAt(int index)
{
  if (index < 0 || index >= m_items.size())
    return nullptr;
  return m_items.takeAt(index);
}

void TileGridLayout::clearTiles()
{
  while (QLayoutItem *item = takeAt(0)) {
    if (QWidget *widget = item->widget()) {
      // Hidden at once because deleteLater leaves the widget on screen until the event loop runs.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  invalidate();
}

// For example, width 700, max tile 200 and spacing 10 give ceil(710 / 210) = ceil(3.38) = 4
// columns.
int TileGridLayout::columnsFor(int width) const
{
  // The fewest columns that keep every tile within the limit, the gaps included.
  return qMax(1, int(std::ceil(double(width + m_spacing) / (m_maxTileWidth + m_spacing))));
}

QSize TileGridLayout::tileSizeFor(int width) const
{
  const int columns = columnsFor(width);
  // qMax guards against widths too narrow for the gaps. With 700 wide and 4 columns, each tile is
  // (700 - 30) / 4 = 167.
  const int tileWidth = qMax(0, (width - m_spacing * (columns - 1)) / columns);
  return QSize(tileWidth, int(tileWidth / m_aspect));
}

int TileGridLayout::heightForWidth(int width) const
{
  const QMargins m = contentsMargins();
  width -= m.left() + m.right();
  if (m_items.isEmpty())
    return m.top() + m.bottom();
  const int columns = columnsFor(width);
  // Ceiling division: 5 tiles in 4 columns take 2 rows.
  const int rows = int((m_items.size() + columns - 1) / columns);
  return m.top() + m.bottom() + rows * tileSizeFor(width).height() + (rows - 1) * m_spacing;
}

QSize TileGridLayout::sizeHint() const
{
  // The preferred width is four tiles at their widest, with three gaps between them.
  const int width = 4 * m_maxTileWidth + 3 * m_spacing;
  return QSize(width, heightForWidth(width));
}

QSize TileGridLayout::minimumSize() const
{
  return QSize(0, 0);
}

void TileGridLayout::setGeometry(const QRect &rect)
{
  QLayout::setGeometry(rect);
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int columns = columnsFor(area.width());
  const QSize tile = tileSizeFor(area.width());
  // Spreads the columns so the last tile ends flush with the right edge, which absorbs the
  // remainder lost in tileSizeFor. For 700 wide, the step is (700 - 167) / 3 = 177.67, so x = 0,
  // 178, 355 and 533. A single column gets step 0.
  const double step = columns > 1 ? double(area.width() - tile.width()) / (columns - 1) : 0;
  for (int i = 0; i < m_items.size(); ++i) {
    const int row = i / columns, column = i % columns;
    const int x = area.x() + int(std::lround(column * step));
    const int y = area.y() + row * (tile.height() + m_spacing);
    m_items[i]->setGeometry(QRect(QPoint(x, y), tile));
  }
}

} // namespace tarvik

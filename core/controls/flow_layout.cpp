/*
 * Places items in rows from left to right and wraps to a new row when the next item would pass the
 * right edge. One routine, arrange, measures for heightForWidth and places items in setGeometry,
 * so the reported height matches the height actually used. The layout owns its QLayoutItems and
 * deletes them when it is destroyed, while clearItems also disposes of their widgets.
 */
#include "core/controls/flow_layout.h"

#include <QWidget>

namespace tarvik {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent)
    : QLayout(parent), m_hSpacing(horizontalSpacing), m_vSpacing(verticalSpacing)
{
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
  // Deletes only the layout items; the widgets they hold stay with their parent.
  while (QLayoutItem *item = takeAt(0))
    delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
  m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
  if (index < 0 || index >= m_items.size())
    return nullptr;
  return m_items.takeAt(index);
}

void FlowLayout::clearItems()
{
  while (QLayoutItem *item = takeAt(0)) {
    if (QWidget *widget = item->widget()) {
      // Hidden at once because deleteLater waits for the event loop, and until then the widget
      // would still show.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
}

int FlowLayout::heightForWidth(int width) const
{
  return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const
{
  return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
  // The largest minimum width and height of any single item, so the layout can shrink to one item
  // per row.
  QSize size;
  for (const QLayoutItem *item : m_items)
    size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem *item : m_items) {
    if (item->isEmpty())
      continue;
    QSize size = item->sizeHint();
    size.setWidth(qMin(size.width(), qMax(0, area.width()))); // a long item is cut, never wider than the row
    // Only an item that is not first in its row wraps. With area x 0..99, x=60 and width 50, 60+50
    // > 100, so the item moves to x=0 on the next row. A first item never wraps, even when cut.
    if (x > area.x() && x + size.width() > area.right() + 1) {
      x = area.x();
      y += lineHeight + m_vSpacing;
      lineHeight = 0;
    }
    if (apply)
      item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + m_hSpacing;
    lineHeight = qMax(lineHeight, size.height());
  }
  // The top margin is already in y, so the result is the last row's bottom relative to rect plus
  // the bottom margin.
  return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace tarvik

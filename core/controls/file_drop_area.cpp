/*
 * Accepts drags that carry at least one local file, reports the hover state through hoverChanged
 * only when it flips, and hands the local paths of a drop to filesDropped, while paintEvent lets
 * style sheets draw the area.
 */
#include "core/controls/file_drop_area.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOption>
#include <QUrl>

namespace tarvik {

namespace {

// Keeps only URLs that are local files, so a null mime, one without URLs, or one with only remote
// URLs gives an empty list.
QStringList localFiles(const QMimeData *mime)
{
  QStringList paths;
  if (!mime || !mime->hasUrls())
    return paths;
  for (const QUrl &url : mime->urls())
    if (url.isLocalFile())
      paths.append(url.toLocalFile());
  return paths;
}

} // namespace

FileDropArea::FileDropArea(QWidget *parent) : QWidget(parent)
{
  setAcceptDrops(true);
  setAttribute(Qt::WA_StyledBackground, true);
}

void FileDropArea::dragEnterEvent(QDragEnterEvent *event)
{
  // Leaving the event unaccepted turns the drag away, so no drop follows and the hover stays off.
  if (localFiles(event->mimeData()).isEmpty())
    return;
  event->acceptProposedAction();
  setHovered(true);
}

void FileDropArea::dragLeaveEvent(QDragLeaveEvent *event)
{
  QWidget::dragLeaveEvent(event);
  setHovered(false);
}

void FileDropArea::dropEvent(QDropEvent *event)
{
  const QStringList paths = localFiles(event->mimeData());
  // Hover is cleared before the empty check, so any drop ends the hover state.
  setHovered(false);
  if (paths.isEmpty())
    return;
  event->acceptProposedAction();
  emit filesDropped(paths);
}

void FileDropArea::paintEvent(QPaintEvent *)
{
  // Style sheets set on the area draw its background and border.
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void FileDropArea::setHovered(bool hovered)
{
  // Emits only on a real change, so repeated enters or leaves send no duplicate signals.
  if (m_hovered == hovered)
    return;
  m_hovered = hovered;
  emit hoverChanged(hovered);
}

} // namespace tarvik

/*
 * Moves the window while the left button is held over this area. A press records the pointer in
 * window coordinates. The first move that goes past the platform's drag distance asks the window
 * system to move the window. Where it declines, each later move places the window by hand. A
 * release ends either kind of drag.
 */
#include "core/shell/window_drag_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace tarvik {

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent) {}

QPoint WindowDragArea::draggedPosition(const QPoint &windowPos, const QPoint &start, const QPoint &current)
{
  // For example, with the window at (100, 50) and a drag from (10, 5) to (30, 8), the result is
  // (120, 53).
  return windowPos + current - start;
}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  m_dragStart = mapTo(window(), event->position().toPoint());
  m_dragging = true;
  m_systemMove = false;
  event->accept();
}

void WindowDragArea::mouseMoveEvent(QMouseEvent *event)
{
  if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  event->accept();
  if (m_systemMove)
    return;
  const QPoint pointer = mapTo(window(), event->position().toPoint());
  if ((pointer - m_dragStart).manhattanLength() < QApplication::startDragDistance())
    return;
  // The window system moves the window itself where it can; this also works where the
  // application may not place its own windows (Wayland).
  if (QWindow *handle = window()->windowHandle(); handle && handle->startSystemMove()) {
    m_systemMove = true;
    return;
  }
  window()->move(draggedPosition(window()->pos(), m_dragStart, pointer));
}

void WindowDragArea::mouseReleaseEvent(QMouseEvent *event)
{
  m_dragging = false;
  m_systemMove = false;
  QWidget::mouseReleaseEvent(event);
}

} // namespace tarvik

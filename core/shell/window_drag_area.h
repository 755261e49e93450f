#pragma once

#include <QPoint>
#include <QWidget>

namespace tarvik {

// Moves the window when the user drags this area (or any child that leaves the press unhandled).
class WindowDragArea : public QWidget {
  Q_OBJECT
public:
  explicit WindowDragArea(QWidget *parent = nullptr);
  // Tests: the move a drag from `start` to `current` (window coordinates) gives without the
  // system move.
  static QPoint draggedPosition(const QPoint &windowPos, const QPoint &start, const QPoint &current);

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QPoint m_dragStart; // pointer in window coordinates when the drag began
  bool m_dragging = false;
  bool m_systemMove = false;
};

} // namespace tarvik

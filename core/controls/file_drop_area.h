#pragma once

#include <QStringList>
#include <QWidget>

namespace tarvik {

// A control that takes files dragged from the desktop: it reports a drag entering and leaving it
// and a drop with the full local paths of the dropped files. Drags that carry no local file are
// turned away.
class FileDropArea : public QWidget {
  Q_OBJECT
public:
  explicit FileDropArea(QWidget *parent = nullptr);

signals:
  void hoverChanged(bool hovered);
  void filesDropped(const QStringList &paths);

protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void setHovered(bool hovered);
  bool m_hovered = false;
};

} // namespace tarvik

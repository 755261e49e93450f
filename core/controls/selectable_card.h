#pragma once

#include <QFrame>
#include <QMargins>

class QPainter;

namespace tarvik {

// A card's frame stroked into `rect`: a faint shadow line under it (elevation 0.5), white, radius 4,
// outlined grey, or indigo accent when selected. Cards draw it from a picture made once per look.
void paintCardFace(QPainter &p, const QRectF &rect, double borderWidth, bool selected);

// The frame of every list and grid item: elevation 0.5, radius 4, indigo-accent outline when selected.
class SelectableCard : public QFrame {
  Q_OBJECT
public:
  SelectableCard(QWidget *child, double borderWidth, bool selected = false, const QMargins &innerMargin = {},
                 QWidget *parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return m_selected; }
  void setBorderWidth(double width);
  QWidget *child() const { return m_child; }

signals:
  void clicked();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

private:
  QWidget *m_child;
  double m_borderWidth;
  bool m_selected;
};

} // namespace tarvik

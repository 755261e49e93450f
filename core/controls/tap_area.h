#pragma once

#include <QAbstractButton>
#include <QColor>

namespace tarvik {

// A tappable area around any child views (set a layout on it), with a rectangular highlight on
// hover unless made transparent, and an optional rounded background. It is a button to the keys
// as well: Tab reaches it, Enter and Space press it.
class TapArea : public QAbstractButton {
  Q_OBJECT
public:
  explicit TapArea(QWidget *parent = nullptr);
  void setTransparentHighlight(bool transparent) { m_transparent = transparent; }
  void setBackground(const QColor &color, int radius);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  bool m_transparent = false;
  QColor m_background;
  int m_radius = 0;
};

} // namespace tarvik

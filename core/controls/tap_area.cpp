#include "core/controls/tap_area.h"

#include <QLayout>
#include <QPainter>

namespace tarvik {

TapArea::TapArea(QWidget *parent) : QAbstractButton(parent)
{
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // Tab reaches it, and Enter or Space then presses it (button_keys.h); a click leaves the keys
  // where they were, so that tapping a chip or a row does not take the cursor out of a field.
  setFocusPolicy(Qt::TabFocus);
}

void TapArea::setBackground(const QColor &color, int radius)
{
  m_background = color;
  m_radius = radius;
  setProperty("focusMarkRadius", radius); // the mark follows the rounded background
  update();
}

QSize TapArea::sizeHint() const
{
  return layout() ? layout()->sizeHint() : QSize(10, 10);
}

QSize TapArea::minimumSizeHint() const
{
  return layout() ? layout()->minimumSize() : QSize(0, 0);
}

void TapArea::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (m_background.isValid()) {
    p.setBrush(m_background);
    p.drawRoundedRect(rect(), m_radius, m_radius);
  }
  if (!m_transparent && (underMouse() || isDown())) {
    p.setBrush(QColor(0, 0, 0, isDown() ? 0x1F : 0x0A));
    p.drawRoundedRect(rect(), m_radius, m_radius);
  }
}

} // namespace tarvik

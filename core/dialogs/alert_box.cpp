/*
 * Paints the alert as a white rounded box with a grey 1 px outline, and turns off dismissal so
 * only the alert's own buttons close it.
 */
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvik {

AlertBox::AlertBox(bool closable, QWidget *parent) : DialogBase(parent), m_closable(closable)
{
  // Only the alert's own buttons close it.
  setDismissible(false);
}

void AlertBox::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // The half-pixel inset centres the 1 px pen on pixel rows, so the outline stays sharp and inside
  // the widget.
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  p.fillPath(box, Qt::white);
  p.setPen(QPen(Colors::grey, 1));
  p.drawPath(box);
}

} // namespace tarvik

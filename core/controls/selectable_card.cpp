#include "core/controls/selectable_card.h"

#include "core/controls/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tarvik {

SelectableCard::SelectableCard(QWidget *child, double borderWidth, bool selected, const QMargins &innerMargin,
                               QWidget *parent)
    : QFrame(parent), m_child(child), m_borderWidth(borderWidth), m_selected(selected)
{
  auto *layout = new QVBoxLayout(this);
  const int border = int(std::ceil(borderWidth));
  layout->setContentsMargins(innerMargin + QMargins(border, border, border, border + 1));
  if (child)
    layout->addWidget(child);
}

void SelectableCard::setSelected(bool selected)
{
  m_selected = selected;
  update();
}

void SelectableCard::setBorderWidth(double width)
{
  m_borderWidth = width;
  update();
}

void SelectableCard::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2,
                                             -m_borderWidth / 2 - 1);
  // Elevation 0.5: a faint shadow line under the card.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 18));
  p.drawRoundedRect(box.translated(0, 1), 4, 4);
  p.setBrush(Qt::white);
  p.setPen(QPen(m_selected ? Colors::accent : AppColors::faintBorderColor, m_borderWidth));
  p.drawRoundedRect(box, 4, 4);
}

void SelectableCard::mouseReleaseEvent(QMouseEvent *event)
{
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
  QFrame::mouseReleaseEvent(event);
}

} // namespace tarvik

/*
 * Paints the gauge. A grey track ring comes first, then either a coloured arc with the percentage
 * for a known value or a short rotating arc while the value is missing, with the elided caption
 * below. A 30 ms timer advances the spinner angle by 12 degrees each tick. updateSpinner runs that
 * timer only while there is no value and the widget is visible, and it is rechecked on every value
 * change, show and hide.
 */
#include "servers/usage_gauge.h"

#include "core/controls/theme.h"
#include "servers/live_status_view.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvik {

namespace {
const QColor trackColor{0xE6E8EB};
const QColor normalColor{0x2196F3};
const QColor highColor{0xF44336};
const QColor captionColor{0x757575};
constexpr int CaptionHeight = 20;
constexpr int RingWidth = 6;
} // namespace

UsageGauge::UsageGauge(QWidget *parent) : QWidget(parent)
{
  m_spinTimer.setInterval(30);
  connect(&m_spinTimer, &QTimer::timeout, this, [this] {
    m_spinAngle = (m_spinAngle + 12) % 360;
    update();
  });
}

void UsageGauge::setValue(std::optional<double> fraction)
{
  // Equal values, two missing ones included, neither repaint nor touch the spinner.
  if (m_value == fraction)
    return;
  m_value = fraction;
  updateSpinner();
  update();
}

void UsageGauge::setCaption(const QString &caption)
{
  if (m_caption == caption)
    return;
  m_caption = caption;
  setToolTip(caption);
  update();
}

void UsageGauge::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  updateSpinner();
}

void UsageGauge::hideEvent(QHideEvent *event)
{
  QWidget::hideEvent(event);
  updateSpinner();
}

void UsageGauge::updateSpinner()
{
  // A running timer is not restarted, so the spin keeps its pace; it stops on hide or once a value
  // arrives.
  const bool spin = !m_value && isVisible();
  if (spin && !m_spinTimer.isActive())
    m_spinTimer.start();
  else if (!spin)
    m_spinTimer.stop();
}

void UsageGauge::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The ring side fits both the width and the height left above the caption, with 4 px of margin,
  // and is never below 20. For example, a 96x104 gauge gives min(88, 76) = 76.
  const int side = std::max(20, std::min(width() - 8, height() - CaptionHeight - 8));
  // Inset by half the pen width so the 6 px stroke stays inside the square.
  const QRectF ring(QPointF((width() - side) / 2.0, 4) + QPointF(RingWidth / 2.0, RingWidth / 2.0),
                    QSizeF(side - RingWidth, side - RingWidth));

  QPen track(trackColor, RingWidth, Qt::SolidLine, Qt::FlatCap);
  painter.setPen(track);
  painter.drawEllipse(ring);

  if (m_value) {
    // The colour follows the unclamped value while the sweep uses the clamped one. A value of 0.5
    // sweeps -2880, which is half a turn clockwise.
    const double fraction = std::clamp(*m_value, 0.0, 1.0);
    QPen arc(isGaugeHigh(*m_value) ? highColor : normalColor, RingWidth, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(arc);
    // Clockwise from twelve o'clock; Qt counts angles anticlockwise in 1/16 degree.
    painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    painter.setPen(Colors::black87);
    painter.setFont(textFont(side >= 60 ? 13 : 11, QFont::DemiBold));
    painter.drawText(ring, Qt::AlignCenter, gaugePercentText(*m_value));
  } else {
    QPen arc(normalColor, RingWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(ring, (90 - m_spinAngle) * 16, -100 * 16);
  }

  painter.setPen(captionColor);
  painter.setFont(textFont(12));
  const QRect captionRect(0, height() - CaptionHeight, width(), CaptionHeight);
  painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(m_caption, Qt::ElideRight, width()));
}

} // namespace tarvik

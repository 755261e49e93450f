/*
 * Lets all spinner widgets share one clock. Each spinner subscribes while it is shown. The first
 * subscriber starts a 40 ms timer and the last one to leave stops it. Each tick repaints every
 * turning spinner, and each reads the same angle from the clock's elapsed time, so all spinners
 * turn in step.
 */
#include "core/controls/task_spinner.h"

#include <QPainter>

namespace tarvik {

namespace {
constexpr int kFrameMs = 40;
constexpr int kTurnMs = 1000; // one full turn
} // namespace

SpinClock::SpinClock()
{
  m_timer.setInterval(kFrameMs);
  connect(&m_timer, &QTimer::timeout, this, &SpinClock::tick);
  m_clock.start();
}

SpinClock *SpinClock::instance()
{
  // Created on first use and never deleted.
  static SpinClock *clock = new SpinClock;
  return clock;
}

void SpinClock::subscribe()
{
  if (++m_subscribers == 1)
    m_timer.start();
}

void SpinClock::unsubscribe()
{
  // The guard keeps the count from going below zero after an extra unsubscribe.
  if (m_subscribers > 0 && --m_subscribers == 0)
    m_timer.stop();
}

int SpinClock::angle() const
{
  // For example, 1250 ms elapsed gives 250 ms into the turn, and 250 * 360 / 1000 = 90 degrees.
  return int((m_clock.elapsed() % kTurnMs) * 360 / kTurnMs);
}

TaskSpinner::TaskSpinner(int size, const QColor &color, QWidget *parent) : QWidget(parent), m_color(color)
{
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

TaskSpinner::~TaskSpinner()
{
  // Keeps the clock's count right when a spinner is destroyed while turning.
  setTurning(false);
}

void TaskSpinner::setTurning(bool turning)
{
  if (turning == m_turning)
    return;
  m_turning = turning;
  SpinClock *clock = SpinClock::instance();
  if (turning) {
    clock->subscribe();
    connect(clock, &SpinClock::tick, this, qOverload<>(&QWidget::update));
  } else {
    disconnect(clock, &SpinClock::tick, this, nullptr);
    clock->unsubscribe();
  }
}

void TaskSpinner::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  setTurning(true);
}

void TaskSpinner::hideEvent(QHideEvent *event)
{
  QWidget::hideEvent(event);
  setTurning(false);
}

void TaskSpinner::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A size of 36 gives a 4 px pen, and small sizes get at least 2. The box is inset by the pen
  // width, so the stroke stays inside the widget.
  const int pen = qMax(2, width() / 9);
  const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
  p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
  // Qt counts angles anticlockwise in sixteenths of a degree.
  p.drawArc(box, -SpinClock::instance()->angle() * 16, 270 * 16);
}

} // namespace tarvik

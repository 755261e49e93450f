/*
 * OverlayWidget draws a window-sized child mask with a centred rounded box holding a twelve-dot
 * spinner or a toast icon, a wrapped text and an optional 取消 button. It filters its parent
 * window's resizes to keep covering it, and filters the uncovered widgets to cut their rectangles
 * out of its mask region, so those keep taking the pointer. showBusy and showToast set the content
 * and call present, which fits, shows and raises the widget; setOpacity drives the fades and
 * dismiss hides it. Painting, cancel placement and the spinner's partial repaint all take the box
 * from boxRect, so they agree on where it stands.
 */
#include "core/controls/overlay_widget.h"

#include "core/controls/theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QtMath>

namespace tarvik {

namespace {
// Changed only through setStyle; boxRect, glyphRectIn and paintEvent read these on each call
// rather than keeping a copy.
int g_indicatorSize = 45;
int g_radius = 10;
constexpr int kBoxPadding = 20;
constexpr int kTextWidth = 260;
constexpr int kCancelHeight = 30;
constexpr int kCancelGap = 14;

// Where the spinner or the toast's icon stands in the box.
QRect glyphRectIn(const QRect &box)
{
  // With size 45 and a box whose top is at y 100, the glyph square is 45 by 45 from y 120, with
  // its left edge 22 px left of the box's centre.
  return {box.center().x() - g_indicatorSize / 2, box.top() + kBoxPadding, g_indicatorSize, g_indicatorSize};
}
} // namespace

void OverlayWidget::setStyle(int indicatorSize, int radius)
{
  g_indicatorSize = indicatorSize;
  g_radius = radius;
}

// The button is a child of the mask, so it is drawn over it and takes clicks while the mask takes
// everything else; its clicked signal is passed on as cancelPressed.
OverlayWidget::OverlayWidget(QWidget *window) : QWidget(window), m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // Never takes the focus: the keys stay where they were (and are held back while busy).
  m_cancel->setFocusPolicy(Qt::NoFocus);
  m_cancel->setCursor(Qt::PointingHandCursor);
  m_cancel->setFont(textFont(14));
  m_cancel->setStyleSheet(
      QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,0.16);"
                     " border: 1px solid rgba(255,255,255,0.45); border-radius: 4px; padding: 0 18px; }"
                     "QPushButton:hover { background: rgba(255,255,255,0.26); }"));
  m_cancel->setFixedHeight(kCancelHeight);
  m_cancel->hide();
  connect(m_cancel, &QPushButton::clicked, this, &OverlayWidget::cancelPressed);
  // Lets eventFilter see the window's resizes, which refit the mask.
  window->installEventFilter(this);
  m_spin.setInterval(80);
  connect(&m_spin, &QTimer::timeout, this, [this] {
    // The step cycles 0 to 11, one dot per 80 ms tick, so one full turn takes 960 ms.
    m_step = (m_step + 1) % 12;
    // Only the turning dots: the whole mask would repaint the whole page under it every tick,
    // which slows the very load the spinner waits for.
    update(glyphRectIn(boxRect()).adjusted(-2, -2, 2, 2));
  });
  // Only present shows it.
  hide();
}

void OverlayWidget::followWindow()
{
  if (parentWidget())
    setGeometry(parentWidget()->rect());
  placeCancel();
  updateMask();
}

void OverlayWidget::setUncovered(const QList<QPointer<QWidget>> &widgets)
{
  // Widgets already in the list were given the filter by an earlier call.
  for (const QPointer<QWidget> &widget : widgets) {
    if (widget && !m_uncovered.contains(widget))
      widget->installEventFilter(this); // follows where they are and whether they show
  }
  m_uncovered = widgets;
  updateMask();
}

void OverlayWidget::updateMask()
{
  QWidget *host = parentWidget();
  if (!host)
    return;
  // Starts from the whole widget and subtracts each visible uncovered widget that lies inside the
  // host, mapped into this widget's coordinates; hidden widgets and widgets outside the host leave
  // the mask whole.
  QRegion region(rect());
  for (const QPointer<QWidget> &widget : std::as_const(m_uncovered)) {
    if (widget && widget->isVisible() && host->isAncestorOf(widget))
      region -= QRect(widget->mapTo(host, QPoint(0, 0)) - pos(), widget->size());
  }
  // When nothing was cut out, the mask is cleared rather than set to a region equal to the full
  // rect.
  if (region == QRegion(rect()))
    clearMask();
  else
    setMask(region);
}

void OverlayWidget::setCancelVisible(bool visible)
{
  // 取消 shows only while busy; isVisibleTo reads the button's own state even while the mask is
  // hidden, and the early return spares a relayout and repaint when nothing changes.
  if (m_cancel->isVisibleTo(this) == (visible && m_busy))
    return;
  m_cancel->setVisible(visible && m_busy);
  placeCancel();
  update();
}

void OverlayWidget::placeCancel()
{
  // A hidden button is placed later, when setCancelVisible shows it.
  if (m_cancel->isHidden())
    return;
  const QRect box = boxRect();
  m_cancel->adjustSize();
  // QRect's bottom is inclusive, hence the +1: the button's last row ends kBoxPadding pixels above
  // the box's last row.
  m_cancel->move(box.center().x() - m_cancel->width() / 2, box.bottom() - kBoxPadding - kCancelHeight + 1);
}

bool OverlayWidget::eventFilter(QObject *watched, QEvent *event)
{
  // Events of any other watched object, that is the uncovered widgets, recompute the mask whenever
  // they show, hide, move, resize or change parent.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    followWindow();
  } else if (watched != parentWidget()) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
      updateMask();
      break;
    default:
      break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void OverlayWidget::present(double opacity)
{
  // Fitted first, so the box, the button and the mask are computed for the window's present size.
  followWindow();
  m_opacity = opacity;
  // The mask takes the pointer, not the keyboard focus: a field that just failed its check keeps
  // the focus and with it its red outline.
  show();
  raise();
  update();
}

void OverlayWidget::showBusy(const QString &status, double opacity)
{
  m_busy = true;
  // A new show always starts without 取消; the slot offers it again through setCancelVisible.
  m_cancel->hide();
  m_text = status;
  m_icon = 0;
  // A clear mask does not tick; setOpacity starts the timer once a fade lifts the opacity above
  // zero.
  if (opacity > 0.0)
    m_spin.start();
  else
    m_spin.stop();
  present(opacity);
}

void OverlayWidget::showToast(uint iconCodePoint, const QString &text)
{
  m_busy = false;
  m_cancel->hide();
  m_spin.stop();
  m_icon = iconCodePoint;
  m_text = text;
  present(1.0);
}

void OverlayWidget::setOpacity(double opacity)
{
  m_opacity = opacity;
  if (m_busy && opacity > 0.0 && !m_spin.isActive())
    m_spin.start();
  update();
}

void OverlayWidget::dismiss()
{
  m_opacity = 0.0;
  m_spin.stop();
  hide();
}

QRect OverlayWidget::boxRect() const
{
  // Width is the wider of glyph and wrapped text plus 40, at least the button's hint plus 40;
  // height is glyph, text plus 12, 40 of padding, plus 44 with the button. The width is then
  // raised to the height, capped at 160: glyph 45 with a 20 by 20 text gives w 85 and h 117, so
  // the box is 117 by 117.
  const QFontMetrics fm(textFont(14));
  QRect textRect;
  if (!m_text.isEmpty())
    textRect = fm.boundingRect(QRect(0, 0, kTextWidth, 1000), Qt::AlignHCenter | Qt::TextWordWrap, m_text);
  const int glyph = g_indicatorSize;
  int w = qMax(glyph, textRect.width()) + 2 * kBoxPadding;
  if (!m_cancel->isHidden())
    w = qMax(w, m_cancel->sizeHint().width() + 2 * kBoxPadding);
  int h = glyph + (m_text.isEmpty() ? 0 : textRect.height() + 12) + 2 * kBoxPadding;
  if (!m_cancel->isHidden())
    h += kCancelGap + kCancelHeight;
  const int side = qMax(w, qMin(h, 160));
  QRect box(0, 0, qMax(side, w), h);
  box.moveCenter(rect().center());
  return box;
}

void OverlayWidget::paintEvent(QPaintEvent *)
{
  // At zero opacity nothing is drawn, yet the mask still takes the pointer.
  if (m_opacity <= 0.0)
    return; // a clear mask
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Mask, box, dots and text all fade together through the painter's opacity.
  p.setOpacity(m_opacity);
  p.fillRect(rect(), QColor(0, 0, 0, 128));

  const QRect box = boxRect();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 200));
  p.drawRoundedRect(box, g_radius, g_radius);

  const QRect glyphRect = glyphRectIn(box);
  if (m_busy) {
    // Fading circle: twelve dots, the brightest one turning.
    const QPointF c = glyphRect.center();
    const double r = g_indicatorSize / 2.0 - 4;
    for (int i = 0; i < 12; ++i) {
      // Angles start at minus a quarter turn, so dot 0 stands at the top and the dots run
      // clockwise on screen.
      const double angle = i * 2 * M_PI / 12 - M_PI / 2;
      // The current step's dot has age 0 and alpha 255; the one 11 steps behind has alpha 255
      // minus 198, which is 57.
      const int age = (m_step - i + 12) % 12;
      p.setBrush(QColor(255, 255, 255, 255 - age * 18));
      p.drawEllipse(QPointF(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle)), 3.2, 3.2);
    }
  } else if (m_icon) {
    p.setPen(Qt::white);
    p.setFont(iconFont(g_indicatorSize));
    p.drawText(glyphRect, Qt::AlignCenter, iconGlyph(m_icon));
  }
  if (!m_text.isEmpty()) {
    p.setPen(Qt::white);
    p.setFont(textFont(14));
    // The text fills from 12 px under the glyph down to the padding, leaving room for 取消 when it
    // shows.
    const int cancelRoom = m_cancel->isHidden() ? 0 : kCancelGap + kCancelHeight;
    const QRect textRect(box.left() + kBoxPadding, glyphRect.bottom() + 12, box.width() - 2 * kBoxPadding,
                         box.bottom() - glyphRect.bottom() - 12 - kBoxPadding - cancelRoom + 1);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
  }
}

void OverlayWidget::mousePressEvent(QMouseEvent *event)
{
  // Accepting the press keeps it from widgets beneath; the tap itself is emitted on release.
  event->accept();
}

void OverlayWidget::mouseReleaseEvent(QMouseEvent *event)
{
  event->accept();
  emit tapped();
}

} // namespace tarvik

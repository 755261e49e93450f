/*
 * Builds a check box from a painted square and an optional caller-supplied label in one row, and
 * keeps two values: the owner's (m_value) and the drawn one (m_shown), which the square reads
 * through a pointer. An event filter turns left-button releases on the square or label into taps.
 * A tap flips the drawn value and goes through change, which tells the owner at once and, when an
 * async check is set, waits for it and flips back on refusal.
 */
#include "core/controls/labeled_checkbox.h"

#include "core/controls/form_field.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace tarvik {

namespace {

// The square box itself.
class CheckBoxSquare : public QWidget {
public:
  // m_shown points into the owning checkbox, and the layout makes this square that checkbox's
  // child, so the square goes no later than its target.
  CheckBoxSquare(int size, const bool *shown) : m_shown(shown)
  {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a 1 px outline on pixel centres, so its stroke is not cut at the
    // edges.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (*m_shown) {
      p.setPen(Qt::NoPen);
      p.setBrush(isEnabled() ? Colors::accent : Colors::grey);
      p.drawRoundedRect(r, 4, 4);
      // For an 18 px box the tick is 18/9 = 2 px wide; below 13.5 px the 1.5 px floor applies.
      QPen tick(Qt::white, qMax(1.5, width() / 9.0));
      tick.setCapStyle(Qt::RoundCap);
      tick.setJoinStyle(Qt::RoundJoin);
      p.setPen(tick);
      const double w = width();
      p.drawPolyline(QPolygonF{QPointF(w * 0.22, w * 0.52), QPointF(w * 0.42, w * 0.72), QPointF(w * 0.78, w * 0.3)});
    } else {
      p.setPen(QPen(Colors::black45, 1));
      p.setBrush(Qt::white);
      p.drawRoundedRect(r, 4, 4);
    }
  }

private:
  const bool *m_shown;
};

} // namespace

LabeledCheckbox::LabeledCheckbox(bool value, int size, QWidget *label, QWidget *parent)
    : QWidget(parent), m_label(label), m_value(value), m_shown(value), m_size(size)
{
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  m_box = new CheckBoxSquare(size, &m_shown);
  m_box->installEventFilter(this);
  row->addWidget(m_box, 0, Qt::AlignVCenter);
  if (label) {
    label->installEventFilter(this);
    label->setCursor(Qt::PointingHandCursor);
    row->addWidget(label, 1, Qt::AlignVCenter);
  }
}

void LabeledCheckbox::setLabelFirst(int gap)
{
  if (!m_label)
    return;
  auto *row = static_cast<QHBoxLayout *>(layout());
  row->removeWidget(m_label);
  row->insertWidget(0, m_label, 1, Qt::AlignVCenter);
  row->setSpacing(gap);
}

void LabeledCheckbox::setValue(bool value)
{
  if (value == m_value)
    return; // the user's own tick stays until the owner changes its value
  m_value = value;
  m_shown = value;
  m_box->update();
}

void LabeledCheckbox::setDisabled(bool disabled)
{
  m_disabled = disabled;
  m_box->setEnabled(!disabled);
  if (m_label)
    m_label->setEnabled(!disabled);
}

void LabeledCheckbox::tapBox()
{
  if (!m_disabled)
    change(!m_shown);
}

void LabeledCheckbox::tapLabel()
{
  if (!m_disabled && m_label)
    change(!m_shown);
}

QCoro::Task<void> LabeledCheckbox::change(bool value)
{
  m_shown = value;
  m_box->update();
  reportFieldEdit(this);
  if (m_onChanged)
    m_onChanged(value);
  if (!m_onChangedAsync)
    co_return;
  // The owner's check may finish after this widget is destroyed; the guard keeps the refusal from
  // touching it then.
  QPointer<LabeledCheckbox> self = this;
  const std::optional<Json> refusal = co_await m_onChangedAsync(value);
  if (!self || !refusal)
    co_return;
  // Refused: flip back what is shown now, and tell the owner, so that what it holds and what the
  // box shows stay the same.
  self->m_shown = !self->m_shown;
  // Only the shown value is flipped back; m_value stays as the owner last set it.
  self->m_box->update();
  if (self->m_onChanged)
    self->m_onChanged(self->m_shown);
}

bool LabeledCheckbox::eventFilter(QObject *watched, QEvent *event)
{
  // Presses on the square or label are swallowed so that the tap is decided on release: a release
  // still inside the pressed widget is a tap, and one dragged outside falls through unhandled.
  if (event->type() == QEvent::MouseButtonPress && (watched == m_box || watched == m_label))
    return true;
  if (event->type() == QEvent::MouseButtonRelease) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto *widget = static_cast<QWidget *>(watched);
    if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
      if (watched == m_box)
        tapBox();
      else if (watched == m_label)
        tapLabel();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace tarvik

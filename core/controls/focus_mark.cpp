#include "core/controls/focus_mark.h"

#include "core/controls/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace tarvik {

namespace {

const QString kFocusMarkName = QStringLiteral("focusMark");
constexpr int kFocusMarkRadius = 4;

// Lies over the whole control, takes no pointer and no keys, and follows the control's size.
class FocusMarkWidget : public QWidget {
public:
  explicit FocusMarkWidget(QWidget *control) : QWidget(control)
  {
    setObjectName(kFocusMarkName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    control->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
      setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent *) override
  {
    const QVariant asked = parentWidget()->property("focusMarkRadius");
    const qreal radius = asked.isValid() ? asked.toInt() : kFocusMarkRadius;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    QPainterPath ring;
    ring.addRoundedRect(outer, radius, radius);
    QPainterPath inside;
    inside.addRoundedRect(outer.adjusted(2, 2, -2, -2), qMax<qreal>(0, radius - 2), qMax<qreal>(0, radius - 2));
    p.fillPath(ring.subtracted(inside), Colors::focusRing);
    p.setPen(QPen(Qt::white, 1));
    p.drawRoundedRect(outer.adjusted(2.5, 2.5, -2.5, -2.5), qMax<qreal>(0, radius - 2.5), qMax<qreal>(0, radius - 2.5));
  }
};

QWidget *focusMarkOf(const QWidget *control)
{
  return control ? control->findChild<QWidget *>(kFocusMarkName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void showFocusMark(QWidget *control)
{
  if (!control)
    return;
  QWidget *mark = focusMarkOf(control);
  if (!mark)
    mark = new FocusMarkWidget(control);
  mark->setGeometry(control->rect());
  mark->raise(); // over any child the control drew with
  mark->show();
  // The mark stands in for the style's own focus rectangle, which the style draws after a Tab
  // (a tinted box inside the button's edges) and which would show inside the ring: keys that
  // arrived by Tab count as any other for the control's own drawing.
  control->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
  control->update();
}

void hideFocusMark(QWidget *control)
{
  if (QWidget *mark = focusMarkOf(control))
    mark->hide();
}

QWidget *shownFocusMark(const QWidget *control)
{
  QWidget *mark = focusMarkOf(control);
  return mark && !mark->isHidden() ? mark : nullptr;
}

} // namespace tarvik

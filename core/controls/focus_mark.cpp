#include "core/controls/focus_mark.h"

#include "core/controls/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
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

  // The corners of the control: as it asks, else as its own style sheet rounds them (a pill or a
  // round icon button gets a ring of its shape), else the kit's usual 4 px.
  static qreal cornerRadius(const QWidget *control)
  {
    const QVariant asked = control->property("focusMarkRadius");
    if (asked.isValid())
      return asked.toInt();
    static const QRegularExpression styled(QStringLiteral("border-radius:\\s*(\\d+)px"));
    const QRegularExpressionMatch match = styled.match(control->styleSheet());
    return match.hasMatch() ? match.captured(1).toInt() : kFocusMarkRadius;
  }

  void paintEvent(QPaintEvent *) override
  {
    const qreal radius = qMin(cornerRadius(parentWidget()), qMin(width(), height()) / 2.0);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect());
    QPainterPath ring;
    ring.addRoundedRect(outer, radius, radius);
    QPainterPath inside;
    inside.addRoundedRect(outer.adjusted(2, 2, -2, -2), qMax<qreal>(0, radius - 2), qMax<qreal>(0, radius - 2));
    // On a dark surface (the rail) the two colours change places: a deep indigo ring would vanish
    // into it. The surface is the window colour the control inherits from what it lies on.
    const bool onDark = parentWidget()->palette().color(QPalette::Window).lightnessF() < 0.5;
    p.fillPath(ring.subtracted(inside), onDark ? QColor(Qt::white) : Colors::focusRing);
    p.setPen(QPen(onDark ? Colors::focusRing : QColor(Qt::white), 1));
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

#include "core/dialogs/dialog_layer.h"

#include "core/dialogs/dialog_host.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace tarvik {

namespace {
// The box keeps this far from the window's edges.
constexpr int kHorizontalInset = 40;
constexpr int kVerticalInset = 24;
} // namespace

DialogLayer::DialogLayer(DialogBase *dialog, QWidget *host) : QWidget(host), m_dialog(dialog)
{
  setFocusPolicy(Qt::StrongFocus);
  dialog->setParent(this);
  dialog->installEventFilter(this);
  host->installEventFilter(this);
  setGeometry(host->rect());
  placeDialog();
}

QRect DialogLayer::dialogRect() const
{
  if (!m_dialog)
    return {};
  const QRect room = rect().adjusted(kHorizontalInset, kVerticalInset, -kHorizontalInset, -kVerticalInset);
  QSize size = m_dialog->sizeHint().expandedTo(m_dialog->minimumSizeHint());
  size = size.expandedTo(m_dialog->minimumSize()).boundedTo(m_dialog->maximumSize());
  size.setWidth(qMin(size.width(), room.width()));
  if (m_dialog->hasHeightForWidth())
    size.setHeight(qMax(size.height(), m_dialog->heightForWidth(size.width())));
  size.setHeight(qMin(size.height(), room.height()));
  QRect r(QPoint(), size);
  r.moveCenter(room.center());
  return r;
}

void DialogLayer::placeDialog()
{
  if (m_dialog)
    m_dialog->setGeometry(dialogRect());
}

void DialogLayer::focusInside()
{
  if (!m_dialog) {
    setFocus(Qt::OtherFocusReason);
    return;
  }
  QWidget *last = m_dialog->focusWidget();
  if (last && m_dialog->isAncestorOf(last) && last->isVisible() && last->isEnabled()) {
    last->setFocus(Qt::OtherFocusReason);
    return;
  }
  for (QWidget *w = m_dialog->nextInFocusChain(); w && w != m_dialog; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && m_dialog->isAncestorOf(w) && w->isVisibleTo(m_dialog) && w->isEnabled()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  setFocus(Qt::OtherFocusReason);
}

void DialogLayer::slideIn(int durationMs)
{
  if (!m_dialog)
    return;
  const QRect end = dialogRect();
  auto *animation = new QPropertyAnimation(m_dialog, "pos", this);
  animation->setDuration(durationMs);
  animation->setStartValue(QPoint(end.left(), -end.height()));
  animation->setEndValue(end.topLeft());
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool DialogLayer::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    placeDialog();
  } else if (watched == m_dialog && event->type() == QEvent::LayoutRequest) {
    placeDialog();
  }
  return QWidget::eventFilter(watched, event);
}

void DialogLayer::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.fillRect(rect(), m_dialog ? m_dialog->backdropColor() : QColor(0, 0, 0, 0x8A));
}

void DialogLayer::mousePressEvent(QMouseEvent *event)
{
  event->accept();
  m_pressedOutside = !(m_dialog && m_dialog->geometry().contains(event->position().toPoint()));
}

void DialogLayer::mouseReleaseEvent(QMouseEvent *event)
{
  event->accept();
  const bool outside = !(m_dialog && m_dialog->geometry().contains(event->position().toPoint()));
  if (m_pressedOutside && outside && m_dialog && m_dialog->canDismissNow())
    m_dialog->done(std::nullopt);
  m_pressedOutside = false;
}

void DialogLayer::keyPressEvent(QKeyEvent *event)
{
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    if (m_dialog && m_dialog->canDismissNow())
      m_dialog->done(std::nullopt);
    return;
  }
  QWidget::keyPressEvent(event);
}

} // namespace tarvik

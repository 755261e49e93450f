#include "core/dialogs/dialog_layer.h"

#include "core/controls/button_keys.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_close_button.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/layer_host.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QTextEdit>
#include <QTimer>

namespace tarvik {

namespace {
// The box keeps this far from the window's edges.
constexpr int kHorizontalInset = 40;
constexpr int kVerticalInset = 24;
} // namespace

DialogLayer::DialogLayer(DialogBase *dialog, QWidget *host) : QWidget(host), m_box(dialog)
{
  // A tap on the backdrop leaves the keys where they were: the cursor stays in its field, and
  // Enter still reaches the box. The layer takes them only when the box has nothing to focus.
  setFocusPolicy(Qt::NoFocus);
  // The button with the keys in the box is what Enter presses: it shows that, however the keys
  // came, also as the box opens with them on its main button.
  markEveryFocusWithin(this);
  dialog->setParent(this);
  dialog->installEventFilter(this);
  host->installEventFilter(this);
  setGeometry(host->rect());
  placeDialog();
  // A box destroyed without being closed takes its layer with it. The box is half destroyed when
  // this runs: it is forgotten first, and nothing asks the layers about it until later.
  connect(dialog, &QObject::destroyed, this, [this] {
    m_box.clear();
    hide();
    deleteLater();
    QTimer::singleShot(0, [] { layersChanged(); });
  });
}

DialogBase *DialogLayer::dialog() const
{
  return qobject_cast<DialogBase *>(m_box.data());
}

DialogLayer::~DialogLayer()
{
  // The box goes with the layer: its destruction must not call back into a layer being destroyed.
  if (m_box)
    disconnect(m_box, nullptr, this, nullptr);
}

QRect DialogLayer::dialogRect() const
{
  if (!m_box)
    return {};
  const QRect room = rect().adjusted(kHorizontalInset, kVerticalInset, -kHorizontalInset, -kVerticalInset);
  QSize size = m_box->sizeHint().expandedTo(m_box->minimumSizeHint());
  size = size.expandedTo(m_box->minimumSize()).boundedTo(m_box->maximumSize());
  size.setWidth(qMin(size.width(), room.width()));
  if (m_box->hasHeightForWidth())
    size.setHeight(qMax(size.height(), m_box->heightForWidth(size.width())));
  size.setHeight(qMin(size.height(), room.height()));
  QRect r(QPoint(), size);
  r.moveCenter(room.center());
  return r;
}

void DialogLayer::placeDialog()
{
  if (m_box)
    m_box->setGeometry(dialogRect());
}

void DialogLayer::focusInside()
{
  if (!m_box) {
    setFocus(Qt::OtherFocusReason);
    return;
  }
  QWidget *last = m_box->focusWidget();
  if (last && m_box->isAncestorOf(last) && last->isVisible() && last->isEnabled()) {
    last->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The cursor goes to the first field that takes typing. Without one, the keys go to the main
  // button, so that Enter as the box opens does what it is for (a focused button takes Enter
  // itself, and the first control may be the close button); failing that, to the first control,
  // the close button last.
  const auto takesKeys = [this](QWidget *w) {
    return (w->focusPolicy() & Qt::TabFocus) && m_box->isAncestorOf(w) && w->isVisibleTo(m_box) && w->isEnabled();
  };
  const auto typable = [](QWidget *w) {
    if (auto *line = qobject_cast<QLineEdit *>(w))
      return !line->isReadOnly();
    if (auto *text = qobject_cast<QPlainTextEdit *>(w))
      return !text->isReadOnly();
    if (auto *rich = qobject_cast<QTextEdit *>(w))
      return !rich->isReadOnly();
    return false;
  };
  QWidget *first = nullptr;
  for (QWidget *w = m_box->nextInFocusChain(); w && w != m_box; w = w->nextInFocusChain()) {
    if (!takesKeys(w))
      continue;
    if (typable(w)) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
    if (!first || (isDialogCloseButton(first) && !isDialogCloseButton(w)))
      first = w;
  }
  DialogBase *box = dialog();
  QWidget *main = box ? box->mainButton() : nullptr;
  if (main && takesKeys(main))
    main->setFocus(Qt::OtherFocusReason);
  else if (first)
    first->setFocus(Qt::OtherFocusReason);
  else
    setFocus(Qt::OtherFocusReason);
}

void DialogLayer::slideIn(int durationMs)
{
  if (!m_box)
    return;
  const QRect end = dialogRect();
  auto *animation = new QPropertyAnimation(m_box, "pos", this);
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
  } else if (watched == m_box && event->type() == QEvent::LayoutRequest) {
    placeDialog();
  }
  return QWidget::eventFilter(watched, event);
}

void DialogLayer::paintEvent(QPaintEvent *)
{
  // Every dialog and alert dims the page behind it alike.
  QPainter(this).fillRect(rect(), Colors::black54);
}

void DialogLayer::mousePressEvent(QMouseEvent *event)
{
  event->accept();
  m_pressedOutside = !(m_box && m_box->geometry().contains(event->position().toPoint()));
}

void DialogLayer::mouseReleaseEvent(QMouseEvent *event)
{
  event->accept();
  const bool outside = !(m_box && m_box->geometry().contains(event->position().toPoint()));
  DialogBase *box = dialog();
  if (m_pressedOutside && outside && box && box->closesOnBackdropTap())
    box->done(std::nullopt);
  m_pressedOutside = false;
}

void DialogLayer::keyPressEvent(QKeyEvent *event)
{
  DialogBase *box = dialog();
  switch (event->key()) {
  case Qt::Key_Escape:
    event->accept();
    if (box && box->canDismissNow())
      box->done(std::nullopt);
    return;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // The keys are on the layer itself: Enter is still the box's, once per press.
    event->accept();
    if (box && !event->isAutoRepeat())
      box->pressMainButton();
    return;
  default:
    QWidget::keyPressEvent(event);
  }
}

} // namespace tarvik

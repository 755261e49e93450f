#include "core/controls/button_keys.h"

#include "core/controls/focus_mark.h"
#include "core/controls/window_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

namespace tarvik {

namespace {

const char kMarksEveryFocus[] = "marksEveryFocus";

// `object` as a button of the host window; nullptr for anything else (a window of a system
// dialog keeps its own rules).
QAbstractButton *windowButton(QObject *object)
{
  auto *button = qobject_cast<QAbstractButton *>(object);
  const QWidget *window = hostWindow();
  return button && window && button->window() == window ? button : nullptr;
}

bool marksEveryFocus(const QWidget *widget)
{
  for (const QWidget *w = widget; w; w = w->parentWidget()) {
    if (w->property(kMarksEveryFocus).toBool())
      return true;
  }
  return false;
}

bool isModifierKey(int key)
{
  switch (key) {
  case Qt::Key_Shift:
  case Qt::Key_Control:
  case Qt::Key_Meta:
  case Qt::Key_Alt:
  case Qt::Key_AltGr:
  case Qt::Key_Super_L:
  case Qt::Key_Super_R:
    return true;
  default:
    return false;
  }
}

// Set on each button of the window as it first gets the keys: it runs after the application's
// filters (the overlay's and the open box's), so it sees only the keys they let through.
class EnterOnButton : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (event->type() != QEvent::KeyPress)
      return false;
    auto *key = static_cast<QKeyEvent *>(event);
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !isEnterKey(key))
      return false;
    // Enter passed up from a control inside the button is that control's business.
    const QWidget *focus = QApplication::focusWidget();
    if (focus && focus != button && button->isAncestorOf(focus))
      return false;
    // The button's own, pressed or not: it goes no further up, where a box would press its main
    // button with it.
    key->accept();
    if (!key->isAutoRepeat() && button->isEnabled())
      button->click(); // may delete the button: nothing of it is touched after this
    return true;
  }
};

// Follows the keys through the window: which button has them, and whether the operator's last
// input was a key or the pointer.
class ButtonKeys : public QObject {
public:
  ButtonKeys() : QObject(qApp), m_enter(new EnterOnButton(this)) { qApp->installEventFilter(this); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    switch (event->type()) {
    case QEvent::KeyPress:
      if (!isModifierKey(static_cast<QKeyEvent *>(event)->key()))
        m_byKeyboard = true;
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      m_byKeyboard = false;
      break;
    case QEvent::FocusIn:
      focusIn(watched, static_cast<QFocusEvent *>(event)->reason());
      break;
    case QEvent::FocusOut:
      focusOut(watched, static_cast<QFocusEvent *>(event)->reason());
      break;
    default:
      break;
    }
    return false;
  }

private:
  static bool keepsMark(Qt::FocusReason reason)
  {
    // The window went inactive, or a popup took the keys for a moment: they come back unchanged.
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
  }

  void focusIn(QObject *watched, Qt::FocusReason reason)
  {
    auto *widget = qobject_cast<QWidget *>(watched);
    const QWidget *window = hostWindow();
    if (!widget || !window || widget->window() != window)
      return; // a popup or another window: the window's own mark stays as it is
    QAbstractButton *button = windowButton(widget);
    if (!button) {
      setMarked(nullptr);
      return;
    }
    button->installEventFilter(m_enter); // once: a second install only moves it to the front
    bool mark = false;
    if (marksEveryFocus(button))
      mark = true;
    else if (keepsMark(reason))
      mark = button == m_marked;
    else
      mark = reason != Qt::MouseFocusReason && m_byKeyboard;
    setMarked(mark ? button : nullptr);
  }

  void focusOut(QObject *watched, Qt::FocusReason reason)
  {
    if (watched == m_marked && !keepsMark(reason))
      setMarked(nullptr);
  }

  void setMarked(QWidget *control)
  {
    if (m_marked && m_marked != control)
      hideFocusMark(m_marked);
    m_marked = control;
    if (control)
      showFocusMark(control);
  }

  EnterOnButton *m_enter;
  QPointer<QWidget> m_marked;
  bool m_byKeyboard = false;
};

QPointer<ButtonKeys> g_buttonKeys;

} // namespace

void watchButtonKeys()
{
  if (!g_buttonKeys && qApp)
    g_buttonKeys = new ButtonKeys;
}

void markEveryFocusWithin(QWidget *scope)
{
  scope->setProperty(kMarksEveryFocus, true);
}

bool isEnterKey(const QKeyEvent *event)
{
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace tarvik

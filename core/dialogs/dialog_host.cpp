#include "core/dialogs/dialog_host.h"

#include "core/controls/button_keys.h"
#include "core/controls/overlay.h"
#include "core/dialogs/dialog_layer.h"
#include "core/dialogs/layer_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tarvik {

namespace {
// A text box where Enter is typing: it starts a new line.
bool startsNewLine(const QWidget *focus)
{
  if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
    return !plain->isReadOnly();
  if (const auto *rich = qobject_cast<const QTextEdit *>(focus))
    return !rich->isReadOnly();
  return false;
}
} // namespace

DialogBase::DialogBase(QWidget *parent) : QWidget(parent)
{
  setAttribute(Qt::WA_StyledBackground, false);
}

DialogBase::~DialogBase()
{
  // A running action finishes the result itself when it ends.
  if (!m_gate.isRunning())
    m_completion.finish(std::nullopt);
}

void DialogBase::done(std::optional<Json> result)
{
  if (m_closed)
    return;
  m_closed = true;
  if (auto *layer = qobject_cast<DialogLayer *>(parentWidget())) {
    QPointer<QWidget> returnFocus = layer->returnFocus();
    layer->hide();
    layer->deleteLater();
    layersChanged();
    const QList<DialogLayer *> layers = openLayers();
    if (!layers.isEmpty() && !(returnFocus && layers.last()->isAncestorOf(returnFocus)))
      layers.last()->focusInside();
    else if (returnFocus && returnFocus->isVisible())
      returnFocus->setFocus(Qt::OtherFocusReason);
  } else {
    hide();
  }
  emit finished();
  // While an action runs, the result is the action's to give.
  if (!m_gate.isRunning())
    m_completion.finish(std::move(result));
}

bool DialogBase::canDismissNow() const
{
  return m_dismissible && !m_gate.isRunning() && overlayKind() != OverlayKind::Busy;
}

bool DialogBase::cancel()
{
  if (m_gate.isRunning())
    return false;
  done(std::nullopt);
  return true;
}

void DialogBase::setMainButton(QAbstractButton *button)
{
  m_mainButtons.removeIf([](const QPointer<QAbstractButton> &gone) { return gone.isNull(); }); // a pane rebuilt
  if (button && !m_mainButtons.contains(button))
    m_mainButtons << button;
}

QAbstractButton *DialogBase::mainButton() const
{
  for (const QPointer<QAbstractButton> &button : m_mainButtons)
    if (button && button->isVisible())
      return button;
  return nullptr;
}

bool DialogBase::pressMainButton()
{
  QAbstractButton *main = mainButton();
  if (!main || !main->isEnabled() || m_closed || m_gate.isRunning() || overlayKind() != OverlayKind::None)
    return false;
  main->click();
  return true;
}

void DialogBase::keyPressEvent(QKeyEvent *event)
{
  if (!isEnterKey(event)) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Enter that no control of the box took for itself is the box's: a focused button takes it as
  // it takes Space (button_keys.h), a search field searches, a multi-line text box starts a new
  // line. A held key presses once: its repeats press nothing, so that Enter held on the page's
  // button that opened the box does not press the box's main button as well.
  event->accept();
  if (!event->isAutoRepeat() && !startsNewLine(QApplication::focusWidget()))
    pressMainButton();
}

void DialogBase::closeEvent(QCloseEvent *event)
{
  event->accept();
  done(std::nullopt);
}

void DialogBase::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 4, 4);
  p.fillPath(box, Qt::white);
}

bool DialogBase::focusNextPrevChild(bool next)
{
  QList<QWidget *> chain;
  for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled())
      chain << w;
  }
  if (chain.isEmpty())
    return true; // the keys stay in the box even when it has nothing to focus
  const qsizetype at = chain.indexOf(QApplication::focusWidget());
  qsizetype to;
  if (at < 0)
    to = next ? 0 : chain.size() - 1;
  else
    to = (at + (next ? 1 : chain.size() - 1)) % chain.size();
  chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

DialogBase::Action::Action(DialogBase *dialog, ActionGate::Ticket ticket)
    : m_dialog(dialog), m_completion(dialog->m_completion), m_ticket(std::move(ticket))
{
}

DialogBase::Action::Action(Action &&other) noexcept
    : m_dialog(other.m_dialog), m_completion(other.m_completion), m_ticket(std::move(other.m_ticket)),
      m_live(std::exchange(other.m_live, false))
{
  other.m_ticket.reset();
}

DialogBase::Action::~Action()
{
  if (!m_live)
    return;
  m_ticket.reset();
  // The dialog went while the action ran and the action named no result: the opener gets
  // nothing (a result given already wins).
  if (!alive())
    m_completion.finish(std::nullopt);
}

bool DialogBase::Action::alive() const
{
  return m_dialog && !m_dialog->isDone();
}

void DialogBase::Action::close(std::optional<Json> result)
{
  if (alive()) {
    m_ticket.reset(); // the action is over: done() hands the result on itself
    m_dialog->done(std::move(result));
    return;
  }
  m_completion.finish(std::move(result));
}

std::optional<DialogBase::Action> DialogBase::beginAction()
{
  std::optional<ActionGate::Ticket> ticket = m_gate.tryEnter();
  if (!ticket)
    return std::nullopt;
  return Action(this, std::move(*ticket));
}

QCoro::Task<void> DialogBase::runAsAction(std::function<QCoro::Task<void>(Action action)> body)
{
  std::optional<Action> action = beginAction();
  if (!action)
    return []() -> QCoro::Task<void> { co_return; }();
  return body(std::move(*action));
}

void openDialogLayer(DialogBase *dialog)
{
  QWidget *host = dialogLayerHost();
  QPointer<QWidget> returnFocus = QApplication::focusWidget();
  host->show();
  host->raise();
  auto *layer = new DialogLayer(dialog, host);
  layer->setReturnFocus(returnFocus);
  layer->show();
  dialog->show();
  layer->raise();
  layersChanged();
  raiseOverlay();
  // The first field of the box takes the keys; Escape then reaches the layer.
  layer->focusInside();
}

QCoro::Task<std::optional<Json>> showDialog(DialogBase *dialog)
{
  Completion<std::optional<Json>> closed = dialog->completion();
  openDialogLayer(dialog);
  co_return co_await closed;
}

QCoro::Task<std::optional<Json>> showLoadingDialog(DialogBase *dialog, std::function<void()> load)
{
  Completion<std::optional<Json>> closed = dialog->completion();
  openDialogLayer(dialog);
  if (load)
    load(); // runs on its own: the dialog may close before its answers arrive
  co_return co_await closed;
}

QList<DialogBase *> openDialogs()
{
  QList<DialogBase *> list;
  for (DialogLayer *layer : openLayers())
    list << layer->dialog();
  return list;
}

QWidget *topDialogLayer()
{
  const QList<DialogBase *> dialogs = openDialogs();
  return dialogs.isEmpty() ? nullptr : dialogs.last();
}

QAbstractButton *findButton(QWidget *root, const QString &text)
{
  if (!root)
    return nullptr;
  const QList<QAbstractButton *> buttons = root->findChildren<QAbstractButton *>();
  for (QAbstractButton *button : buttons) {
    if (button->text() == text && button->isVisibleTo(root))
      return button;
  }
  return nullptr;
}

bool pressDialogButton(const QString &text)
{
  QAbstractButton *button = findButton(topDialogLayer(), text);
  if (!button)
    return false;
  button->click();
  return true;
}

} // namespace tarvik

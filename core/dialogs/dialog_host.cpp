#include "core/dialogs/dialog_host.h"

#include "core/dialogs/dialog_layer.h"
#include "core/shell/main_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tarvik {

DialogBase::DialogBase(QWidget *parent) : QWidget(parent)
{
  setAttribute(Qt::WA_StyledBackground, false);
}

void DialogBase::done(std::optional<Json> result)
{
  if (m_completion.isDone())
    return;
  QWidget *layer = parentWidget();
  QWidget *host = layer ? layer->parentWidget() : nullptr;
  if (auto *dialogLayer = qobject_cast<DialogLayer *>(layer)) {
    dialogLayer->hide();
    dialogLayer->deleteLater();
    if (host && openDialogs().isEmpty())
      host->hide();
    else if (QWidget *top = topDialogLayer())
      top->setFocus(Qt::OtherFocusReason);
  } else {
    hide();
  }
  emit finished();
  // Last: the opener may resume right here.
  m_completion.finish(std::move(result));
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

void openDialogLayer(DialogBase *dialog)
{
  MainWindow *window = MainWindow::instance();
  QWidget *host = window->layerHost();
  host->setGeometry(window->rect());
  host->show();
  host->raise();
  auto *layer = new DialogLayer(dialog, host);
  layer->show();
  dialog->show();
  layer->raise();
  window->raiseOverlay();
  // The first field of the box takes the keys; Escape then reaches the layer.
  QWidget *focus = dialog->nextInFocusChain();
  while (focus && focus != dialog && !(focus->focusPolicy() & Qt::TabFocus && focus->isVisibleTo(dialog)))
    focus = focus->nextInFocusChain();
  if (focus && focus != dialog && dialog->isAncestorOf(focus))
    focus->setFocus(Qt::OtherFocusReason);
  else
    layer->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<Json>> showDialog(DialogBase *dialog)
{
  Completion<std::optional<Json>> closed = dialog->completion();
  openDialogLayer(dialog);
  co_return co_await closed;
}

QList<DialogBase *> openDialogs()
{
  QList<DialogBase *> list;
  MainWindow *window = MainWindow::current();
  if (!window)
    return list;
  for (QObject *child : window->layerHost()->children()) {
    auto *layer = qobject_cast<DialogLayer *>(child);
    if (layer && layer->isVisibleTo(window->layerHost()) && layer->dialog() && !layer->dialog()->isDone())
      list << layer->dialog();
  }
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

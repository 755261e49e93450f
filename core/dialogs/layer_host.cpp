#include "core/dialogs/layer_host.h"

#include "core/controls/window_host.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/dialog_layer.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

namespace tarvik {

namespace {

// Follows the window's size and holds the layers.
class LayerHostWidget : public QWidget {
public:
  explicit LayerHostWidget(QWidget *window) : QWidget(window)
  {
    setGeometry(window->rect());
    window->installEventFilter(this);
    hide();
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
      setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }
};

QPointer<QWidget> g_host;

// `widget` or one of its ancestors (across popups, whose parent is the control that opened
// them) is `root`.
bool isWithin(const QWidget *widget, const QWidget *root)
{
  for (const QWidget *w = widget; w; w = w->parentWidget()) {
    if (w == root)
      return true;
  }
  return false;
}

QWidget *widgetOf(QObject *receiver)
{
  if (auto *widget = qobject_cast<QWidget *>(receiver))
    return widget;
  if (auto *shortcut = qobject_cast<QShortcut *>(receiver))
    return qobject_cast<QWidget *>(shortcut->parent());
  return nullptr;
}

// Keeps keyboard input inside the top layer while any layer is open.
class LayerKeyGuard : public QObject {
public:
  LayerKeyGuard() : QObject(qApp)
  {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { checkFocus(now); });
  }

  void checkFocus(QWidget *now)
  {
    DialogLayer *top = topLayer();
    QWidget *window = hostWindow();
    if (!top || !window)
      return;
    if (now ? isWithin(now, top) || !isWithin(now, window) : !window->isActiveWindow())
      return;
    // Brought back after the change that moved it has finished. Keys that went nowhere (the
    // control that had them was deleted) come back too, so that typing and Enter reach the box;
    // a window left for another keeps them where they were.
    QTimer::singleShot(0, top, [layer = QPointer<DialogLayer>(top)] {
      QWidget *focus = QApplication::focusWidget();
      if (layer && layer == topLayer() && !(focus && isWithin(focus, layer)))
        layer->focusInside();
    });
  }

protected:
  bool eventFilter(QObject *receiver, QEvent *event) override
  {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
      break;
    default:
      return false;
    }
    DialogLayer *top = topLayer();
    QWidget *target = widgetOf(receiver);
    if (!top || !target || isWithin(target, top) || !isWithin(target, hostWindow()))
      return false;
    if (event->type() == QEvent::ShortcutOverride)
      event->accept(); // no shortcut of the page fires; the key press that follows is dropped
    return true;
  }

private:
  static DialogLayer *topLayer()
  {
    const QList<DialogLayer *> layers = openLayers();
    return layers.isEmpty() ? nullptr : layers.last();
  }
};

QPointer<LayerKeyGuard> g_guard;

} // namespace

QWidget *dialogLayerHost()
{
  QWidget *window = ensureHostWindow();
  if (g_host && g_host->parentWidget() != window) {
    g_host->deleteLater();
    g_host = nullptr;
  }
  if (!g_host)
    g_host = new LayerHostWidget(window);
  return g_host;
}

QList<DialogLayer *> openLayers()
{
  QList<DialogLayer *> list;
  if (!g_host)
    return list;
  for (QObject *child : g_host->children()) {
    auto *layer = qobject_cast<DialogLayer *>(child);
    if (layer && !layer->isHidden() && layer->dialog() && !layer->dialog()->isDone())
      list << layer;
  }
  return list;
}

void layersChanged()
{
  const bool any = !openLayers().isEmpty();
  if (g_host)
    g_host->setVisible(any);
  if (any && !g_guard)
    g_guard = new LayerKeyGuard;
  else if (!any && g_guard)
    delete g_guard;
}

} // namespace tarvik

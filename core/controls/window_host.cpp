#include "core/controls/window_host.h"

#include "core/controls/button_keys.h"

#include <QPointer>
#include <QWidget>

namespace tarvik {

namespace {
QPointer<QWidget> g_host;
}

QWidget *hostWindow()
{
  return g_host;
}

QWidget *ensureHostWindow()
{
  if (!g_host) {
    auto *window = new QWidget;
    window->resize(1024, 750);
    setHostWindow(window);
    window->show();
  }
  return g_host;
}

void setHostWindow(QWidget *window)
{
  g_host = window;
  // Enter on the window's buttons and the mark of the one with the keys follow the window.
  watchButtonKeys();
}

} // namespace tarvik

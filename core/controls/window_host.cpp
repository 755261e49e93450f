#include "core/controls/window_host.h"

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
    window->show();
    g_host = window;
  }
  return g_host;
}

void setHostWindow(QWidget *window)
{
  g_host = window;
}

} // namespace tarvik

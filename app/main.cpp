#include "core/base/backend_launcher.h"
#include "core/base/settings_store.h"
#include "app/register_pages.h"
#include "core/shell/main_window.h"

#include <QApplication>
#include <QCoro/QCoroTask>

namespace {

QCoro::Task<void> startUp(tarvik::MainWindow *window)
{
  // Awaited into a variable: g++ 12 miscompiles a suspending co_await inside an if condition.
  const bool loaded = co_await tarvik::initSettingsStore();
  if (!loaded)
    co_return;
  tarvik::registerAllPages();
  window->mountAppRoot();
  co_await tarvik::launchBackend();
}

} // namespace

int main(int argc, char *argv[])
{
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvik"));
  QApplication::setOrganizationName(QStringLiteral("Tarvik"));

  tarvik::loadAppFonts();
  tarvik::MainWindow window;
  tarvik::prepareWindow(&window, [&window] { tarvik::showAndFocusWindow(&window); });
  tarvik::configureLoadingOverlay();
  startUp(&window);
  return app.exec();
}

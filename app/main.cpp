#include "core/base/backend_launcher.h"
#include "core/base/settings_store.h"
#include "app/register_pages.h"
#include "core/shell/main_window.h"

#include <QApplication>
#include <QCoro/QCoroTask>

namespace {

QCoro::Task<void> startUp(tarvik::MainWindow *window)
{
  if (!co_await tarvik::initSettingsStore())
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

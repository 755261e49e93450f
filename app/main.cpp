#include "app/register_pages.h"
#include "app/settings_error_window.h"
#include "core/base/app_state.h"
#include "core/base/backend_launcher.h"
#include "core/base/platform.h"
#include "core/base/settings_store.h"
#include "core/shell/main_window.h"

#include <QApplication>
#include <QCoro/QCoroTask>

namespace {

// Set when the settings cannot be loaded: the main window then never shows.
bool g_startFailed = false;

QCoro::Task<void> startUp(tarvik::MainWindow *window)
{
  // Awaited into a variable: g++ 12 miscompiles a suspending co_await inside an if condition.
  const bool loaded = co_await tarvik::initSettingsStore();
  if (!loaded) {
    g_startFailed = true;
    window->hide();
    const tarvik::SettingsStore *store = tarvik::GlobalState::settingsStore;
    tarvik::showSettingsError(store->filePath(), store->loadError());
    co_return;
  }
  tarvik::registerAllPages();
  window->mountAppRoot();
  co_await tarvik::launchBackend();
}

} // namespace

int main(int argc, char *argv[])
{
  // A setting of the whole process, which holds the backend library too.
  tarvik::returnFreedMemoryPromptly();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvik"));
  QApplication::setOrganizationName(QStringLiteral("Tarvik"));

  tarvik::loadAppFonts();
  tarvik::MainWindow window;
  tarvik::prepareWindow(&window, [&window] {
    if (!g_startFailed)
      tarvik::showAndFocusWindow(&window);
  });
  tarvik::configureLoadingOverlay();
  startUp(&window);
  return app.exec();
}

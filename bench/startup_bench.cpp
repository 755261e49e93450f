// Time from the start of the program to the home page showing its packs, with the real start-up
// road: settings, pages, root, backend launch (the stand-in library from the build's asset folder),
// start-up check and the home page's loads. Each run is a fresh process; the first one creates the
// stand-in's data and the settings (in a temporary folder) and is reported apart.
//
//   build/bench/startup_bench [runs]
//
// The backend listens on its fixed port 16898, so nothing else may hold it; as root, run it in a
// network namespace of its own:
//   unshare -n sh -c 'ip link set lo up; build/bench/startup_bench 6'

#include "app/register_pages.h"
#include "core/base/backend_launcher.h"
#include "core/base/settings_store.h"
#include "core/shell/main_window.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QElapsedTimer g_sinceStart;

bool packsShown()
{
  for (QWidget *home : QApplication::allWidgets()) {
    if (!home->inherits("tarvik::HomePage") || !home->isVisible())
      continue;
    for (QWidget *child : home->findChildren<QWidget *>()) {
      if ((child->inherits("tarvik::SitePackCard") || child->inherits("tarvik::StartTile")) && child->isVisible())
        return true;
    }
  }
  return false;
}

QCoro::Task<void> startUp(tarvik::MainWindow *window)
{
  const bool loaded = co_await tarvik::initSettingsStore();
  if (!loaded)
    co_return;
  tarvik::registerAllPages();
  window->mountAppRoot();
  co_await tarvik::launchBackend();
}

// One start, as main runs it; prints the milliseconds until the packs show.
int once(int argc, char *argv[])
{
  qputenv("TARVIK_ASSET_DIR", TARVIK_BENCH_ASSET_DIR);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // No desktop credential service: the secrets go to the owner-only file, the same in every run.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvik-bench-bus");
  QApplication app(argc, argv);
  tarvik::loadAppFonts();
  tarvik::MainWindow window;
  tarvik::prepareWindow(&window, [&window] { tarvik::showAndFocusWindow(&window); });
  tarvik::configureLoadingOverlay();
  startUp(&window);

  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &app, [] {
    if (packsShown()) {
      std::printf("%lld\n", static_cast<long long>(g_sinceStart.elapsed()));
      std::fflush(stdout);
      std::_Exit(0); // the measured moment is reached; tearing down is not part of it
    }
    if (g_sinceStart.elapsed() > 30000) {
      std::fprintf(stderr, "the packs did not show within 30 s\n");
      std::_Exit(1);
    }
  });
  poll.start(5);
  return app.exec();
}

int runAll(int runs, const QString &self)
{
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 16898)) {
    std::fprintf(stderr, "port 16898 is taken; run this in a network namespace of its own (see the top of the file)\n");
    return 1;
  }
  probe.close();
  QTemporaryDir home;
  QList<qint64> times;
  for (int i = 0; i <= runs; ++i) {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(self, {QStringLiteral("--once")});
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
      std::fprintf(stderr, "run %d failed\n", i);
      return 1;
    }
    const qint64 ms = run.readAllStandardOutput().trimmed().toLongLong();
    if (i == 0) {
      std::printf("first start (fresh data): %lld ms\n", static_cast<long long>(ms));
      continue;
    }
    times.append(ms);
    std::printf("start %d: %lld ms\n", i, static_cast<long long>(ms));
  }
  std::sort(times.begin(), times.end());
  std::printf("median of %d starts, from the program's start to the packs: %lld ms\n", runs,
              static_cast<long long>(times.at(times.size() / 2)));
  return 0;
}

} // namespace

int main(int argc, char *argv[])
{
  g_sinceStart.start();
  if (argc > 1 && qstrcmp(argv[1], "--once") == 0)
    return once(argc, argv);
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
  return runAll(runs, QCoreApplication::applicationFilePath());
}

// Time from the start of the program to the home page showing its packs, with the real start-up
// road: settings, pages, root, backend launch (the stand-in library from the build's asset folder),
// start-up check and the home page's loads. Each run is a fresh process; the first one creates the
// stand-in's data and the settings (in a temporary folder) and is reported apart. The user
// agreement counts as accepted, as on every start after the first.
//
// Three moments per start, from the program's start: the first frame, the packs shown, and the
// home page settled (every picture of the page in, the loading overlay gone, the last frame
// painted before the window rests). What the operator waits for is the settled page after the
// first frame.
//
//   build/bench/startup_bench [runs]
//
// The backend listens on its fixed port 16898, so nothing else may hold it; as root, run it in a
// network namespace of its own:
//   unshare -n sh -c 'ip link set lo up; build/bench/startup_bench 6'

#include "app/register_pages.h"
#include "core/base/app_state.h"
#include "core/base/backend_launcher.h"
#include "core/base/platform.h"
#include "core/base/settings_store.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/controls/remote_picture.h"
#include "core/shell/main_window.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

QElapsedTimer g_sinceStart;

// The window rests once no frame has been painted for this long.
constexpr qint64 kQuietMs = 150;
constexpr qint64 kSettledGoalMs = 300;

// Notes the end of every frame painted on the GUI thread.
class BenchApp : public QApplication {
public:
  using QApplication::QApplication;
  qint64 firstFrameMs = -1;
  qint64 lastFrameMs = -1;

  bool notify(QObject *receiver, QEvent *event) override
  {
    if (QThread::currentThread() != thread())
      return QApplication::notify(receiver, event);
    ++m_depth;
    m_painted = m_painted || (event->type() == QEvent::Paint && receiver->isWidgetType());
    const bool result = QApplication::notify(receiver, event);
    if (--m_depth == 0 && m_painted) {
      m_painted = false;
      lastFrameMs = g_sinceStart.elapsed();
      if (firstFrameMs < 0)
        firstFrameMs = lastFrameMs;
    }
    return result;
  }

private:
  int m_depth = 0;
  bool m_painted = false;
};

QWidget *visibleHomePage()
{
  for (QWidget *home : QApplication::allWidgets()) {
    if (home->inherits("tarvik::HomePage") && home->isVisible())
      return home;
  }
  return nullptr;
}

bool packsShown()
{
  QWidget *home = visibleHomePage();
  if (!home)
    return false;
  for (QWidget *child : home->findChildren<QWidget *>()) {
    if ((child->inherits("tarvik::SitePackCard") || child->inherits("tarvik::StartTile")) && child->isVisible())
      return true;
  }
  return false;
}

// Every picture the home page shows is in (or failed), nothing is loading and the overlay is gone.
bool homeComplete()
{
  QWidget *home = visibleHomePage();
  if (!home || tarvik::busyCount() > 0 || tarvik::isOverlayShown())
    return false;
  for (auto *picture : home->findChildren<tarvik::RemotePicture *>()) {
    const auto state = picture->state();
    if (picture->isVisible() && (state == tarvik::RemotePicture::State::Loading ||
                                 (state == tarvik::RemotePicture::State::Empty && !picture->url().isEmpty())))
      return false;
  }
  return true;
}

QCoro::Task<void> startUp(tarvik::MainWindow *window)
{
  const bool loaded = co_await tarvik::initSettingsStore();
  if (!loaded)
    co_return;
  tarvik::SettingsStore *settings = tarvik::GlobalState::settingsStore;
  if (settings && settings->readText(QStringLiteral("agree")) != tarvik::currentVersion)
    settings->writeText(QStringLiteral("agree"), tarvik::currentVersion); // on the fresh start only
  tarvik::registerAllPages();
  window->mountAppRoot();
  co_await tarvik::launchBackend();
}

// One start, as main runs it; prints the milliseconds until the first frame, the packs and the
// settled page.
int once(int argc, char *argv[])
{
  if (qEnvironmentVariableIsEmpty("TARVIK_ASSET_DIR")) // another build's backend files, to compare
    qputenv("TARVIK_ASSET_DIR", TARVIK_BENCH_ASSET_DIR);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // No desktop credential service: the secrets go to the owner-only file, the same in every run.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvik-bench-bus");
  tarvik::returnFreedMemoryPromptly();
  BenchApp app(argc, argv);
  // A blinking caret would keep the window from ever resting.
  QApplication::setCursorFlashTime(0);
  tarvik::loadAppFonts();
  tarvik::MainWindow window;
  tarvik::prepareWindow(&window, [&window] { tarvik::showAndFocusWindow(&window); });
  tarvik::configureLoadingOverlay();
  startUp(&window);

  QTimer poll;
  qint64 packsAt = -1;
  QObject::connect(&poll, &QTimer::timeout, &app, [&app, &packsAt] {
    const qint64 now = g_sinceStart.elapsed();
    if (packsAt < 0 && packsShown())
      packsAt = now;
    if (packsAt >= 0 && homeComplete() && now - app.lastFrameMs > kQuietMs) {
      std::printf("%lld %lld %lld\n", static_cast<long long>(app.firstFrameMs), static_cast<long long>(packsAt),
                  static_cast<long long>(app.lastFrameMs));
      std::fflush(stdout);
      std::_Exit(0); // the measured moments are past; tearing down is not part of them
    }
    if (now > 30000) {
      std::fprintf(stderr, "the home page %s within 30 s\n", packsAt < 0 ? "showed no packs" : "did not settle");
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
  QList<qint64> toPacks, shownAfterFrame, settledAfterFrame;
  const auto median = [](QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return static_cast<long long>(values.at(values.size() / 2));
  };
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
    const QList<QByteArray> moments = run.readAllStandardOutput().trimmed().split(' ');
    if (moments.size() != 3) {
      std::fprintf(stderr, "run %d printed no figures\n", i);
      return 1;
    }
    const qint64 frame = moments[0].toLongLong(), packs = moments[1].toLongLong(), settled = moments[2].toLongLong();
    std::printf("%s: first frame %lld ms, packs %lld ms, settled %lld ms\n",
                i == 0 ? "first start (fresh data)" : qPrintable(QStringLiteral("start %1").arg(i)),
                static_cast<long long>(frame), static_cast<long long>(packs), static_cast<long long>(settled));
    if (i == 0)
      continue;
    toPacks.append(packs);
    shownAfterFrame.append(packs - frame);
    settledAfterFrame.append(settled - frame);
  }
  std::printf("median of %d starts, from the program's start to the packs: %lld ms\n", runs, median(toPacks));
  std::printf("packs shown after the first frame: median %lld ms\n", median(shownAfterFrame));
  const long long settled = median(settledAfterFrame);
  std::printf("home page settled after the first frame: median %lld ms   goal <= %lld ms%s\n", settled,
              static_cast<long long>(kSettledGoalMs), settled <= kSettledGoalMs ? "" : "   MISSED");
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

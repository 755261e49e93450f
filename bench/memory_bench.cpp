// Resident memory of the application at rest on the home page, against a bare Qt Widgets window
// built with the same flags (bare_window, beside this program), and its growth over 100 rounds of
// the 19 pages of the navigation rail. The stand-in backend runs as a process of its own (norvane,
// from the build's asset folder), so its memory is not counted; the application road is the real
// one (settings, pages, window, start-up check, the home page's loads) without the backend launch.
//
//   build/bench/memory_bench [cycles] [--maps] [--publish]
//
// --maps also prints where the application's memory at rest lies against the bare window, per
// mapping of /proc/<pid>/smaps, and which mappings grew from round 10 to the last.
//
// Then the publish dialog 批量发布商品 over 100,000 websites (and the sample ones), opened six
// times in a row with the stand-in in the application's process, as the application runs it:
// the process's high-water mark after the first opening and after five reopenings, against the
// goals (at most 250 MB, and the reopenings within 30 MB of the first); --publish measures only
// that. The backend listens on its fixed port 16898; as root, run it in a network namespace of
// its own:
//   unshare -rn sh -c 'ip link set lo up; build/bench/memory_bench'

#include "app/register_pages.h"
#include "bench/resident_memory.h"
#include "core/base/account_requests.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/backend_launcher.h"
#include "core/base/crypto.h"
#include "core/base/platform.h"
#include "core/base/settings_store.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "core/shell/side_menu.h"
#include "products/product_publish_dialog.h"
#include "site_packs/user_agreement.h"
#include "standin_backend/standin.h"
#include "tests/support/peak_memory.h"

#include <QApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmapCache>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include <malloc.h>

// kB held by Qt's pixmap cache: QPixmapCache::totalUsed(), which QtGui exports but declares only
// for its own tests.
extern "C" int pixmapCacheUsedKb() __asm__("_ZN12QPixmapCache9totalUsedEv");

namespace {

const QString kAdmin = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench-123456");
constexpr int kRestMs = 3000;
constexpr int kWaitMs = 30000;
// The round after which the resident memory should stay flat.
constexpr int kSteadyFrom = 10;
// The publish dialog's websites beside the sample ones, and how often it is opened again.
constexpr int kPublishWebsites = 100000;
constexpr int kPublishReopenings = 5;
constexpr double kPublishGoalMb = 250;
constexpr double kReopeningSlackMb = 30;

[[noreturn]] void fail(const char *what)
{
  std::fprintf(stderr, "%s\n", what);
  std::fflush(stderr);
  std::_Exit(1);
}

QCoro::Task<bool> waitFor(std::function<bool()> condition, int limitMs = kWaitMs)
{
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.elapsed() > limitMs)
      co_return false;
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  }
  co_return true;
}

bool homeAtRest()
{
  QWidget *page = tarvik::Navigator::instance()->currentPage();
  if (!page || !page->inherits("tarvik::HomePage") || !page->isVisible())
    return false;
  bool packs = false;
  for (QWidget *child : page->findChildren<QWidget *>())
    packs = packs || (child->inherits("tarvik::SitePackCard") && child->isVisible());
  return packs && tarvik::busyCount() == 0 && tarvik::overlayKind() != tarvik::OverlayKind::Busy;
}

bool signedIn()
{
  return tarvik::jsonInt(tarvik::jsonAt(tarvik::GlobalState::currentAdmin, "id")) > 0;
}

// After a tap on the rail: the page of `route` shows and its first load has ended.
QCoro::Task<void> waitForPage(QString route)
{
  const bool shown = co_await waitFor([&route] {
    QWidget *page = tarvik::Navigator::instance()->currentPage();
    return page && page->objectName() == route && page->isVisible();
  });
  if (!shown)
    fail(qPrintable(QStringLiteral("the page %1 did not show").arg(route)));
  co_await QCoro::sleepFor(std::chrono::milliseconds(1)); // its first load starts once shown
  const bool loaded =
      co_await waitFor([] { return tarvik::busyCount() == 0 && tarvik::overlayKind() != tarvik::OverlayKind::Busy; });
  if (!loaded)
    fail(qPrintable(QStringLiteral("the page %1 did not finish loading").arg(route)));
}

tarvik::SideMenu *sideMenu()
{
  QWidget *page = tarvik::Navigator::instance()->currentPage();
  auto *frame = page ? page->findChild<tarvik::PageFrame *>() : nullptr;
  if (!frame || !frame->sideMenu())
    fail("the current page has no rail");
  return frame->sideMenu();
}

// One round: every entry of every section of the rail, as the user taps them, then home again.
QCoro::Task<void> railRound()
{
  const tarvik::Json sections = tarvik::buildMenuSections();
  for (int s = 1; s < int(sections.size()); ++s) {
    const tarvik::Json &entries = tarvik::jsonAt(sections[size_t(s)], "sub");
    sideMenu()->onSectionSelected(s);
    co_await waitForPage(tarvik::jsonText(tarvik::jsonAt(entries[0], "page")));
    for (int e = 1; e < int(entries.size()); ++e) {
      sideMenu()->onSubEntryTap(e);
      co_await waitForPage(tarvik::jsonText(tarvik::jsonAt(entries[size_t(e)], "page")));
    }
  }
  sideMenu()->onSectionSelected(0);
  if (!co_await waitFor(homeAtRest))
    fail("the home page did not come back");
}

// First start on fresh data: the agreement accepted, the first administrator added and signed in,
// the token kept in the settings for the measured start.
QCoro::Task<void> setUp()
{
  tarvik::AlertBox *agreement = nullptr;
  const bool asked = co_await waitFor([&agreement] {
    agreement = qobject_cast<tarvik::AlertBox *>(tarvik::topDialogLayer());
    return agreement != nullptr;
  });
  if (!asked)
    fail("the user agreement was not shown");
  tarvik::acceptUserAgreement(agreement);
  const tarvik::Json added = co_await tarvik::addAdmin(kAdmin, kPassword, QStringLiteral("bench@example.com"));
  if (!tarvik::isSuccess(added))
    fail("the administrator was not added");
  const tarvik::Json answer = co_await tarvik::loginAdmin(kAdmin, kPassword);
  const tarvik::Json &token = tarvik::jsonAt(answer, "access_token");
  if (!tarvik::isSuccess(answer) || !token.is_string() ||
      !tarvik::applySessionKey(tarvik::jsonText(tarvik::jsonAt(answer, "uni_key"))))
    fail("the administrator did not sign in");
  tarvik::GlobalState::settingsStore->writeText(QStringLiteral("access_token"),
                                                tarvik::toQString(token.get<std::string>()));
  std::_Exit(0);
}

// The measured start: at rest on the home page, then `cycles` rounds of the rail, each followed by
// a line "cycle <n> <kB>"; with `regions`, each mapping's figures after round 10 and after the last.
QCoro::Task<void> measure(int cycles, bool regions)
{
  if (!co_await waitFor([] { return homeAtRest() && signedIn(); }))
    fail("the home page did not settle signed in");
  co_await QCoro::sleepFor(std::chrono::milliseconds(kRestMs));
  if (!homeAtRest())
    fail("the home page did not stay at rest");
  bench::printResidentMemory(bench::readResidentMemory());
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    co_await railRound();
    const bench::ResidentMemory now = bench::readResidentMemory();
    std::printf("cycle %d %lld\n", cycle, now.totalKb);
    std::fflush(stdout);
    if (regions && (cycle == kSteadyFrom || cycle == cycles)) {
      const char *tag = cycle == kSteadyFrom ? "from" : "to";
      bench::printResidentRegions(now, tag);
      const struct mallinfo2 heap = mallinfo2();
      std::printf("malloc %s %zu %zu %zu %d %d\n", tag, heap.uordblks / 1024, heap.fordblks / 1024, heap.hblkhd / 1024,
                  pixmapCacheUsedKb(), QPixmapCache::cacheLimit());
      std::fflush(stdout);
    }
  }
  std::_Exit(0);
}

// The publish dialog opened `1 + reopenings` times over the seeded websites, each time once its
// list has come and the window rests, then closed: a line "open <n> <resident kB> <peak kB>" for
// each opening and "closed <n> <resident kB>" after it.
QCoro::Task<void> measurePublish(int reopenings)
{
  // A first start: the agreement, then the home page without an administrator.
  const bool started = co_await waitFor([] { return homeAtRest() || tarvik::topDialogLayer() != nullptr; });
  if (!started)
    fail("the application did not start");
  if (auto *agreement = qobject_cast<tarvik::AlertBox *>(tarvik::topDialogLayer()))
    tarvik::acceptUserAgreement(agreement);
  if (!co_await waitFor(homeAtRest))
    fail("the home page did not settle");
  co_await QCoro::sleepFor(std::chrono::milliseconds(kRestMs));
  std::printf("rest %lld\n", testing::statusKb("VmRSS:"));
  for (int opening = 0; opening <= reopenings; ++opening) {
    tarvik::showProductPublishDialog(tarvik::ProductTarget{});
    QPointer<tarvik::ProductPublishDialog> dialog;
    const bool listed = co_await waitFor(
        [&dialog] {
          dialog = qobject_cast<tarvik::ProductPublishDialog *>(tarvik::topDialogLayer());
          return dialog && dialog->sites()->hasLoaded() && !dialog->sites()->isLoading() &&
                 dialog->sites()->size() >= kPublishWebsites && !dialog->showsPlaceholder() &&
                 tarvik::busyCount() == 0 && tarvik::overlayKind() != tarvik::OverlayKind::Busy;
        },
        120000);
    if (!listed)
      fail("the publish dialog did not list the websites");
    // The window paints and rests; what the call freed goes back meanwhile.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1000));
    std::printf("open %d %lld %lld\n", opening, testing::statusKb("VmRSS:"), testing::statusKb("VmHWM:"));
    std::fflush(stdout);
    if (dialog)
      dialog->cancel();
    if (!co_await waitFor([&dialog] { return !dialog || !dialog->isVisible(); }))
      fail("the publish dialog did not close");
    co_await QCoro::sleepFor(std::chrono::milliseconds(1000));
    std::printf("closed %d %lld\n", opening, testing::statusKb("VmRSS:"));
    std::fflush(stdout);
  }
  std::_Exit(0);
}

QCoro::Task<void> startUp(tarvik::MainWindow *window, bool launch, std::function<QCoro::Task<void>()> drive)
{
  const bool loaded = co_await tarvik::initSettingsStore();
  if (!loaded)
    fail("the settings could not be loaded");
  tarvik::registerAllPages();
  window->mountAppRoot();
  // For the rail the backend runs already, as a process of its own: nothing is launched. For the
  // publish dialog it is launched as the application does, into this process.
  if (launch)
    co_await tarvik::launchBackend();
  co_await drive();
}

// The application in this process, as main runs it; `mode` is --setup, --measure or --open-publish.
int runApplication(int argc, char *argv[], const QByteArray &mode, int cycles, bool regions)
{
  // Another build's backend files when TARVIK_ASSET_DIR names them, else this build's.
  if (qEnvironmentVariableIsEmpty("TARVIK_ASSET_DIR"))
    qputenv("TARVIK_ASSET_DIR", TARVIK_BENCH_ASSET_DIR);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // No desktop credential service: the secrets go to the owner-only file, the same in every run.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvik-bench-bus");
  tarvik::returnFreedMemoryPromptly();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvik"));
  QApplication::setOrganizationName(QStringLiteral("Tarvik"));
  tarvik::loadAppFonts();
  tarvik::MainWindow window;
  tarvik::prepareWindow(&window, [&window] { tarvik::showAndFocusWindow(&window); });
  tarvik::configureLoadingOverlay();
  if (mode == "--setup")
    startUp(&window, false, [] { return setUp(); });
  else if (mode == "--open-publish")
    startUp(&window, true, [cycles] { return measurePublish(cycles); });
  else
    startUp(&window, false, [cycles, regions] { return measure(cycles, regions); });
  return app.exec();
}

// ---- the parent: runs the reference, the stand-in and the two starts, and prints the figures ----

struct ChildResult {
  bench::ResidentMemory atRest;
  std::vector<long long> cyclesKb;
  bench::ResidentMemory steadyFrom; // each mapping after round 10 and after the last round
  bench::ResidentMemory steadyTo;
  // malloc's figures at those two points: kB in use, kB free inside its arenas, kB in mmapped
  // blocks; then kB in Qt's pixmap cache, and its bound
  std::array<long long, 5> mallocFrom{};
  std::array<long long, 5> mallocTo{};
  // The publish dialog: resident kB at rest before; per opening resident and peak kB, and
  // resident kB once closed.
  long long publishRestKb = 0;
  std::vector<std::pair<long long, long long>> openedKb;
  std::vector<long long> closedKb;
};

ChildResult runChild(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, arguments);
  if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
    fail(qPrintable(QStringLiteral("%1 %2 failed").arg(program, arguments.join(u' '))));
  ChildResult result;
  for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
    char name[4096] = {0};
    long long kb = 0;
    int cycle = 0;
    char tag[8] = {0};
    long long anonKb = 0;
    std::array<long long, 5> heap{};
    if (std::sscanf(line.constData(), "malloc %7s %lld %lld %lld %lld %lld", tag, &heap[0], &heap[1], &heap[2],
                    &heap[3], &heap[4]) == 6)
      (qstrcmp(tag, "from") == 0 ? result.mallocFrom : result.mallocTo) = heap;
    else if (std::sscanf(line.constData(), "region %7s %lld %lld %4095[^\n]", tag, &kb, &anonKb, name) == 4)
      (qstrcmp(tag, "from") == 0 ? result.steadyFrom : result.steadyTo).byRegionKb[name] = {kb, anonKb};
    else if (std::sscanf(line.constData(), "map %lld %4095[^\n]", &kb, name) == 2)
      result.atRest.byMappingKb[name] = kb;
    else if (std::sscanf(line.constData(), "rss %lld", &kb) == 1)
      result.atRest.totalKb = kb;
    else if (std::sscanf(line.constData(), "cycle %d %lld", &cycle, &kb) == 2)
      result.cyclesKb.push_back(kb);
    else if (std::sscanf(line.constData(), "rest %lld", &kb) == 1)
      result.publishRestKb = kb;
    else if (std::sscanf(line.constData(), "open %d %lld %lld", &cycle, &kb, &anonKb) == 3)
      result.openedKb.emplace_back(kb, anonKb);
    else if (std::sscanf(line.constData(), "closed %d %lld", &cycle, &kb) == 2)
      result.closedKb.push_back(kb);
  }
  return result;
}

// Shortens a library path to its file name; the rest of the names stay as smaps gives them.
std::string shortName(const std::string &path)
{
  const auto slash = path.rfind('/');
  return path.front() == '/' && slash != std::string::npos ? path.substr(slash + 1) : path;
}

void printMappings(const bench::ResidentMemory &app, const bench::ResidentMemory &bare)
{
  std::map<std::string, std::pair<long long, long long>> rows;
  for (const auto &[name, kb] : app.byMappingKb)
    rows[shortName(name)].first += kb;
  for (const auto &[name, kb] : bare.byMappingKb)
    rows[shortName(name)].second += kb;
  std::vector<std::pair<std::string, std::pair<long long, long long>>> sorted(rows.begin(), rows.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
    return a.second.first - a.second.second > b.second.first - b.second.second;
  });
  std::printf("  %-44s %9s %9s %9s\n", "mapping", "app kB", "bare kB", "more kB");
  for (const auto &[name, figures] : sorted) {
    if (figures.first == 0 && figures.second == 0)
      continue;
    std::printf("  %-44s %9lld %9lld %+9lld\n", name.c_str(), figures.first, figures.second,
                figures.first - figures.second);
  }
}

// Where the memory grew between round 10 and the last: per kind of mapping (file, [heap], [anon]),
// then the mappings that grew most, each with its anonymous share.
void printGrowth(const bench::ResidentMemory &from, const bench::ResidentMemory &to)
{
  struct Row {
    long long kb = 0;
    long long anonKb = 0;
  };
  std::map<std::string, Row> byName;
  std::map<std::string, Row> byRegion;
  const auto add = [&](const bench::ResidentMemory &memory, int sign) {
    for (const auto &[region, kb] : memory.byRegionKb) {
      const auto space = region.find(' ');
      const std::string name = space == std::string::npos ? region : shortName(region.substr(space + 1));
      for (Row *row : {&byName[name], &byRegion[region]}) {
        row->kb += sign * kb.first;
        row->anonKb += sign * kb.second;
      }
    }
  };
  add(to, 1);
  add(from, -1);
  const auto print = [](const std::map<std::string, Row> &rows, size_t limit) {
    std::vector<std::pair<std::string, Row>> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto &a, const auto &b) { return std::abs(a.second.kb) > std::abs(b.second.kb); });
    std::printf("  %-60s %9s %9s\n", "mapping", "more kB", "anon kB");
    for (size_t i = 0; i < sorted.size() && i < limit; ++i) {
      if (sorted[i].second.kb == 0 && sorted[i].second.anonKb == 0)
        break;
      std::printf("  %-60s %+9lld %+9lld\n", sorted[i].first.c_str(), sorted[i].second.kb, sorted[i].second.anonKb);
    }
  };
  std::printf("growth from round %d to the last, per mapping name:\n", kSteadyFrom);
  print(byName, 25);
  std::printf("growth from round %d to the last, the mappings that moved most:\n", kSteadyFrom);
  print(byRegion, 25);
}

QCoro::Task<bool> backendListening(int limitMs)
{
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < limitMs) {
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, 16898);
    if (probe.waitForConnected(200))
      co_return true;
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
  }
  co_return false;
}

// A fresh user's folders under `home`, for the children.
QProcessEnvironment childEnvironment(const QTemporaryDir &home)
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

// The stand-in's database in `home`'s data folder, made by a stand-in in this process as a first
// start makes it (the sample websites included), with `count` more websites the publish dialog
// lists.
void seedWebsites(const QTemporaryDir &home, int count)
{
  standin::Options options;
  options.port = 0;
  options.databasePath = home.filePath(QStringLiteral("data/tarvik-standin/standin.sqlite"));
  options.sampleData = true;
  standin::Backend backend(options);
  if (backend.start() == 0)
    fail("the stand-in's database could not be made");
  QSqlQuery q(backend.database());
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const bool filled =
      q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO websites (domain, title, gid, host_id, host_name, app_base, ssl, status, msg, "
                            "tip, up_time, created_at) SELECT 'site' || i || '.example.com', '站点 ' || i, 0, 1, "
                            "'10.0.0.1', 'WordPress', 0, 1, '', '', %2, %2 FROM n")
                 .arg(count)
                 .arg(now));
  if (!filled)
    fail("the websites could not be added");
}

// The publish dialog's figures: its own start, with the stand-in in the application's process.
void runPublish()
{
  QTemporaryDir home;
  seedWebsites(home, kPublishWebsites);
  const ChildResult app =
      runChild(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--open-publish"), QString::number(kPublishReopenings)}, childEnvironment(home));
  if (int(app.openedKb.size()) != kPublishReopenings + 1)
    fail("the publish dialog was not opened every time");
  const auto mb = [](long long kb) { return double(kb) / 1024.0; };
  std::printf("publish dialog, resident: %.0f MB at rest before;", mb(app.publishRestKb));
  for (size_t i = 0; i < app.openedKb.size(); ++i)
    std::printf(" %.0f MB open (peak %.0f), %.0f MB closed%s", mb(app.openedKb[i].first), mb(app.openedKb[i].second),
                mb(app.closedKb.at(i)), i + 1 < app.openedKb.size() ? ";" : "\n");
  const double first = mb(app.openedKb.front().second);
  const double last = mb(app.openedKb.back().second);
  std::printf("publish dialog, %d websites: first open %.0f MB, after %d reopenings %.0f MB\n", kPublishWebsites, first,
              kPublishReopenings, last);
  const bool met = first <= kPublishGoalMb && last - first <= kReopeningSlackMb;
  std::printf("  (the process's high-water mark; goal: first open <= %.0f MB, reopenings within %.0f MB of it) %s\n",
              kPublishGoalMb, kReopeningSlackMb, met ? "met" : "NOT MET");
}

int runAll(int cycles, bool maps, bool publishOnly)
{
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 16898))
    fail("port 16898 is taken; run this in a network namespace of its own (see the top of the file)");
  probe.close();
  if (publishOnly) {
    runPublish();
    return 0;
  }

  QTemporaryDir home;
  const QProcessEnvironment env = childEnvironment(home);

  const QString benchDir = QCoreApplication::applicationDirPath();
  const ChildResult bare = runChild(benchDir + QStringLiteral("/bare_window"), {QString::number(kRestMs)}, env);

  QProcess backend;
  backend.setProcessEnvironment(env);
  backend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  backend.setStandardOutputFile(QProcess::nullDevice());
  backend.start(qEnvironmentVariable("TARVIK_ASSET_DIR", QStringLiteral(TARVIK_BENCH_ASSET_DIR)) +
                    QStringLiteral("/norvane"),
                {});
  if (!QCoro::waitFor(backendListening(20000)))
    fail("the stand-in did not start listening");

  const QString self = QCoreApplication::applicationFilePath();
  runChild(self, {QStringLiteral("--setup")}, env);
  QStringList measureArguments{QStringLiteral("--measure"), QString::number(cycles)};
  if (maps)
    measureArguments << QStringLiteral("--maps");
  const ChildResult app = runChild(self, measureArguments, env);
  backend.terminate();
  backend.waitForFinished(5000);

  const double ratio = double(app.atRest.totalKb) / double(std::max(1LL, bare.atRest.totalKb));
  std::printf("idle RSS: app %.1f MB, bare window %.1f MB (%.2f x, goal <= 1.6 x)\n", app.atRest.totalKb / 1024.0,
              bare.atRest.totalKb / 1024.0, ratio);
  if (maps)
    printMappings(app.atRest, bare.atRest);
  const auto &kb = app.cyclesKb;
  if (int(kb.size()) != cycles)
    fail("the rail rounds did not all finish");
  const auto at = [&kb](int cycle) { return kb[size_t(cycle - 1)]; };
  for (int cycle : {1, 2, 5, 10, 25, 50, 75, 100}) {
    if (cycle <= cycles)
      std::printf("  after round %3d: %.1f MB\n", cycle, at(cycle) / 1024.0);
  }
  if (cycles >= 10) {
    std::printf(
        "rail cycles: +%.2f MB cycles 1-10, +%.2f MB cycles 10-%d (goal <= 0.3 MB); +%.2f MB from rest to cycle 1\n",
        (at(10) - at(1)) / 1024.0, (at(cycles) - at(10)) / 1024.0, cycles, (at(1) - app.atRest.totalKb) / 1024.0);
    if (maps && cycles > kSteadyFrom) {
      printGrowth(app.steadyFrom, app.steadyTo);
      std::printf(
          "malloc from round %d to the last: in use %+lld kB, free in its arenas %+lld kB, mmapped blocks %+lld kB\n",
          kSteadyFrom, app.mallocTo[0] - app.mallocFrom[0], app.mallocTo[1] - app.mallocFrom[1],
          app.mallocTo[2] - app.mallocFrom[2]);
      std::printf("Qt's pixmap cache: %lld kB after round %d, %lld kB after the last (bound %d kB)\n",
                  app.mallocFrom[3], kSteadyFrom, app.mallocTo[3], int(app.mallocTo[4]));
    }
  }
  runPublish();
  return 0;
}

} // namespace

int main(int argc, char *argv[])
{
  if (argc > 1 && (qstrcmp(argv[1], "--setup") == 0 || qstrcmp(argv[1], "--measure") == 0 ||
                   qstrcmp(argv[1], "--open-publish") == 0))
    return runApplication(argc, argv, argv[1], argc > 2 ? qMax(0, atoi(argv[2])) : 0,
                          argc > 3 && qstrcmp(argv[3], "--maps") == 0);
  QCoreApplication app(argc, argv);
  int cycles = 100;
  bool maps = false;
  bool publishOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "--maps") == 0)
      maps = true;
    else if (qstrcmp(argv[i], "--publish") == 0)
      publishOnly = true;
    else
      cycles = qMax(10, atoi(argv[i]));
  }
  return runAll(cycles, maps, publishOnly);
}

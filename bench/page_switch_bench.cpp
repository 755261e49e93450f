// Time from a click on the rail or the sub-menu to the new page on screen, in the real window
// (offscreen) against the stand-in: rail switches among the main lists with two servers, then the
// server list holding 1,000 servers. Two figures per switch:
//
// - first content: the end of the first frame in which a card, the count line or a placeholder of
//   the new page's card grid is painted;
// - page finished: the end of the last frame before the window goes quiet with the page's loads
//   done and the loading overlay gone, which is what the operator waits for.
//
//   build/bench/page_switch_bench [rounds]
//
// Each switch waits until the page has finished before the next click. TARVIK_BENCH_DETAIL=1
// prints every switch.

#include "app/register_pages.h"
#include "bench/bench_servers.h"
#include "core/base/app_state.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/overlay.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/side_menu.h"
#include "support/standin_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The window is quiet once no frame has been painted for this long: well past the gap between two
// frames of any animation, well short of the live status's tick (1 s).
constexpr qint64 kQuietNs = 150'000'000;
constexpr int kGiveUpMs = 10000;
constexpr double kFinishedGoalMs = 100;
constexpr double kManyServersGoalMs = 150;

// Marks the end of every frame on the GUI thread, and of the first one that paints content of the
// page being waited for.
class BenchApp : public QApplication {
public:
  using QApplication::QApplication;

  void expect(QWidget *page)
  {
    m_page = page;
    m_contentAt = -1;
    m_contentPainted = false;
  }
  qint64 contentAtNs() const { return m_contentAt; }
  qint64 lastFrameAtNs() const { return m_lastFrameAt; }
  QElapsedTimer clock;

  bool notify(QObject *receiver, QEvent *event) override
  {
    // Other threads (the network manager's, the image readers) deliver their own events meanwhile;
    // they neither nest in the GUI thread's events nor paint.
    if (QThread::currentThread() != thread())
      return QApplication::notify(receiver, event);
    ++m_depth;
    if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
      m_painted = true;
      if (m_page && m_contentAt < 0)
        m_contentPainted = m_contentPainted || isContent(static_cast<QWidget *>(receiver));
    }
    const bool result = QApplication::notify(receiver, event);
    if (--m_depth == 0 && m_painted) {
      m_painted = false;
      m_lastFrameAt = clock.nsecsElapsed();
      if (m_contentPainted) {
        m_contentPainted = false;
        m_contentAt = m_lastFrameAt;
      }
    }
    return result;
  }

private:
  bool isContent(QWidget *widget) const
  {
    auto *grid = qobject_cast<tarvik::CardGridView *>(widget->parentWidget());
    return grid && widget != grid->loadingRow() && m_page->isAncestorOf(widget);
  }

  QPointer<QWidget> m_page;
  qint64 m_contentAt = -1;
  qint64 m_lastFrameAt = -1;
  int m_depth = 0;
  bool m_painted = false;
  bool m_contentPainted = false;
};

BenchApp *benchApp()
{
  return static_cast<BenchApp *>(QCoreApplication::instance());
}

bool loadsDone()
{
  return tarvik::busyCount() == 0 && !tarvik::isOverlayShown();
}

// Waits until the page's loads are done, the overlay is gone and no frame has been painted for a
// while; false when that never happens.
bool waitUntilQuiet()
{
  BenchApp *app = benchApp();
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kGiveUpMs) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (loadsDone() && app->clock.nsecsElapsed() - app->lastFrameAtNs() > kQuietNs)
      return true;
  }
  return false;
}

QWidget *menuItem(const QString &name)
{
  QWidget *page = tarvik::Navigator::instance()->currentPage();
  auto *frame = page ? page->findChild<tarvik::PageFrame *>() : nullptr;
  return frame ? frame->sideMenu()->findChild<QWidget *>(name) : nullptr;
}

struct Switch {
  double contentMs = -1;  // first content painted
  double finishedMs = -1; // last frame before the page rests
  bool ok() const { return contentMs >= 0 && finishedMs >= 0; }
};

// Clicks the rail or sub-menu item `name` and times the new page; says why when it fails.
Switch switchTo(const QString &name)
{
  QWidget *item = menuItem(name);
  if (!item) {
    std::fprintf(stderr, "page %s: no menu item on the current page\n", qPrintable(name));
    return {};
  }
  tarvik::Navigator *nav = tarvik::Navigator::instance();
  QWidget *before = nav->currentPage();
  BenchApp *app = benchApp();
  const qint64 start = app->clock.nsecsElapsed();
  QTest::mouseClick(item, Qt::LeftButton);
  const qint64 built = app->clock.nsecsElapsed();
  QWidget *page = nav->currentPage();
  if (page == before) {
    std::fprintf(stderr, "page %s: the click opened no page\n", qPrintable(name));
    return {};
  }
  app->expect(page);
  QElapsedTimer waited;
  waited.start();
  while (app->contentAtNs() < 0 && waited.elapsed() < kGiveUpMs)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  if (app->contentAtNs() < 0) {
    std::fprintf(stderr, "page %s: no content painted within %d ms (requests running: %d)\n", qPrintable(name),
                 kGiveUpMs, tarvik::busyCount());
    return {};
  }
  if (!waitUntilQuiet()) {
    std::fprintf(stderr, "page %s: did not come to rest within %d ms (requests running: %d, overlay %s)\n",
                 qPrintable(name), kGiveUpMs, tarvik::busyCount(), tarvik::isOverlayShown() ? "up" : "gone");
    return {};
  }
  Switch result{(app->contentAtNs() - start) / 1e6, (app->lastFrameAtNs() - start) / 1e6};
  if (qEnvironmentVariableIsSet("TARVIK_BENCH_DETAIL"))
    std::fprintf(stderr, "%s: page built %.1f ms, content painted %.1f ms, finished %.1f ms\n", qPrintable(name),
                 (built - start) / 1e6, result.contentMs, result.finishedMs);
  return result;
}

double median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

// Exactly `count` servers.
void setServers(standin::Backend &backend, int count)
{
  QSqlQuery(backend.database()).exec(QStringLiteral("DELETE FROM host"));
  bench::addServers(backend, count);
}

// The reference: a bare Qt window of the same size switching a stacked widget among six pages of
// twelve framed cards each, built beforehand; the median from the click to its last frame.
double bareSwitchMs(int rounds)
{
  QWidget window;
  auto *column = new QVBoxLayout(&window);
  auto *buttons = new QHBoxLayout;
  auto *stack = new QStackedWidget;
  column->addLayout(buttons);
  column->addWidget(stack, 1);
  QList<QPushButton *> tabs;
  for (int page = 0; page < 6; ++page) {
    auto *cards = new QWidget;
    auto *grid = new QGridLayout(cards);
    for (int i = 0; i < 12; ++i) {
      auto *card = new QFrame;
      card->setFrameShape(QFrame::StyledPanel);
      auto *lines = new QVBoxLayout(card);
      lines->addWidget(new QLabel(QStringLiteral("网站 %1-%2").arg(page).arg(i)));
      lines->addWidget(new QLabel(QStringLiteral("www.example-%1.com · 已发布 %2 篇").arg(i).arg(i * 7)));
      grid->addWidget(card, i / 4, i % 4);
    }
    stack->addWidget(cards);
    auto *tab = new QPushButton(QStringLiteral("页面 %1").arg(page + 1));
    QObject::connect(tab, &QPushButton::clicked, stack, [stack, page] { stack->setCurrentIndex(page); });
    buttons->addWidget(tab);
    tabs.append(tab);
  }
  window.resize(1366, 800);
  window.show();
  waitUntilQuiet();
  BenchApp *app = benchApp();
  std::vector<double> times;
  for (int round = -1; round < rounds; ++round) {
    for (int page = 1; page <= 6; ++page) {
      const qint64 start = app->clock.nsecsElapsed();
      QTest::mouseClick(tabs[page % 6], Qt::LeftButton);
      waitUntilQuiet();
      if (round >= 0)
        times.push_back((app->lastFrameAtNs() - start) / 1e6);
    }
  }
  return median(times);
}

void printFigure(const char *what, const std::vector<double> &values, double goalMs)
{
  const double m = median(values);
  std::printf("%-34s median %6.1f ms, slowest %6.1f ms   goal <= %.0f ms%s\n", what, m,
              *std::max_element(values.begin(), values.end()), goalMs, m <= goalMs ? "" : "   MISSED");
}

} // namespace

int main(int argc, char *argv[])
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // No desktop credential service: secrets stay in the stand-in client's memory store.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvik-bench-bus");
  BenchApp app(argc, argv);
  app.clock.start();
  // A blinking caret would paint twice a second and keep the window from ever resting.
  QApplication::setCursorFlashTime(0);
  const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 8;

  tarvik::loadAppFonts();
  StandinClient standin;
  standin.startSignedIn();
  if (!standin.backend || standin.token().isEmpty()) {
    std::fprintf(stderr, "the stand-in did not start or refused the administrator\n");
    return 1;
  }
  setServers(*standin.backend, 2);
  // The agreement was accepted on an earlier start: the start page opens no dialog.
  standin.store->writeText(QStringLiteral("agree"), tarvik::currentVersion);

  tarvik::MainWindow window;
  tarvik::prepareWindow(&window, [&window] { tarvik::showAndFocusWindow(&window); });
  tarvik::configureLoadingOverlay();
  tarvik::registerAllPages();
  window.mountAppRoot();
  window.resize(1366, 800);
  waitUntilQuiet();

  // From the start page into the website section, then around the main lists.
  if (!switchTo(QStringLiteral("section:网站")).ok())
    return 1;
  const QStringList cycle{QStringLiteral("entry:服务器"), QStringLiteral("entry:全部网站"),
                          QStringLiteral("section:文库"), QStringLiteral("section:商品"),
                          QStringLiteral("section:开始"), QStringLiteral("section:网站")};
  std::vector<double> content, finished;
  QHash<QString, std::vector<double>> contentBy, finishedBy;
  for (int round = -1; round < rounds; ++round) { // round -1 warms every page up
    for (const QString &name : cycle) {
      const Switch s = switchTo(name);
      if (!s.ok())
        return 1;
      if (round < 0)
        continue;
      content.push_back(s.contentMs);
      finished.push_back(s.finishedMs);
      contentBy[name].push_back(s.contentMs);
      finishedBy[name].push_back(s.finishedMs);
    }
  }
  for (const QString &name : cycle)
    std::printf("%-16s first content median %6.1f ms, finished median %6.1f ms\n", qPrintable(name),
                median(contentBy.value(name)), median(finishedBy.value(name)));

  setServers(*standin.backend, 1000);
  // The list's request by itself, for scale.
  std::vector<double> alone;
  for (int round = -1; round < rounds; ++round) {
    const qint64 start = app.clock.nsecsElapsed();
    const tarvik::Json answer = QCoro::waitFor(tarvik::searchServers(QString()));
    if (tarvik::jsonAt(answer, "host_list").size() != 1000) {
      std::fprintf(stderr, "the server list did not come back whole\n");
      return 1;
    }
    if (round >= 0)
      alone.push_back((app.clock.nsecsElapsed() - start) / 1e6);
  }
  std::vector<double> manyContent, manyFinished;
  for (int round = -1; round < rounds; ++round) {
    const Switch s = switchTo(QStringLiteral("entry:服务器"));
    if (!s.ok() || !switchTo(QStringLiteral("entry:全部网站")).ok())
      return 1;
    if (round >= 0) {
      manyContent.push_back(s.contentMs);
      manyFinished.push_back(s.finishedMs);
    }
  }
  window.hide();
  const double bare = bareSwitchMs(rounds);

  std::printf("server list request alone, 1000 servers: median %.1f ms\n", median(alone));
  std::printf("bare stacked-widget switch (reference): median %.1f ms\n", bare);
  std::printf("%-34s median %6.1f ms, slowest %6.1f ms\n", "page switch, first content:", median(content),
              *std::max_element(content.begin(), content.end()));
  std::printf("%-34s median %6.1f ms, slowest %6.1f ms\n", "1000 servers, first content:", median(manyContent),
              *std::max_element(manyContent.begin(), manyContent.end()));
  printFigure("page switch, finished:", finished, kFinishedGoalMs);
  printFigure("1000 servers, finished:", manyFinished, kManyServersGoalMs);
  // Offscreen, the bare switch waits for no display at all, so this ratio runs higher than one taken
  // on a real screen.
  std::printf("page switch finished / bare switch: %.1f   goal <= 4 on a real screen\n", median(finished) / bare);
  std::printf("page finished: median %.0f ms, 1000 servers %.0f ms\n", median(finished), median(manyFinished));
  std::fflush(stdout);
  std::_Exit(0); // the figures are out; tearing down is not part of them
}

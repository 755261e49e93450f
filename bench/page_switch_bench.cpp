// Time from a click on the rail or the sub-menu to the new page's first content on screen, in the
// real window (offscreen) against the stand-in: rail switches among the main lists with two
// servers, then the server list holding 1,000 servers.
//
//   build/bench/page_switch_bench [rounds]
//
// "First content" is the first frame in which a card, the count line or a placeholder of the new
// page's card grid is painted: the moment the frame that painted it is done. Each switch waits
// until the page's loads have settled before the next click.

#include "app/register_pages.h"
#include "core/base/app_state.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/side_menu.h"
#include "support/standin_client.h"
#include "bench/bench_servers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Marks the end of the first frame that paints content of the page being waited for.
class BenchApp : public QApplication {
public:
  using QApplication::QApplication;

  void expect(QWidget *page)
  {
    m_page = page;
    m_doneAt = -1;
  }
  bool done() const { return m_doneAt >= 0; }
  qint64 doneAtNs() const { return m_doneAt; }
  QElapsedTimer clock;

  bool notify(QObject *receiver, QEvent *event) override
  {
    ++m_depth;
    if (event->type() == QEvent::Paint && m_page && m_doneAt < 0 && receiver->isWidgetType())
      m_contentPainted = m_contentPainted || isContent(static_cast<QWidget *>(receiver));
    const bool result = QApplication::notify(receiver, event);
    if (--m_depth == 0 && m_contentPainted) {
      m_contentPainted = false;
      m_doneAt = clock.nsecsElapsed();
      m_page = nullptr;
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
  qint64 m_doneAt = -1;
  int m_depth = 0;
  bool m_contentPainted = false;
};

BenchApp *benchApp() { return static_cast<BenchApp *>(QCoreApplication::instance()); }

// Waits until no request runs and the loop has been idle a moment, so the next click starts clean.
void settle()
{
  QElapsedTimer t;
  t.start();
  while (tarvik::busyCount() > 0 && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QTest::qWait(300); // past the overlay's fade
}

QWidget *menuItem(const QString &name)
{
  QWidget *page = tarvik::Navigator::instance()->currentPage();
  auto *frame = page ? page->findChild<tarvik::PageFrame *>() : nullptr;
  return frame ? frame->sideMenu()->findChild<QWidget *>(name) : nullptr;
}

// Clicks the rail or sub-menu item `name`; the milliseconds until the new page's first content is
// painted, or a negative number when it never was.
double switchTo(const QString &name)
{
  QWidget *item = menuItem(name);
  if (!item) {
    std::fprintf(stderr, "no menu item %s on the current page\n", qPrintable(name));
    return -1;
  }
  tarvik::Navigator *nav = tarvik::Navigator::instance();
  QWidget *before = nav->currentPage();
  BenchApp *app = benchApp();
  const qint64 start = app->clock.nsecsElapsed();
  QTest::mouseClick(item, Qt::LeftButton);
  const qint64 built = app->clock.nsecsElapsed();
  QWidget *page = nav->currentPage();
  if (page == before) {
    std::fprintf(stderr, "%s opened no page\n", qPrintable(name));
    return -1;
  }
  app->expect(page);
  QElapsedTimer waited;
  waited.start();
  qint64 answered = -1; // when the page's loads were done (spinner gone)
  bool loading = tarvik::busyCount() > 0;
  while (!app->done() && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (tarvik::busyCount() > 0)
      loading = true;
    else if (loading && answered < 0)
      answered = app->clock.nsecsElapsed();
  }
  const double ms = app->done() ? (app->doneAtNs() - start) / 1e6 : -1;
  if (qEnvironmentVariableIsSet("TARVIK_BENCH_DETAIL"))
    std::fprintf(stderr, "%s: page built %.1f ms, loaded %.1f ms, content painted %.1f ms\n", qPrintable(name),
                 (built - start) / 1e6, answered < 0 ? -1.0 : (answered - start) / 1e6, ms);
  settle();
  return ms;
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

} // namespace

int main(int argc, char *argv[])
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // No desktop credential service: secrets stay in the stand-in client's memory store.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvik-bench-bus");
  BenchApp app(argc, argv);
  app.clock.start();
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
  settle();

  // From the start page into the website section, then around the main lists.
  if (switchTo(QStringLiteral("section:网站")) < 0)
    return 1;
  const QStringList cycle{QStringLiteral("entry:服务器"), QStringLiteral("entry:全部网站"), QStringLiteral("section:文库"),
                          QStringLiteral("section:商品"), QStringLiteral("section:开始"), QStringLiteral("section:网站")};
  std::vector<double> all;
  QHash<QString, std::vector<double>> byItem;
  for (int round = -1; round < rounds; ++round) { // round -1 warms every page up
    for (const QString &name : cycle) {
      const double ms = switchTo(name);
      if (ms < 0)
        return 1;
      if (round < 0)
        continue;
      all.push_back(ms);
      byItem[name].push_back(ms);
    }
  }
  for (const QString &name : cycle)
    std::printf("%-16s median %6.1f ms\n", qPrintable(name), median(byItem.value(name)));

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
  std::vector<double> many;
  for (int round = -1; round < rounds; ++round) {
    const double ms = switchTo(QStringLiteral("entry:服务器"));
    if (ms < 0 || switchTo(QStringLiteral("entry:全部网站")) < 0)
      return 1;
    if (round >= 0)
      many.push_back(ms);
  }
  std::printf("server list request alone, 1000 servers: median %.1f ms\n", median(alone));
  std::printf("server list, 1000 servers: median %.1f ms, slowest %.1f ms\n", median(many),
              *std::max_element(many.begin(), many.end()));
  std::printf("page switch: median %.0f ms, 1000 servers %.0f ms\n", median(all), median(many));
  std::fflush(stdout);
  std::_Exit(0); // the figures are out; tearing down is not part of them
}

#include "core/base/json.h"
#include "core/controls/overlay.h"
#include "core/shell/navigator.h"
#include "core/shell/page_refresher.h"
#include "support/quiet_time.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <memory>

using namespace std::chrono_literals;
using namespace tarvik;

namespace {

class Gate : public QObject {
  Q_OBJECT
signals:
  void opened();
};

// The page's tick: counts, and while `hold` is set waits for the gate, as a tick waits for its
// answer.
struct Ticks {
  int started = 0;
  int finished = 0;
  bool hold = false;
  Gate gate;

  PageRefresher::Tick tick()
  {
    return [this] { return run(this); };
  }

  static QCoro::Task<void> run(Ticks *ticks)
  {
    ++ticks->started;
    if (ticks->hold)
      co_await qCoro(&ticks->gate, &Gate::opened);
    ++ticks->finished;
  }

  void release()
  {
    hold = false;
    emit gate.opened();
  }
};

} // namespace

class PageRefresherTest : public QObject {
  Q_OBJECT

private slots:
  // A failing poll is told once per streak of failures; a success ends the streak.
  void failuresToldOnce()
  {
    QWidget page;
    Ticks ticks;
    PageRefresher refresher(&page, 1h, ticks.tick());
    const Json failure = parseJson(QByteArray(R"({"code":500,"msg":"后端出错"})"));
    // Whether the answer was taken as a success, and whether its failure was shown.
    const auto told = [&](const Json &answer) {
      const bool success = refresher.takeAnswer(answer);
      const bool shown = overlayKind() == OverlayKind::ErrorToast && overlayText() == u"后端出错";
      hideLoading();
      return std::pair(success, shown);
    };
    QCOMPARE(told(failure), std::pair(false, true));
    QCOMPARE(told(failure), std::pair(false, false));
    QCOMPARE(told(parseJson(QByteArray(R"({"code":0})"))), std::pair(true, false));
    QCOMPARE(told(failure), std::pair(false, true));
  }

  void skipsWhileATickRuns()
  {
    QWidget page;
    page.show();
    Ticks ticks;
    ticks.hold = true;
    PageRefresher refresher(&page, 20ms, ticks.tick());
    refresher.start();
    QTRY_COMPARE(ticks.started, 1);
    // Ten intervals while the first tick waits.
    QVERIFY(testing::staysTrueFor(200, [&ticks] { return ticks.started == 1; }));
    QVERIFY(refresher.isTickRunning());
    ticks.release();
    QTRY_VERIFY(ticks.started >= 3); // ticking again once the answer came
    refresher.stop();
    const int stopped = ticks.started;
    QVERIFY(testing::staysTrueFor(100, [&] { return ticks.started == stopped; }));
  }

  void hiddenPageSkipsAndTicksWhenShownAgain_data()
  {
    QTest::addColumn<bool>("onPageStack"); // hidden by a page pushed over it, else by hide()
    QTest::newRow("hidden") << false;
    QTest::newRow("under another page") << true;
  }

  void hiddenPageSkipsAndTicksWhenShownAgain()
  {
    QFETCH(bool, onPageStack);
    Navigator *navigator = onPageStack ? Navigator::instance() : nullptr;
    auto *page = new QWidget;
    QWidget *over = nullptr;
    if (navigator) {
      navigator->pushPage(page);
    } else {
      page->show();
    }
    Ticks ticks;
    // An interval far longer than the test: every tick here comes from being shown.
    auto *refresher = new PageRefresher(page, 60s, ticks.tick());
    refresher->start();
    QTRY_VERIFY(page->isVisible());
    QVERIFY(refresher->isPageShown());

    if (navigator) {
      over = new QWidget;
      navigator->pushPage(over);
    } else {
      page->hide();
    }
    QVERIFY(!refresher->isPageShown());
    QVERIFY(!refresher->tickNow());
    QVERIFY(testing::staysTrueFor(50, [&ticks] { return ticks.started == 0; }));

    if (navigator)
      navigator->pop(over);
    else
      page->show();
    QTRY_COMPARE(ticks.started, 1);
    QVERIFY(refresher->isPageShown());
    QVERIFY(testing::staysTrueFor(50, [&ticks] { return ticks.started == 1; })); // once

    delete refresher;
    if (navigator)
      navigator->pop(page);
    else
      delete page;
  }

  void endsWithItsPage()
  {
    auto *page = new QWidget;
    page->show();
    Ticks ticks;
    ticks.hold = true;
    QPointer<PageRefresher> refresher = new PageRefresher(page, 20ms, ticks.tick());
    refresher->start();
    QTRY_COMPARE(ticks.started, 1);
    delete page; // while its tick waits for an answer
    QVERIFY(!refresher);
    ticks.release(); // the answer comes after all
    QTRY_COMPARE(ticks.finished, 1);
    QVERIFY(testing::staysTrueFor(100, [&ticks] { return ticks.started == 1; }));
  }
};

QTEST_MAIN(PageRefresherTest)
#include "tst_page_refresher.moc"

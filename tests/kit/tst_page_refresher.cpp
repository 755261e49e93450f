#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/json.h"
#include "core/controls/overlay.h"
#include "core/shell/navigator.h"
#include "core/shell/page_refresher.h"
#include "support/fake_backend.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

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

// A poll against the backend: `first` (answered) when given, then `last`; the answers it got.
struct Polls {
  int ended = 0;
  QString lastMessage;

  static QCoro::Task<void> run(std::shared_ptr<Polls> polls, QString first, QString last)
  {
    if (!first.isEmpty())
      co_await callApi(apiRequest(first.toUtf8().constData()));
    const Json answer = co_await callApi(apiRequest(last.toUtf8().constData()));
    ++polls->ended;
    polls->lastMessage = answerMessage(answer);
  }
};

QCoro::Task<void> keepAnswer(QCoro::Task<Json> request, std::shared_ptr<Json> answer)
{
  *answer = co_await std::move(request);
}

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

  // A backend that never answers a poll does not stop the refresh: the poll's request gives up
  // after its time-out, or, when the tick hangs on a later request, the tick is let go after
  // twice that; either way the next tick runs.
  void hangingPollDoesNotStopTheRefresh_data()
  {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("hangingRequestAnswer");
    QTest::newRow("the poll's request hangs") << ""
                                              << "网络连接失败01:Timeout : poll.hang";
    QTest::newRow("a later request hangs") << "poll.ok"
                                           << "";
  }
  void hangingPollDoesNotStopTheRefresh()
  {
    QFETCH(QString, first);
    resetGlobalState();
    GlobalState::backendConfig = Json{{"site_url", ""}}; // initialised: requests go out as they are
    LoopbackBackend backend([](const QString &method) -> std::optional<QByteArray> {
      if (method == QLatin1String("poll.hang"))
        return std::nullopt;
      return QByteArray(R"({"code":0,"msg":""})");
    });
    backendBaseUrl = backend.url();
    QWidget page;
    page.show();
    auto polls = std::make_shared<Polls>();
    PageRefresher refresher(&page, 20ms,
                            [polls, first] { return Polls::run(polls, first, QStringLiteral("poll.hang")); });
    refresher.setRequestTimeout(100ms);
    refresher.start();
    const QString started = first.isEmpty() ? QStringLiteral("poll.hang") : first;
    QTRY_VERIFY_WITH_TIMEOUT(backend.methods.count(started) >= 3, testing::kComesWithinMs);
    QFETCH(QString, hangingRequestAnswer);
    if (!hangingRequestAnswer.isEmpty()) {
      QTRY_VERIFY(polls->ended >= 2);
      QCOMPARE(polls->lastMessage, hangingRequestAnswer);
    }
    refresher.stop();
    abortRunningRequests();
  }

  // A request outside a poll keeps waiting as long as its backend takes.
  void otherRequestsHaveNoTimeout()
  {
    resetGlobalState();
    GlobalState::backendConfig = Json{{"site_url", ""}};
    LoopbackBackend backend([](const QString &) -> std::optional<QByteArray> { return std::nullopt; });
    backendBaseUrl = backend.url();
    auto answer = std::make_shared<Json>();
    {
      PollRequestScope poll(50ms);
    }
    keepAnswer(callApi(apiRequest("save.slow")), answer);
    QTRY_COMPARE(backend.methods.size(), 1);
    QVERIFY(testing::staysTrueFor(300, [&answer] { return answer->is_null(); }));
    abortRunningRequests();
    QTRY_VERIFY(!answer->is_null());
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

TARVIK_TEST_MAIN(PageRefresherTest)
#include "tst_page_refresher.moc"

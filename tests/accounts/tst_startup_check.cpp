// The start-up road of the home page: waiting for a late backend, what each admin.auth answer
// leads to, the role check, and the retry loop's tie to its page.

#include "accounts_fixture.h"
#include "core/accounts/register.h"
#include "core/accounts/startup_check.h"
#include "core/base/api_client.h"
#include "core/base/backend_launcher.h"
#include "core/controls/overlay.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/navigator.h"
#include "core/shell/route_table.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QPointer>
#include <QtTest>

using namespace tarvik;

// Drives the home page's start-up check against the backend that AccountsFixture runs.
// handleAnswer feeds handleAuthAnswer one admin.auth answer per row and compares what it leaves
// behind: the overlay, the route, the retry counters, the stored token, the current admin and the
// session key. The other tests run checkStartup end to end: a backend that comes up late, the
// checkFlag prepare text, a closed role, and a retry loop tied to a launch or to its page. Each
// test starts from init, which gives a fresh FakeHomePage with "/" as the only route and no
// overlay. cleanup closes dialogs and drops the page before the backend stops. The two metatype
// declarations let Json and OverlayKind serve as QTest data columns.
Q_DECLARE_METATYPE(tarvik::Json)
Q_DECLARE_METATYPE(tarvik::OverlayKind)

namespace {

// Stands for the home page: it owns the start-up context and records what it was asked to load.
class FakeHomePage : public QWidget {
public:
  // loadHomeData is hooked so that each call appends its flag to loads. A failed first attempt
  // followed by a success therefore reads {false, true}.
  FakeHomePage()
  {
    context.loadHomeData = [this](bool authenticated) { loads << authenticated; };
  }
  // The state the start-up functions read and change: the busy scope, checkFlag, startupRetryCount
  // and retryPending. It lives and dies with this page, which is how retryLoopEndsWithPage ends a
  // loop.
  StartupContext context;
  QList<bool> loads;
};

// Encrypts plain with the fixture's shared key, so a row can carry a uni_key the client can read
// or one whose content it rejects.
QString uniKey(const QString &plain)
{
  return standin::Backend::encryptForClient(plain, AccountsFixture::sharedKey);
}

// Maps the current page to the text the tests compare: "/login" for the login page, "/" for any
// PlaceholderPage, otherwise the page's object name, and empty when there is no page.
QString topRoute()
{
  QWidget *page = Navigator::instance()->currentPage();
  if (!page)
    return {};
  if (page->objectName() == u"loginPage")
    return QStringLiteral("/login");
  return page->inherits("tarvik::PlaceholderPage") ? QStringLiteral("/") : page->objectName();
}

} // namespace

class StartupCheckTest : public QObject {
  Q_OBJECT
  AccountsFixture f;
  // Held by pointer so that retryLoopEndsWithPage can destroy the page in mid-test, and so that
  // cleanup can drop it before the backend stops.
  std::unique_ptr<FakeHomePage> home;

  // Finishing every dialog and then running pending events lets the closes complete. Without this,
  // a layer such as the update alert would still sit on top when the next row starts.
  void closeDialogs()
  {
    for (DialogBase *dialog : openDialogs())
      dialog->done();
    testing::runPendingEvents();
  }

private slots:
  // Both route sets are needed so that "/" and "/login" resolve; they are registered once for the
  // whole run.
  void initTestCase()
  {
    registerCorePages();
    registerAccountPages();
  }

  void init()
  {
    f.start();
    home = std::make_unique<FakeHomePage>();
    // Clearing the stack down to "/" and hiding the overlay makes every row start with route "/"
    // and OverlayKind::None.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/"));
    hideLoading();
  }

  // Dialogs go first, then the page with its context and any pending retry, and only then the
  // backend.
  void cleanup()
  {
    closeDialogs();
    home.reset();
    f.stop();
    hideLoading();
  }

  // Every answer code to what the user sees and what state is left.
  void handleAnswer_data()
  {
    // retries is checked against startupRetryCount and also decides whether retryPending must be
    // set. errorText is written into startupErrorText before the call.
    QTest::addColumn<Json>("answer");
    QTest::addColumn<QString>("errorText"); // startupErrorText
    QTest::addColumn<bool>("result");
    QTest::addColumn<OverlayKind>("overlay");
    QTest::addColumn<QString>("overlayText");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("retries");
    QTest::addColumn<QString>("token"); // stored afterwards ("old" was stored before)
    QTest::addColumn<int>("adminId");

    // A complete code 0, status 1 answer. noAdmin and badKey copy it and change one field each:
    // the admin id becomes 0, or the uni_key becomes a value with no underscore parts.
    const Json loggedIn{{"code", 0},
                        {"version", "26.08.01"},
                        {"status", 1},
                        {"access_token", "new-token"},
                        {"uni_key", toStd(uniKey(QStringLiteral("a_0123456789abcdef_c")))},
                        {"admin", {{"id", 3}, {"username", "root"}}}};
    Json noAdmin = loggedIn;
    noAdmin["admin"] = Json{{"id", 0}, {"username", ""}};
    Json badKey = loggedIn;
    badKey["uni_key"] = toStd(uniKey(QStringLiteral("no-parts")));
    // Has status 0 and no token, so the row expects false, the "/login" route and "old" still
    // stored.
    const Json loginNeeded{{"code", 0}, {"version", "26.08.01"}, {"status", 0}};
    const QString none;

    // Each row lists: answer, errorText, result, overlay kind, overlay text, route, retries, token
    // stored afterwards, and the current admin id.
    QTest::newRow("login needed") << loginNeeded << none << false << OverlayKind::None << none << "/login" << 0 << "old"
                                  << 0;
    QTest::newRow("logged in") << loggedIn << none << true << OverlayKind::None << none << "/" << 0 << "new-token" << 3;
    // Still authenticated and the token is replaced, but the current admin id is 0.
    QTest::newRow("no administrator yet")
        << noAdmin << none << true << OverlayKind::None << none << "/" << 0 << "new-token" << 0;
    // The unreadable key fails the login: an error toast, no authentication, and the old token
    // kept.
    QTest::newRow("session key unreadable") << badKey << none << false << OverlayKind::ErrorToast
                                            << QStringLiteral("系统初始化错误01") << "/" << 0 << "old" << 0;
    // The fresh home page's own check takes over the overlay.
    QTest::newRow("-2 logs out") << Json{{"code", -2}, {"msg", "登录失效"}} << none << false << OverlayKind::Busy
                                 << QStringLiteral("准备启动") << "/" << 0 << "" << 0;
    // The sticky text is the answer's msg followed by "，请联系客服。". For example, "账号已停用" becomes
    // "账号已停用，请联系客服。".
    QTest::newRow("-7 notice") << Json{{"code", -7}, {"msg", "账号已停用"}} << none << false
                               << OverlayKind::StickyNotice << QStringLiteral("账号已停用，请联系客服。") << "/" << 0
                               << "old" << 0;
    QTest::newRow("-13 notice") << Json{{"code", -13}, {"msg", "授权到期"}} << none << false
                                << OverlayKind::StickyNotice << QStringLiteral("授权到期，请联系客服。") << "/" << 0
                                << "old" << 0;
    // "updateAlert" is matched against the top dialog layer's object name, not against a route.
    QTest::newRow("-12 forced update") << Json{{"code", -12}, {"msg", "请升级"}} << none << false << OverlayKind::None
                                       << none << "updateAlert" << 0 << "old" << 0;
    // This one has the same code 101 as "launch failed" but a different msg and no
    // startupErrorText. It shows "正在启动" and schedules exactly one retry.
    QTest::newRow("101 backend down") << Json{{"code", 101},
                                              {"msg", "网络连接失败01:ConnectionRefusedError : admin.auth"}}
                                      << none << false << OverlayKind::Busy << QStringLiteral("正在启动") << "/" << 1
                                      << "old" << 0;
    // Codes -3 and -101 also leave one retry pending. -101 shows its own msg as the busy text.
    QTest::newRow("-3 opening soon") << Json{{"code", -3}, {"msg", "x"}} << none << false << OverlayKind::Busy
                                     << QStringLiteral("即将开启") << "/" << 1 << "old" << 0;
    QTest::newRow("-101 unreadable data")
        << Json{{"code", -101}, {"msg", "系统错误101"}} << none << false << OverlayKind::Busy
        << QStringLiteral("系统错误101") << "/" << 1 << "old" << 0;
    // Here startupErrorText is set, and the busy overlay shows that text instead of "正在启动", still
    // with one retry.
    QTest::newRow("launch failed") << Json{{"code", 101}, {"msg", "网络连接失败01:x : admin.auth"}}
                                   << QStringLiteral("启动异常，请联系客服。") << false << OverlayKind::Busy
                                   << QStringLiteral("启动异常，请联系客服。") << "/" << 1 << "old" << 0;
  }
  void handleAnswer()
  {
    QFETCH(Json, answer);
    QFETCH(QString, errorText);
    QFETCH(bool, result);
    QFETCH(OverlayKind, overlay);
    QFETCH(QString, overlayText);
    QFETCH(QString, route);
    QFETCH(int, retries);
    QFETCH(QString, token);
    QFETCH(int, adminId);

    // Storing "old" first lets each row show whether the token was replaced, emptied (the -2 row)
    // or kept.
    f.store->writeText(QStringLiteral("access_token"), QStringLiteral("old"));
    startupErrorText = errorText;
    home->context.busy = std::make_unique<BusyScope>(QStringLiteral("准备启动")); // as the first attempt left it

    // waitFor spins the event loop until the coroutine has finished, so every comparison below
    // sees the final state.
    const bool authenticated = QCoro::waitFor(handleAuthAnswer(home.get(), home->context, answer));
    QCOMPARE(authenticated, result);
    QCOMPARE(overlayKind(), overlay);
    QCOMPARE(tarvik::overlayText(), overlayText);
    if (route == u"updateAlert") {
      QWidget *alert = topDialogLayer();
      QVERIFY(alert && alert->objectName() == route);
      QVERIFY(findButton(alert, QStringLiteral("马上下载")));
      QVERIFY(!findButton(alert, QStringLiteral("暂不升级"))); // a compulsory update cannot be put off
    } else {
      QCOMPARE(topRoute(), route);
    }
    QCOMPARE(home->context.startupRetryCount, retries);
    QCOMPARE(home->context.retryPending, retries > 0);
    QCOMPARE(f.store->readText(QStringLiteral("access_token")).value_or(QString()), token);
    QCOMPARE(jsonInt(jsonAt(GlobalState::currentAdmin, "id")), qint64(adminId));
    // A missing status counts as 1 here. For logged-in answers the session key must be set exactly
    // when the result is true; the badKey row is the case with an empty key.
    if (answer["code"] == 0 && jsonInt(jsonAt(answer, "status"), 1) != 0)
      QCOMPARE(sessionKey.isEmpty(), !result); // a failed key leaves no half-login behind
    // Every code 0 answer, including the login-needed one, records its version as latestVersion.
    if (jsonInt(jsonAt(answer, "code")) == 0)
      QCOMPARE(latestVersion, QStringLiteral("26.08.01"));
    if (overlay == OverlayKind::StickyNotice) {
      tapOverlay(); // the notice stays on screen
      QCOMPARE(overlayKind(), OverlayKind::StickyNotice);
    }
  }

  // First start: the backend comes up a few seconds after the window.
  void lateBackend()
  {
    // The backend is stopped and the client is pointed at a free port where nothing listens, so
    // the first attempt fails to connect.
    f.stop();
    const quint16 port = AccountsFixture::freePort();
    f.setUpClient(port);
    home->context.checkFlag = false;

    checkStartup(home.get(), home->context);
    QCOMPARE(tarvik::overlayText(), QStringLiteral("准备启动"));
    // After the first failure the text moves from "准备启动" to "正在启动". The home page has by then been
    // asked to load once, unauthenticated.
    QTRY_COMPARE_WITH_TIMEOUT(tarvik::overlayText(), QStringLiteral("正在启动"), testing::kComesWithinMs);
    QCOMPARE(home->loads, QList<bool>{false});

    // Starting the backend on that same port lets the pending retry reach it. The second load
    // request comes with true.
    f.startBackend(port);
    QTRY_COMPARE_WITH_TIMEOUT(home->loads.size(), 2, testing::kComesWithinMs);
    QCOMPARE(home->loads.last(), true); // the home page loads without any user action
    QVERIFY(home->context.startupRetryCount >= 1);
    QCOMPARE(overlayKind(), OverlayKind::None);
    QVERIFY(!sessionKey.isEmpty());
    QVERIFY(!f.store->readText(QStringLiteral("access_token")).value_or(QString()).isEmpty());
  }

  void checkFlagSkipsPrepareText_data()
  {
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("text");
    QTest::newRow("first start") << false << QStringLiteral("准备启动");
    QTest::newRow("home opened again") << true << QString();
  }
  // With checkFlag set, the busy overlay has no text. Either way the check ends with one
  // authenticated load.
  void checkFlagSkipsPrepareText()
  {
    QFETCH(bool, flag);
    QFETCH(QString, text);
    home->context.checkFlag = flag;
    checkStartup(home.get(), home->context);
    QCOMPARE(overlayKind(), OverlayKind::Busy);
    QCOMPARE(tarvik::overlayText(), text);
    QTRY_COMPARE(home->loads, QList<bool>{true});
  }

  void roleAnswer_data()
  {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<bool>("logsOut");
    QTest::newRow("not open") << Json{{"code", 0}, {"role", {{"opened", false}}}} << true;
    QTest::newRow("open") << Json{{"code", 0}, {"role", {{"opened", true}}}} << false;
    QTest::newRow("opened missing") << Json{{"code", 0}, {"role", Json::object()}} << false;
    QTest::newRow("failed answer") << Json{{"code", 101}, {"role", {{"opened", false}}}} << false;
  }
  void roleAnswer()
  {
    QFETCH(Json, answer);
    QFETCH(bool, logsOut);
    // An admin, a token and a pushed "/login" are set up, so a logout shows as all three being
    // gone: route back to "/", no token, admin id 0.
    GlobalState::currentAdmin = Json{{"id", 2}, {"username", "root"}};
    f.store->writeText(QStringLiteral("access_token"), QStringLiteral("tok"));
    Navigator::instance()->push(QStringLiteral("/login"));
    // Only a code 0 answer whose role has opened explicitly false logs out. A missing opened or a
    // failed code leaves the session alone.
    onAdminRoleAnswer(home.get(), answer);
    QCOMPARE(topRoute(), logsOut ? QStringLiteral("/") : QStringLiteral("/login"));
    QCOMPARE(f.store->readText(QStringLiteral("access_token")).has_value(), !logsOut);
    QCOMPARE(jsonInt(jsonAt(GlobalState::currentAdmin, "id")), qint64(logsOut ? 0 : 2));
  }

  // End to end: an account whose role is closed is logged out right after the check.
  void closedRoleLogsOutAfterCheck()
  {
    f.signInAdmin(QStringLiteral("root"), QStringLiteral("pw"));
    QSqlQuery close(f.backend->database());
    // Closes the role of every admin row, so the role check that follows the successful start-up
    // must log the session out.
    QVERIFY(close.exec(QStringLiteral("UPDATE admin SET opened = 0")));

    checkStartup(home.get(), home->context);
    // The authenticated load comes first. The token is cleared afterwards, which is why the wait
    // is a separate one.
    QTRY_COMPARE(home->loads, QList<bool>{true});
    QTRY_VERIFY(!f.store->readText(QStringLiteral("access_token")).has_value());
    QCOMPARE(jsonInt(jsonAt(GlobalState::currentAdmin, "id")), 0);
    QVERIFY(sessionKey.isEmpty());
  }

  // An attempt that failed while the backend was being launched is made again as soon as the
  // launch has ended, not 3 seconds later; without a launch the 3 seconds stand.
  void retryFollowsTheLaunch_data()
  {
    QTest::addColumn<QString>("launch");
    QTest::addColumn<bool>("soon");
    QTest::newRow("under way when the attempt fails") << QStringLiteral("under way") << true;
    QTest::newRow("ended while the attempt was out") << QStringLiteral("ended meanwhile") << true;
    QTest::newRow("no launch") << QStringLiteral("none") << false;
  }
  void retryFollowsTheLaunch()
  {
    QFETCH(QString, launch);
    QFETCH(bool, soon);
    int calls = 0;
    // Every admin.auth call is counted and answered -3, which the start-up treats as retryable.
    f.backend->registry().replace(QStringLiteral("admin.auth"), [&calls](standin::Call &) {
      ++calls;
      return standin::fail(-3, QStringLiteral("即将开启"));
    });
    BackendLaunchState *state = BackendLaunchState::instance();
    // The launch is begun before the check. In the "ended meanwhile" row it is ended right after
    // the request went out, before the answer comes back.
    if (launch != u"none")
      state->begin();
    checkStartup(home.get(), home->context);
    if (launch == u"ended meanwhile")
      state->end();
    QTRY_VERIFY(calls >= 1);
    // The stand-in counts the call before its answer reaches the page.
    QTRY_COMPARE(tarvik::overlayText(), QStringLiteral("即将开启"));
    if (launch == u"under way") {
      // While the launch is under way a retry is pending, yet nothing is sent.
      QTRY_VERIFY(home->context.retryPending);
      // Nothing goes out while the launch is under way.
      QVERIFY(testing::staysTrueFor(200, [&calls] { return calls == 1; }));
      state->end();
    }
    // A retry that followed the launch arrives within 1000 ms. Without a launch, 1000 ms falls
    // short of the 3 s delay, so the count stays 1.
    if (soon)
      QTRY_COMPARE_WITH_TIMEOUT(calls, 2, 1000);
    else {
      QVERIFY(testing::staysTrueFor(1000, [&calls] { return calls == 1; }));
    }
  }

  // The retry loop lives with its page: a page that goes takes its pending retry with it, and a
  // page never runs two loops.
  void retryLoopEndsWithPage()
  {
    int calls = 0;
    f.backend->registry().replace(QStringLiteral("admin.auth"), [&calls](standin::Call &) {
      ++calls;
      return standin::fail(-3, QStringLiteral("即将开启"));
    });

    checkStartup(home.get(), home->context);
    QTRY_COMPARE(calls, 1);
    QTRY_VERIFY(home->context.retryPending);
    // A second retry shows up only once, from the already pending loop. A second loop would have
    // sent an extra call.
    checkStartup(home.get(), home->context); // a second start while one is pending does nothing
    QTRY_COMPARE_WITH_TIMEOUT(calls, 2, testing::kComesWithinMs);
    QTRY_VERIFY(home->context.retryPending);

    home.reset();
    // 3500 ms is longer than the 3 s retry delay, so a loop that outlived its page would have made
    // a third call.
    QVERIFY(testing::staysTrueFor(3500, [&calls] { return calls == 2; }));
  }
};

TARVIK_TEST_MAIN(StartupCheckTest)
#include "tst_startup_check.moc"

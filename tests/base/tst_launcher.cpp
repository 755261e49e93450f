/*
 * Tests the backend launcher and its process and folder helpers in a Qt test without a GUI.
 * Launching tries a library in the asset folder first, falls back to the backend executable, and
 * reports failure when neither exists; a shared BackendLaunchState counts when each launch ends.
 * Every test builds its options through launchFrom, whose askPid callback supplies the answer the
 * launcher gets to "api.pid.get". Other tests check that the browser opener refuses anything but
 * web pages, that only a process running the asset folder's backend executable is terminated, and
 * how the executable and asset folders are found.
 */
#include "core/base/app_state.h"
#include "core/base/backend_launcher.h"
#include "core/base/platform.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QCoroTask>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace tarvik;

namespace {

// Answers "api.pid.get" with the given pid, as a backend on the port would.
std::function<QCoro::Task<Json>()> pidAnswer(qint64 pid)
{
  // The lambda captures pid by value, so the task it returns still holds the number after
  // pidAnswer has returned.
  return [pid]() -> QCoro::Task<Json> {
    Json answer = Json::object();
    answer["code"] = 0;
    answer["pid"] = pid;
    co_return answer;
  };
}

// Gives the code-101 answer with a connection-refused message, the answer for a port where no
// backend listens.
std::function<QCoro::Task<Json>()> nobodyAnswers()
{
  return []() -> QCoro::Task<Json> {
    Json answer = Json::object();
    answer["code"] = 101;
    answer["msg"] = "网络连接失败01:ConnectionRefusedError : api.pid.get";
    co_return answer;
  };
}

// Options for a launch from `folder`; the wait for the backend's port is left out unless a test
// is about it, so no launch of one test is still under way in the next.
BackendLaunchOptions launchFrom(const QString &folder, std::function<QCoro::Task<Json>()> askPid)
{
  BackendLaunchOptions options;
  options.assetFolder = folder;
  options.askPid = std::move(askPid);
  options.waitForListeningMs = 0;
  return options;
}

// qWaitFor keeps processing events while it polls and returns false if the file has not appeared
// within ms.
bool waitForFile(const QString &path, int ms)
{
  return QTest::qWaitFor([&path] { return QFile::exists(path); }, ms);
}

} // namespace

class LauncherTest : public QObject {
  Q_OBJECT
private slots:
  // Runs before every test function and every data row, so globals such as backendBaseUrl and
  // startupErrorText start from resetGlobalState and not from what the previous test left.
  void init() { resetGlobalState(); }

  void libraryStartIsCalled()
  {
    // Cleared first, so a "1" afterwards can only have been set by the library started in this
    // test.
    qunsetenv("TARVIK_TEST_BACKEND_STARTED");
    const BackendLaunchOptions options = launchFrom(QStringLiteral(TEST_BACKEND_MODULE_DIR), nobodyAnswers());
    QCOMPARE(QCoro::waitFor(launchBackend(options)), BackendLaunch::Library);
    QCOMPARE(qgetenv("TARVIK_TEST_BACKEND_STARTED"), QByteArray("1"));
    QVERIFY(startupErrorText.isEmpty());
  }

  void executableWhenLibraryMissing()
  {
    QTemporaryDir assets;
    const QString marker = assets.filePath(QStringLiteral("started"));
    // The script sits where the launcher looks for the backend executable and only touches marker,
    // so the marker's appearance shows that it ran.
    QFile script(backendExecutablePath(assets.path()));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    script.close();
    // Owner-only execute permission; the fallback could not run the script without it.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const BackendLaunchOptions options = launchFrom(assets.path(), nobodyAnswers());
    QCOMPARE(QCoro::waitFor(launchBackend(options)), BackendLaunch::Executable);
    // The marker may appear after launchBackend has returned, so it is polled for up to five
    // seconds.
    QVERIFY(waitForFile(marker, 5000));
    // A working executable fallback still leaves the startup error text set, unlike a library
    // start.
    QCOMPARE(startupErrorText, QStringLiteral("启动异常，请联系客服。"));
  }

  void nothingToStart()
  {
    QTemporaryDir assets;
    const BackendLaunchOptions options = launchFrom(assets.path(), nobodyAnswers());
    // An empty folder has neither library nor executable, which gives ExecutableFailed.
    QCOMPARE(QCoro::waitFor(launchBackend(options)), BackendLaunch::ExecutableFailed);
    QCOMPARE(startupErrorText, QStringLiteral("启动异常，请联系客服。"));
  }

  // A launch is under way until the started backend accepts connections (or the wait for it
  // gives up); one that started nothing ends at once.
  void launchEndsWhenTheBackendListens_data()
  {
    QTest::addColumn<QString>("assets"); // "module": a library that starts; "none": nothing to start
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("underWayAfterReturn");
    QTest::newRow("backend listens") << QStringLiteral("module") << true << true;
    QTest::newRow("backend never listens") << QStringLiteral("module") << false << true;
    QTest::newRow("nothing started") << QStringLiteral("none") << false << false;
  }
  void launchEndsWhenTheBackendListens()
  {
    QFETCH(QString, assets);
    QFETCH(bool, listening);
    QFETCH(bool, underWayAfterReturn);
    // In the listening row this server stands in for the backend's port, and a launch that
    // connects leaves a pending connection on it.
    QTcpServer backend;
    if (listening) {
      QVERIFY(backend.listen(QHostAddress::LocalHost, 0));
      backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(backend.serverPort());
    } else {
      // probe is destroyed when the else block ends, so its port is freed and very likely has no
      // listener during the launch.
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
      backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    }
    QTemporaryDir empty;
    BackendLaunchOptions options =
        launchFrom(assets == u"module" ? QStringLiteral(TEST_BACKEND_MODULE_DIR) : empty.path(), nobodyAnswers());
    // Bounds the wait for the port to 400 ms, so the "never listens" row ends quickly.
    options.waitForListeningMs = 400;
    BackendLaunchState *state = BackendLaunchState::instance();
    // The state is a singleton that outlives each test, so the ended count is compared with its
    // value from before this launch.
    const quint64 endedBefore = state->endedCount();
    QSignalSpy ended(state, &BackendLaunchState::ended);

    QCoro::waitFor(launchBackend(options));
    QCOMPARE(state->underWay(), underWayAfterReturn);
    // QTRY_COMPARE keeps the event loop running, so a launch still under way can finish its wait
    // and emit ended, exactly once.
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(!state->underWay());
    QCOMPARE(state->endedCount(), endedBefore + 1);
    QCOMPARE(backend.hasPendingConnections(), listening); // the launch saw the port accept
  }

  // Only web pages reach the desktop's opener.
  void onlyWebPagesAreOpened_data()
  {
    QTest::addColumn<QString>("url");
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd");
    QTest::newRow("program scheme") << QStringLiteral("ms-settings:privacy");
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)");
    QTest::newRow("no host") << QStringLiteral("http:///path");
    QTest::newRow("option-like") << QStringLiteral("--help");
    QTest::newRow("empty") << QString();
  }
  void onlyWebPagesAreOpened()
  {
    QFETCH(QString, url);
    QVERIFY(!openUrlInBrowser(url));
  }

  void onlyOurBackendIsTerminated_data()
  {
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("terminated");
    QTest::newRow("unrelated process") << QStringLiteral("stranger") << false;
    QTest::newRow("our own process") << QStringLiteral("self") << false;
    QTest::newRow("backend executable of our asset folder") << QStringLiteral("backend") << true;
  }
  void onlyOurBackendIsTerminated()
  {
    QFETCH(QString, who);
    QFETCH(bool, terminated);
    QTemporaryDir assets;
    // The system sleep serves as a long-lived child process, so the test needs it on the PATH.
    const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleepPath.isEmpty());
    QString program = sleepPath;
    if (who == QLatin1String("backend")) {
      // A copy of `sleep` posing as the backend executable.
      program = backendExecutablePath(assets.path());
      // The copy behaves like sleep, but its path is the one the launcher treats as the backend
      // executable.
      QVERIFY(QFile::copy(sleepPath, program));
      QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcess process;
    process.start(program, {QStringLiteral("30")});
    QVERIFY(process.waitForStarted());
    // In the "self" row the pid reported to the launcher is the test's own, while the sleep child
    // just keeps running.
    const qint64 pid = who == QLatin1String("self") ? currentProcessId() : process.processId();

    const BackendLaunchOptions options = launchFrom(assets.path(), pidAnswer(pid));
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(launchBackend(options));
    // Finishing in under four seconds shows the launcher did not wait out the 30-second sleep.
    QVERIFY(clock.elapsed() < 4000);

    if (terminated) {
      // Possibly reaped already while the launcher waited for it to end.
      QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(testing::kComesWithinMs));
      // A process ended by a signal shows up in QProcess as CrashExit, so this separates
      // termination from a normal exit.
      QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by a signal
    } else {
      QVERIFY(isProcessRunning(process.processId()));
      QCOMPARE(process.state(), QProcess::Running);
    }
    // Kills the sleep in every row, so no child outlives the test.
    process.kill();
    process.waitForFinished(testing::kComesWithinMs);
  }

  void processHelpers()
  {
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("30")});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    QVERIFY(isProcessRunning(pid));
    // Both sides are canonical paths, so a sleep reached through a symbolic link still compares
    // equal.
    QCOMPARE(processExecutable(pid),
             QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath());
    QVERIFY(terminateProcess(pid));
    QVERIFY(process.waitForFinished(testing::kComesWithinMs));
    QVERIFY(!isProcessRunning(pid));
    QVERIFY(processExecutable(pid).isEmpty());
    // Pid 0 is refused rather than signalled.
    QVERIFY(!terminateProcess(0));
  }

  void folders()
  {
    QVERIFY(QFileInfo(executableDir()).isDir());
    QCOMPARE(executableDir(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
    // A path with ".." is given so the result shows that assetDir cleans it:
    // "/tmp/x/../assets-here" becomes "/tmp/assets-here".
    qputenv("TARVIK_ASSET_DIR", "/tmp/x/../assets-here");
    QCOMPARE(assetDir(), QStringLiteral("/tmp/assets-here"));
    qunsetenv("TARVIK_ASSET_DIR");
    // Without the variable, the asset folder is "data/tarvik_assets" under the executable's
    // folder.
    QCOMPARE(assetDir(), QDir(executableDir()).filePath(QStringLiteral("data/tarvik_assets")));
    QCOMPARE(QFileInfo(backendLibraryPath(assetDir())).fileName(), QStringLiteral("libtarvik_qzv.so"));
    QCOMPARE(QFileInfo(backendExecutablePath(assetDir())).fileName(), QStringLiteral("norvane"));
  }
};

TARVIK_TEST_GUILESS_MAIN(LauncherTest)
#include "tst_launcher.moc"

#include "core/base/app_state.h"
#include "core/base/backend_launcher.h"
#include "core/base/platform.h"

#include <QCoroTask>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace tarvik;

namespace {

// Answers "api.pid.get" with the given pid, as a backend on the port would.
std::function<QCoro::Task<Json>()> pidAnswer(qint64 pid)
{
  return [pid]() -> QCoro::Task<Json> {
    Json answer = Json::object();
    answer["code"] = 0;
    answer["pid"] = pid;
    co_return answer;
  };
}

std::function<QCoro::Task<Json>()> nobodyAnswers()
{
  return []() -> QCoro::Task<Json> {
    Json answer = Json::object();
    answer["code"] = 101;
    answer["msg"] = "网络连接失败01:ConnectionRefusedError : api.pid.get";
    co_return answer;
  };
}

bool waitForFile(const QString &path, int ms)
{
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(path) && t.elapsed() < ms)
    QTest::qWait(20);
  return QFile::exists(path);
}

} // namespace

class LauncherTest : public QObject {
  Q_OBJECT
private slots:
  void init() { resetGlobalState(); }

  void libraryStartIsCalled()
  {
    qunsetenv("TARVIK_TEST_BACKEND_STARTED");
    BackendLaunchOptions options;
    options.assetFolder = QStringLiteral(TEST_BACKEND_MODULE_DIR);
    options.askPid = nobodyAnswers();
    QCOMPARE(QCoro::waitFor(launchBackend(options)), BackendLaunch::Library);
    QCOMPARE(qgetenv("TARVIK_TEST_BACKEND_STARTED"), QByteArray("1"));
    QVERIFY(startupErrorText.isEmpty());
  }

  void executableWhenLibraryMissing()
  {
    QTemporaryDir assets;
    const QString marker = assets.filePath(QStringLiteral("started"));
    QFile script(backendExecutablePath(assets.path()));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    BackendLaunchOptions options;
    options.assetFolder = assets.path();
    options.askPid = nobodyAnswers();
    QCOMPARE(QCoro::waitFor(launchBackend(options)), BackendLaunch::Executable);
    QVERIFY(waitForFile(marker, 5000));
    QCOMPARE(startupErrorText, QStringLiteral("启动异常，请联系客服。"));
  }

  void nothingToStart()
  {
    QTemporaryDir assets;
    BackendLaunchOptions options;
    options.assetFolder = assets.path();
    options.askPid = nobodyAnswers();
    QCOMPARE(QCoro::waitFor(launchBackend(options)), BackendLaunch::ExecutableFailed);
    QCOMPARE(startupErrorText, QStringLiteral("启动异常，请联系客服。"));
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
    const QString sleepPath = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleepPath.isEmpty());
    QString program = sleepPath;
    if (who == QLatin1String("backend")) {
      // A copy of `sleep` posing as the backend executable.
      program = backendExecutablePath(assets.path());
      QVERIFY(QFile::copy(sleepPath, program));
      QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcess process;
    process.start(program, {QStringLiteral("30")});
    QVERIFY(process.waitForStarted());
    const qint64 pid = who == QLatin1String("self") ? currentProcessId() : process.processId();

    BackendLaunchOptions options;
    options.assetFolder = assets.path();
    options.askPid = pidAnswer(pid);
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(launchBackend(options));
    QVERIFY(clock.elapsed() < 4000);

    if (terminated) {
      // Possibly reaped already while the launcher waited for it to end.
      QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(3000));
      QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by a signal
    } else {
      QVERIFY(isProcessRunning(process.processId()));
      QCOMPARE(process.state(), QProcess::Running);
    }
    process.kill();
    process.waitForFinished(3000);
  }

  void processHelpers()
  {
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("30")});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    QVERIFY(isProcessRunning(pid));
    QCOMPARE(processExecutable(pid), QFileInfo(QStandardPaths::findExecutable(QStringLiteral("sleep"))).canonicalFilePath());
    QVERIFY(terminateProcess(pid));
    QVERIFY(process.waitForFinished(3000));
    QVERIFY(!isProcessRunning(pid));
    QVERIFY(processExecutable(pid).isEmpty());
    QVERIFY(!terminateProcess(0));
  }

  void folders()
  {
    QVERIFY(QFileInfo(executableDir()).isDir());
    QCOMPARE(executableDir(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
    qputenv("TARVIK_ASSET_DIR", "/tmp/x/../assets-here");
    QCOMPARE(assetDir(), QStringLiteral("/tmp/assets-here"));
    qunsetenv("TARVIK_ASSET_DIR");
    QCOMPARE(assetDir(), QDir(executableDir()).filePath(QStringLiteral("data/tarvik_assets")));
    QCOMPARE(QFileInfo(backendLibraryPath(assetDir())).fileName(), QStringLiteral("libtarvik_qzv.so"));
    QCOMPARE(QFileInfo(backendExecutablePath(assetDir())).fileName(), QStringLiteral("norvane"));
  }
};

QTEST_GUILESS_MAIN(LauncherTest)
#include "tst_launcher.moc"

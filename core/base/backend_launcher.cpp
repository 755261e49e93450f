#include "core/base/backend_launcher.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/platform.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>
#include <QUrl>
#include <chrono>

namespace tarvik {

Q_LOGGING_CATEGORY(lcLaunch, "tarvik.launch")

namespace {

// Only a process that runs our own backend executable is ended: the pid comes from whoever
// answers on the backend's port, and that must not be able to make us kill something else.
bool isOurBackend(qint64 pid, const QString &assetFolder)
{
  if (pid <= 0 || pid == currentProcessId())
    return false;
  const QString expected = QFileInfo(backendExecutablePath(assetFolder)).canonicalFilePath();
  return !expected.isEmpty() && processExecutable(pid) == expected;
}

QCoro::Task<void> endOldBackend(const BackendLaunchOptions &options, const QString &assetFolder)
{
  Json answer;
  if (options.askPid)
    answer = co_await options.askPid();
  else
    answer = co_await getBackendPid();
  if (!isSuccess(answer))
    co_return;
  const qint64 pid = jsonInt(jsonAt(answer, "pid"), 0);
  if (!isOurBackend(pid, assetFolder)) {
    qCInfo(lcLaunch) << "Process" << pid << "named by the backend is not our backend; left alone";
    co_return;
  }
  terminateProcess(pid);
  // The new backend needs the port the old one holds; give it a moment to let go.
  QElapsedTimer waited;
  waited.start();
  while (isProcessRunning(pid) && waited.elapsed() < options.waitForEndMs)
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
}

bool startLibrary(const QString &path)
{
  // Never unloaded: the backend runs on threads of its own inside this process. A loaded library
  // stays loaded when its QLibrary goes, unless unload() was called.
  QLibrary library(path);
  if (!library.load()) {
    qCWarning(lcLaunch) << "Backend library not loaded:" << library.errorString();
    return false;
  }
  using StartFunction = void (*)();
  const auto start = reinterpret_cast<StartFunction>(library.resolve("start"));
  if (!start) {
    qCWarning(lcLaunch) << "Backend library has no entry point:" << library.errorString();
    return false;
  }
  start();
  return true;
}

// Polls the backend's address until a connection is accepted; false after `limitMs`.
QCoro::Task<bool> waitUntilListening(int limitMs)
{
  const QUrl address(backendBaseUrl);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < limitMs) {
    QTcpSocket probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    probe.connectToHost(address.host(), quint16(address.port(16898)));
    while ((probe.state() == QAbstractSocket::HostLookupState || probe.state() == QAbstractSocket::ConnectingState) &&
           waited.elapsed() < limitMs)
      co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    const bool listening = probe.state() == QAbstractSocket::ConnectedState;
    probe.abort();
    if (listening)
      co_return true;
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
  }
  co_return false;
}

// The end of a launch whose backend was started: once it listens, or when the wait gives up.
QCoro::Task<void> endLaunchWhenListening(int limitMs)
{
  const bool listening = co_await waitUntilListening(limitMs);
  if (!listening)
    qCInfo(lcLaunch) << "The backend did not accept connections within" << limitMs << "ms";
  BackendLaunchState::instance()->end();
}

} // namespace

BackendLaunchState *BackendLaunchState::instance()
{
  static BackendLaunchState *state = new BackendLaunchState;
  return state;
}

void BackendLaunchState::begin()
{
  ++m_underWay;
}

void BackendLaunchState::end()
{
  if (m_underWay == 0)
    return;
  --m_underWay;
  ++m_ended;
  Q_EMIT ended();
}

QCoro::Task<Json> getBackendPid()
{
  Json request = Json::object();
  request["method"] = "api.pid.get";
  co_return co_await callApi(std::move(request));
}

QCoro::Task<BackendLaunch> launchBackend(BackendLaunchOptions options)
{
  BackendLaunchState::instance()->begin();
  const QString folder = options.assetFolder.isEmpty() ? assetDir() : options.assetFolder;
  co_await endOldBackend(options, folder);

  if (startLibrary(backendLibraryPath(folder))) {
    endLaunchWhenListening(options.waitForListeningMs);
    co_return BackendLaunch::Library;
  }

  const bool started = QProcess::startDetached(backendExecutablePath(folder), {});
  startupErrorText = QStringLiteral("启动异常，请联系客服。");
  if (!started) {
    qCWarning(lcLaunch) << "Backend executable not started:" << backendExecutablePath(folder);
    BackendLaunchState::instance()->end();
    co_return BackendLaunch::ExecutableFailed;
  }
  endLaunchWhenListening(options.waitForListeningMs);
  co_return BackendLaunch::Executable;
}

QCoro::Task<void> launchBackend()
{
  co_await launchBackend(BackendLaunchOptions{});
}

} // namespace tarvik

#include "core/base/backend_launcher.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/platform.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QProcess>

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
  // Never unloaded: the backend runs on threads of its own inside this process.
  auto *library = new QLibrary(path);
  if (!library->load()) {
    qCWarning(lcLaunch) << "Backend library not loaded:" << library->errorString();
    delete library;
    return false;
  }
  using StartFunction = void (*)();
  const auto start = reinterpret_cast<StartFunction>(library->resolve("start"));
  if (!start) {
    qCWarning(lcLaunch) << "Backend library has no entry point:" << library->errorString();
    return false;
  }
  start();
  return true;
}

} // namespace

QCoro::Task<Json> getBackendPid()
{
  Json request = Json::object();
  request["method"] = "api.pid.get";
  co_return co_await callApi(std::move(request));
}

QCoro::Task<BackendLaunch> launchBackend(BackendLaunchOptions options)
{
  const QString folder = options.assetFolder.isEmpty() ? assetDir() : options.assetFolder;
  co_await endOldBackend(options, folder);

  if (startLibrary(backendLibraryPath(folder)))
    co_return BackendLaunch::Library;

  const bool started = QProcess::startDetached(backendExecutablePath(folder), {});
  if (!started)
    qCWarning(lcLaunch) << "Backend executable not started:" << backendExecutablePath(folder);
  startupErrorText = QStringLiteral("启动异常，请联系客服。");
  co_return started ? BackendLaunch::Executable : BackendLaunch::ExecutableFailed;
}

QCoro::Task<void> launchBackend()
{
  co_await launchBackend(BackendLaunchOptions{});
}

} // namespace tarvik

/*
 * Windows versions of the platform functions: the executable's folder comes from the module path,
 * the backend files get Windows names, and each process call opens a handle with only the access
 * it needs and closes it before returning. Every process call returns false or empty for a pid of
 * zero or less, and the browser is opened through the shell.
 */
#ifdef _WIN32

#include "core/base/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <iterator>

#include <shellapi.h>
#include <windows.h>

namespace tarvik {

QString executableDir()
{
  // 32768 wide characters is room for the longest extended-length Windows path; a zero length
  // means the call failed, and Qt's application path is used instead.
  wchar_t buffer[32768];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
  QString path = length ? QString::fromWCharArray(buffer, int(length)) : QCoreApplication::applicationFilePath();
  // canonicalFilePath is empty when the path cannot be resolved, so the unresolved path is kept.
  const QString resolved = QFileInfo(path).canonicalFilePath();
  return QFileInfo(resolved.isEmpty() ? path : resolved).absolutePath();
}

QString backendLibraryPath(const QString &assetFolder)
{
  return QDir(assetFolder).filePath(QStringLiteral(TARVIK_BACKEND_PREFIX "_qzv.dll"));
}

QString backendExecutablePath(const QString &assetFolder)
{
  return QDir(assetFolder).filePath(QStringLiteral("norvane.exe"));
}

qint64 currentProcessId()
{
  return static_cast<qint64>(GetCurrentProcessId());
}

bool terminateProcess(qint64 pid)
{
  if (pid <= 0)
    return false;
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
  if (!process)
    return false;
  // The process is ended at once with exit code 1; it gets no chance to clean up.
  const bool ok = TerminateProcess(process, 1) != 0;
  CloseHandle(process);
  return ok;
}

QString processExecutable(qint64 pid)
{
  if (pid <= 0)
    return {};
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (!process)
    return {};
  wchar_t buffer[32768];
  // The length goes in as the buffer size and comes back as the number of characters written,
  // without the terminator.
  DWORD length = DWORD(std::size(buffer));
  QString path;
  if (QueryFullProcessImageNameW(process, 0, buffer, &length))
    path = QString::fromWCharArray(buffer, int(length));
  CloseHandle(process);
  const QString resolved = QFileInfo(path).canonicalFilePath();
  return resolved.isEmpty() ? path : resolved;
}

bool isProcessRunning(qint64 pid)
{
  if (pid <= 0)
    return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
  if (!process)
    return false;
  // With a zero timeout the wait only polls: the handle is signalled once the process has exited,
  // so only WAIT_TIMEOUT means it still runs; a handle that cannot be opened also gives false.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

bool openWebPage(const QString &encodedUrl)
{
  // Values above 32 mean the shell handed the address to the default browser.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(encodedUrl.utf16()), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

} // namespace tarvik

#endif

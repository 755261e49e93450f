#ifndef _WIN32

#include "core/base/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace tarvik {

QString executableDir()
{
  QString path;
  if (QCoreApplication::instance())
    path = QCoreApplication::applicationFilePath();
  if (path.isEmpty())
    path = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  const QString resolved = QFileInfo(path).canonicalFilePath();
  return QFileInfo(resolved.isEmpty() ? path : resolved).absolutePath();
}

QString backendLibraryPath(const QString &assetFolder)
{
  return QDir(assetFolder).filePath(QStringLiteral("lib" TARVIK_BACKEND_PREFIX "_qzv.so"));
}

QString backendExecutablePath(const QString &assetFolder)
{
  return QDir(assetFolder).filePath(QStringLiteral("norvane"));
}

qint64 currentProcessId()
{
  return static_cast<qint64>(::getpid());
}

bool terminateProcess(qint64 pid)
{
  if (pid <= 0)
    return false;
  return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

QString processExecutable(qint64 pid)
{
  if (pid <= 0)
    return {};
  return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

bool isProcessRunning(qint64 pid)
{
  if (pid <= 0)
    return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
    return false;
  // A process that has ended but was not yet reaped by its parent still answers kill(0).
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (stat.open(QIODevice::ReadOnly)) {
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close >= 0 && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
      return false;
  }
  return true;
}

bool openWebPage(const QString &encodedUrl)
{
  // The freedesktop opener picks the user's browser; started without a shell, the address is one
  // argument and is never read as an option (it begins with "http").
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  return !opener.isEmpty() && QProcess::startDetached(opener, {encodedUrl});
}

} // namespace tarvik

#endif

#include "core/base/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarvik {

namespace {
// Long enough for a torn-down dialog's deferred deletions to have run.
constexpr int releaseDelayMs = 200;
// Blocks at least this large are mapped on their own.
constexpr int ownMappingBytes = 1024 * 1024;
} // namespace

void returnFreedMemoryPromptly()
{
#if defined(__GLIBC__)
  // A fixed bound also fixes the heap's trim bound at its default (128 KB).
  mallopt(M_MMAP_THRESHOLD, ownMappingBytes);
#endif
}

void releaseFreedMemorySoon()
{
  static bool pending = false;
  if (pending || !QCoreApplication::instance())
    return;
  pending = true;
  QTimer::singleShot(releaseDelayMs, QCoreApplication::instance(), [] {
    pending = false;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  });
}

QString assetDir()
{
  const QString overridden = qEnvironmentVariable("TARVIK_ASSET_DIR");
  if (!overridden.isEmpty())
    return QDir::cleanPath(overridden);
  return QDir(executableDir()).filePath(QStringLiteral("data/") + QStringLiteral(TARVIK_ASSET_DIR_NAME));
}

QString appDataDir()
{
  // Independent of the application and organisation names, so the store is found whoever opens it.
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(base.isEmpty() ? QDir::homePath() : base).filePath(QStringLiteral("tarvik"));
}

bool makeOwnerOnlyFolder(const QString &path)
{
  constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  if (!QDir().mkpath(path))
    return false;
  const QFileDevice::Permissions all = QFileInfo(path).permissions();
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  return !(all & others) || QFile::setPermissions(path, ownerOnly);
}

bool openUrlInBrowser(const QString &url)
{
  // Only web pages: anything else handed to the desktop could open a local file or start a
  // program.
  const QUrl parsed(url, QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  if (!parsed.isValid() || parsed.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return false;
  return openWebPage(parsed.toString(QUrl::FullyEncoded));
}

} // namespace tarvik

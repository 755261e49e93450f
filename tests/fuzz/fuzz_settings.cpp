// The settings loader on a hostile settings file: it loads or refuses without crashing, every key
// it kept reads back, and the store can be written and cleared afterwards.
//   build/tests/fuzz/fuzz_settings -max_total_time=600 -rss_limit_mb=4096

#include "core/base/secret_store.h"
#include "core/base/settings_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace tarvik;

namespace {

QTemporaryDir *g_dir = nullptr;

void check(bool condition)
{
  if (!condition)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  static QCoreApplication app(*argc, *argv);
  // The store's warnings about broken files would be most of the run's time.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
  // In memory where the system has it: every input is written and read back several times.
  const QString shm = QStringLiteral("/dev/shm");
  g_dir = QDir(shm).exists() ? new QTemporaryDir(shm + QStringLiteral("/fuzz_settings-XXXXXX")) : new QTemporaryDir;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QString path = g_dir->filePath(QStringLiteral("settings.json"));
  {
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char *>(data), qint64(size));
  }
  {
    SettingsStore store(path, makeMemorySecretStore());
    check(QCoro::waitFor(store.load()));
    // Every key of the file, as the pages would read it.
    const Json file = parseJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (file.is_object()) {
      for (auto it = file.begin(); it != file.end(); ++it) {
        const QString key = toQString(it.key()).mid(7); // without "tarvik."
        store.readText(key);
        store.readInt(key);
        store.readBool(key);
        store.readJson(key);
        store.readSecret(key);
      }
    }
    check(store.writeInt(QStringLiteral("web_install_ssl"), 2));
    check(store.readInt(QStringLiteral("web_install_ssl")) == 2);
    check(store.clear());
  }
  // A broken file is kept aside under a new name; those go, so the folder stays small.
  for (const QString &name : QDir(g_dir->path()).entryList(QDir::Files))
    QFile::remove(g_dir->filePath(name));
  return 0;
}

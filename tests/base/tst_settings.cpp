/*
 * Tests SettingsStore, which keeps typed values in a JSON file under keys prefixed tarvik. and
 * keeps access_token and secrets in a separate secret store rather than in the file. Each store is
 * built on a file path and a secret store, which may be null, and each test awaits load() before
 * reading or writing. The cases cover round trips, failed writes that leave the old file, moving a
 * legacy plain token out of the file, setting a broken file aside, clearing that writes before
 * dropping secrets, out-of-range numbers and unreadable files. A per-file size limit plays the
 * full disk, and two tests check the file-based and system secret stores.
 */
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "support/quiet_time.h"
#include "support/test_files.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include <sys/resource.h>

using namespace tarvik;
// Lets std::optional<qint64> serve as a data column type in hostileNumbersInTheFile_data.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Runs `write` on a disk that takes no more than `bytes` bytes per file (root included).
template <typename Write>
auto onFullDisk(rlim_t bytes, Write write)
{
  rlimit saved{};
  // Only the soft limit changes, and the saved limits are restored afterwards so later tests write
  // normally.
  getrlimit(RLIMIT_FSIZE, &saved);
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the test
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  tiny.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &tiny);
  // With bytes at 8, any file write past eight bytes fails, which is enough to stop the store
  // rewriting its file.
  const auto result = write();
  setrlimit(RLIMIT_FSIZE, &saved);
  return result;
}

} // namespace

class SettingsTest : public QObject {
  Q_OBJECT
private:
  // One temporary folder serves every test function in this class, so each test uses its own file
  // name.
  QTemporaryDir m_dir;
  QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private slots:
  void roundTripOfTypes()
  {
    const QString file = path("round.json");
    auto secrets = makeMemorySecretStore();
    {
      SettingsStore store(file, secrets);
      QVERIFY(QCoro::waitFor(store.load()));
      QVERIFY(!store.readText(QStringLiteral("agree")));
      QVERIFY(store.writeText(QStringLiteral("agree"), QStringLiteral("26.07.05")));
      QVERIFY(store.writeInt(QStringLiteral("web_install_ssl"), 3));
      QVERIFY(store.writeBool(QStringLiteral("toast_install_web_button"), true));
      QVERIFY(store.writeJson(QStringLiteral("bt_account"), Json{{"username", "u"}, {"url", "http://p"}}));
      QVERIFY(store.writeText(QStringLiteral("access_token"), QStringLiteral("tok")));
      store.writeSecret(QStringLiteral("bt_account_password"), QStringLiteral("pw"));
    }
    // access_token and the secret both belong in the secret store, so neither text may appear in
    // the file; the password is searched for as a quoted JSON string.
    const QByteArray onDisk = testing::fileBytes(file);
    QVERIFY(!onDisk.contains("tok"));
    QVERIFY(!onDisk.contains("\"pw\""));

    // The same secret store instance is passed so the reloaded store finds the token and password
    // written above.
    SettingsStore again(file, secrets);
    QVERIFY(QCoro::waitFor(again.load()));
    QCOMPARE(again.readText(QStringLiteral("agree")), std::optional<QString>(QStringLiteral("26.07.05")));
    QCOMPARE(again.readInt(QStringLiteral("web_install_ssl")), std::optional<qint64>(3));
    QCOMPARE(again.readBool(QStringLiteral("toast_install_web_button")), std::optional<bool>(true));
    QCOMPARE(jsonText(again.readJson(QStringLiteral("bt_account"))["username"]), QStringLiteral("u"));
    QCOMPARE(again.readText(QStringLiteral("access_token")), std::optional<QString>(QStringLiteral("tok")));
    QCOMPARE(again.readSecret(QStringLiteral("bt_account_password")), std::optional<QString>(QStringLiteral("pw")));
    // A value of another type reads as absent, a broken JSON text as the fallback.
    QVERIFY(!again.readInt(QStringLiteral("agree")));
    // Stored as text, so the readJson below gets no valid JSON and returns its fallback {d: 1}.
    QVERIFY(again.writeText(QStringLiteral("article_export_form"), QStringLiteral("{broken")));
    QCOMPARE(again.readJson(QStringLiteral("article_export_form"), Json{{"d", 1}}), (Json{{"d", 1}}));

    QVERIFY(again.remove(QStringLiteral("agree")));
    QVERIFY(!again.readText(QStringLiteral("agree")));
  }

  void failedWriteKeepsOldFile()
  {
    const QString file = path("full.json");
    // A null secret store is accepted here, where only plain keys are written.
    SettingsStore store(file, nullptr);
    QVERIFY(QCoro::waitFor(store.load()));
    QVERIFY(store.writeText(QStringLiteral("agree"), QStringLiteral("old")));
    const QByteArray before = testing::fileBytes(file);

    // The eight-byte limit makes the rewrite fail; the store must report false and leave the old
    // file as it was.
    const bool written = onFullDisk(
        8, [&store] { return store.writeText(QStringLiteral("agree"), QStringLiteral("a much longer new value")); });

    QVERIFY(!written);
    QCOMPARE(testing::fileBytes(file), before);
    // The pattern with Hidden also matches any leftover temporary sibling, so only full.json
    // itself may remain.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("full.json*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("full.json")});
    SettingsStore reread(file, nullptr);
    QVERIFY(QCoro::waitFor(reread.load()));
    QCOMPARE(reread.readText(QStringLiteral("agree")), std::optional<QString>(QStringLiteral("old")));
  }

  void plainTokenMovesToSecretStore()
  {
    const QString file = path("legacy.json");
    // A legacy file holds the token in plain text under the tarvik. prefix; load moves it to the
    // secret store and rewrites the file without it while keeping agree.
    testing::writeFile(file, "{\"tarvik.access_token\":\"legacy-tok\",\"tarvik.agree\":\"1.0\"}");
    auto secrets = makeMemorySecretStore();
    SettingsStore store(file, secrets);
    QVERIFY(QCoro::waitFor(store.load()));
    QCOMPARE(store.readText(QStringLiteral("access_token")), std::optional<QString>(QStringLiteral("legacy-tok")));
    QCOMPARE(QCoro::waitFor(secrets->read(QStringLiteral("access_token"))),
             std::optional<QString>(QStringLiteral("legacy-tok")));
    const QByteArray onDisk = testing::fileBytes(file);
    QVERIFY(!onDisk.contains("legacy-tok"));
    QVERIFY(onDisk.contains("1.0"));
  }

  void brokenFileIsKeptAside()
  {
    const QString file = path("broken.json");
    testing::writeFile(file, "{not json");
    SettingsStore store(file, nullptr);
    // A file that is not JSON still loads, as empty settings, and the original is renamed beside
    // it with a .broken- suffix; exactly one such copy is expected.
    QVERIFY(QCoro::waitFor(store.load()));
    QVERIFY(!store.readText(QStringLiteral("agree")));
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("broken.json.broken-*")}).size(), 1);
  }

  // The cache clear removes every key and secret. It writes the file before it drops any secret:
  // a clear that cannot be written leaves the token, the remembered passwords and the settings as
  // they were.
  void clear_data()
  {
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("written") << false;
    QTest::newRow("file cannot be written") << true;
  }
  void clear()
  {
    QFETCH(bool, diskFull);
    // Distinct names per row because m_dir is shared; otherwise the second row would load the file
    // the first row left.
    const QString file = path(diskFull ? "clear-full.json" : "clear.json");
    auto secrets = makeMemorySecretStore();
    SettingsStore store(file, secrets);
    QVERIFY(QCoro::waitFor(store.load()));
    store.writeText(QStringLiteral("agree"), QStringLiteral("x"));
    store.writeText(QStringLiteral("access_token"), QStringLiteral("tok"));
    store.writeSecret(QStringLiteral("web_install_password"), QStringLiteral("pw"));
    const QByteArray before = testing::fileBytes(file);

    // A one-byte limit makes the clear's file write fail, and clear must then return false;
    // RLIM_INFINITY leaves writing unlimited.
    QCOMPARE(onFullDisk(diskFull ? 1 : RLIM_INFINITY, [&store] { return store.clear(); }), !diskFull);
    testing::runPendingEvents(); // a secret removal, had one started, would have run by now
    // Expected reading: the original value when the clear failed, absent when it succeeded.
    const auto kept = [diskFull](const char *value) {
      return diskFull ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
    };
    QCOMPARE(store.readText(QStringLiteral("agree")), kept("x"));
    QCOMPARE(store.readText(QStringLiteral("access_token")), kept("tok"));
    // Reading the secret store directly shows the token and password were removed only when the
    // file could be written.
    QCOMPARE(QCoro::waitFor(secrets->read(QStringLiteral("access_token"))), kept("tok"));
    QCOMPARE(QCoro::waitFor(secrets->read(QStringLiteral("web_install_password"))), kept("pw"));
    // A fresh store on the same file and secret store checks that the outcome survives a reload.
    SettingsStore reread(file, secrets);
    QVERIFY(QCoro::waitFor(reread.load()));
    QCOMPARE(reread.readSecret(QStringLiteral("web_install_password")), kept("pw"));
    if (diskFull) {
      QCOMPARE(testing::fileBytes(file), before);
      return;
    }
    // The cache clear writes the token back, empty when there was none.
    store.writeText(QStringLiteral("access_token"), QString(""));
    QCOMPARE(store.readText(QStringLiteral("access_token")), std::optional<QString>(QString("")));
  }

  // Numbers in the file that no integer holds read as absent, never as a wrapped or undefined
  // value; reals within range are cut toward zero.
  void hostileNumbersInTheFile_data()
  {
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<std::optional<qint64>>("read");
    QTest::newRow("integer") << QByteArray("3") << std::optional<qint64>(3);
    QTest::newRow("real") << QByteArray("2.75") << std::optional<qint64>(2);
    // The largest qint64 still reads; the two values past it and the reals of magnitude 1e300 do
    // not fit and read as absent.
    QTest::newRow("largest") << QByteArray("9223372036854775807") << std::optional<qint64>(9223372036854775807);
    QTest::newRow("unsigned past the range") << QByteArray("18446744073709551615") << std::optional<qint64>();
    QTest::newRow("2^64") << QByteArray("18446744073709551616") << std::optional<qint64>();
    QTest::newRow("1e300") << QByteArray("1e300") << std::optional<qint64>();
    QTest::newRow("-1e300") << QByteArray("-1e300") << std::optional<qint64>();
  }
  void hostileNumbersInTheFile()
  {
    QFETCH(QByteArray, number);
    QFETCH(std::optional<qint64>, read);
    const QString file = path("numbers.json");
    // The file is written by hand with the prefixed keys; agree checks that one bad number does
    // not spoil the rest of the load.
    testing::writeFile(file, "{\"tarvik.web_install_ssl\":" + number + ",\"tarvik.agree\":\"v\"}");
    SettingsStore store(file, nullptr);
    QVERIFY(QCoro::waitFor(store.load()));
    QCOMPARE(store.readInt(QStringLiteral("web_install_ssl")), read);
    QCOMPARE(store.readText(QStringLiteral("agree")), std::optional<QString>(QStringLiteral("v")));
  }

  // A file that is there but cannot be read fails the load and says why; nothing is written over
  // it.
  void unreadableFileFailsTheLoad()
  {
    const QString file = path("unreadable.json");
    QVERIFY(QDir().mkpath(file)); // a folder where the file should be: no user can read it as a file
    SettingsStore store(file, nullptr);
    // The load must log a warning naming the cause; ignoreMessage makes the test fail if it does
    // not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Settings file cannot be read")));
    QVERIFY(!QCoro::waitFor(store.load()));
    // loadError carries the reason and filePath the path, the two a caller needs to report the
    // failure; the folder stays in place.
    QVERIFY(!store.loadError().isEmpty());
    QCOMPARE(store.filePath(), file);
    QVERIFY(QFileInfo(file).isDir());
  }

  void fileSecretStoreIsOwnerOnly()
  {
    const QString file = path("sub/secrets.json");
    // The sub folder does not exist yet; the write below must create it along with the file.
    auto secrets = makeFileSecretStore(file);
    QVERIFY(QCoro::waitFor(secrets->write(QStringLiteral("access_token"), QStringLiteral("t1"))));
    const QFileDevice::Permissions perms = QFile::permissions(file);
    QVERIFY(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
    QVERIFY(!(perms &
              (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    // A second store on the same file reads the value, so it persists on disk rather than in the
    // first instance.
    QCOMPARE(QCoro::waitFor(makeFileSecretStore(file)->read(QStringLiteral("access_token"))),
             std::optional<QString>(QStringLiteral("t1")));
    QVERIFY(QCoro::waitFor(secrets->remove(QStringLiteral("access_token"))));
    QVERIFY(!QCoro::waitFor(secrets->read(QStringLiteral("access_token"))));
  }

  void systemStoreFallsBackWithoutCredentialService()
  {
    // No session bus: the credential store cannot answer, so the owner-only file takes over.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarvik-test-bus");
    const QString file = path("fallback/secrets.json");
    // Takes the fallback file path; with the bus address pointing nowhere, the write lands in that
    // file, whose bytes then hold t2.
    auto secrets = makeSystemSecretStore(file);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No credential service answered")));
    QVERIFY(QCoro::waitFor(secrets->write(QStringLiteral("access_token"), QStringLiteral("t2"))));
    QCOMPARE(QCoro::waitFor(secrets->read(QStringLiteral("access_token"))),
             std::optional<QString>(QStringLiteral("t2")));
    QVERIFY(testing::fileBytes(file).contains("t2"));
    // The next run finds it again, whatever the credential store says about the entry.
    QCOMPARE(QCoro::waitFor(makeSystemSecretStore(file)->read(QStringLiteral("access_token"))),
             std::optional<QString>(QStringLiteral("t2")));
  }
};

TARVIK_TEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"

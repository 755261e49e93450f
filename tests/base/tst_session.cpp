// The session owner: a login state starts whole or not at all, and ends whole.

#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/secret_store.h"
#include "core/base/session.h"
#include "core/base/settings_store.h"
#include "standin_backend/standin.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace tarvik;

namespace {

// Built-in key installed in init; uniKey encrypts with it, so Session::start can only read a
// uni_key made under the same key.
const QString kBuiltIn = QStringLiteral("K1b2C3d4E5f6G7h8I9j0L1m2N3o4P5q6");
// The session key a well-formed uni_key carries between an admin id and a trailing part; accepted
// rows expect sessionKey to equal it.
const QString kSession = QStringLiteral("abcdefghijklmnop");

std::string uniKey(const QString &inner)
{
  // Encrypts with standin::Backend and kBuiltIn, giving the uni_key text a login answer carries.
  return standin::Backend::encryptForClient(inner, kBuiltIn).toStdString();
}

} // namespace

class SessionTest : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    // Global state is reset, the key installed and the store loaded before its pointer is
    // published in GlobalState, so the store is loaded before Session can reach it.
    resetGlobalState();
    setBuiltInKeyForTesting(kBuiltIn);
    m_store = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")), makeMemorySecretStore());
    QVERIFY(QCoro::waitFor(m_store->load()));
    GlobalState::settingsStore = m_store.get();
    // Someone is signed in already: a refused start must leave all of it.
    m_store->writeText(QStringLiteral("access_token"), QStringLiteral("old"));
    // Together with the token above, these are the values every refused row expects back: old,
    // before and admin id 7.
    sessionKey = QStringLiteral("before");
    GlobalState::currentAdmin = Json{{"id", 7}};
  }
  void cleanup()
  {
    // The global pointer is cleared before the store is destroyed, so GlobalState does not point
    // at a freed store between tests.
    GlobalState::settingsStore = nullptr;
    m_store.reset();
    setBuiltInKeyForTesting({});
  }

  void start_data()
  {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("adminId");
    // The inner text is 7_abcdefghijklmnop_9; rows that accept it expect sessionKey to become
    // kSession.
    const std::string good = uniKey(QStringLiteral("7_") + kSession + QStringLiteral("_9"));
    // Builds one login answer; token is Json so a row can put a number where text belongs.
    const auto answer = [&](Json token, std::string key, int adminId) {
      return QString::fromStdString(
          Json{{"access_token", token}, {"uni_key", key}, {"admin", {{"id", adminId}, {"username", "u"}}}}.dump());
    };
    QTest::newRow("whole") << answer("tok", good, 3) << true << "tok" << kSession << 3;
    // An admin id of 0 still takes the token and key but leaves currentAdmin at the id 7 set in
    // init.
    QTest::newRow("no administrator yet keeps the current") << answer("tok", good, 0) << true << "tok" << kSession << 7;
    QTest::newRow("empty token") << answer("", good, 3) << false << "old"
                                 << "before" << 7;
    QTest::newRow("token not text") << answer(5, good, 3) << false << "old"
                                    << "before" << 7;
    // 7_x has only two underscore-separated parts, and the row expects the whole start refused
    // with nothing changed.
    QTest::newRow("key of the wrong shape") << answer("tok", uniKey(QStringLiteral("7_x")), 3) << false << "old"
                                            << "before" << 7;
    QTest::newRow("no uni_key") << QStringLiteral("{\"access_token\":\"tok\",\"admin\":{\"id\":3}}") << false << "old"
                                << "before" << 7;
  }
  void start()
  {
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QFETCH(QString, token);
    QFETCH(QString, key);
    QFETCH(int, adminId);
    // The spy exists before start so a started signal from that call is counted.
    QSignalSpy started(Session::instance(), &Session::started);
    QCOMPARE(Session::instance()->start(Json::parse(answer.toStdString())), accepted);
    QCOMPARE(started.size(), accepted ? 1 : 0);
    // token() depends on GlobalState::settingsStore: settingsClearKeepsTheToken shows it reads
    // absent once that pointer is null.
    QCOMPARE(Session::instance()->token(), std::optional<QString>(token));
    QCOMPARE(sessionKey, key);
    QCOMPARE(jsonInt(jsonAt(GlobalState::currentAdmin, "id")), qint64(adminId));
  }

  void clearEndsEverything()
  {
    QSignalSpy cleared(Session::instance(), &Session::cleared);
    // clear resets currentAdmin to an object with id 0 rather than to an empty one, and empties
    // both token and sessionKey.
    Session::instance()->clear();
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(Session::instance()->token(), std::nullopt);
    QVERIFY(sessionKey.isEmpty());
    QCOMPARE(GlobalState::currentAdmin, (Json{{"id", 0}}));
  }

  void settingsClearKeepsTheToken()
  {
    m_store->writeText(QStringLiteral("web_install_ssl"), QStringLiteral("1"));
    // Removes other settings such as web_install_ssl while access_token keeps the value old from
    // init.
    QVERIFY(Session::instance()->clearSettingsKeepingToken());
    QCOMPARE(Session::instance()->token(), std::optional<QString>(QStringLiteral("old")));
    QVERIFY(!m_store->readText(QStringLiteral("web_install_ssl")));

    // Without a store the token reads absent and the clear reports failure.
    GlobalState::settingsStore = nullptr;
    QCOMPARE(Session::instance()->token(), std::nullopt);
    QVERIFY(!Session::instance()->clearSettingsKeepingToken());
  }

private:
  QTemporaryDir m_dir;
  std::unique_ptr<SettingsStore> m_store;
};

TARVIK_TEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"

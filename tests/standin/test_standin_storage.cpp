// What the stand-in keeps: a private data folder, secrets sealed with its own key (and those of
// earlier versions re-sealed), a schema version with migrations, and the registry's rules.

#include "standin/standin_test_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

namespace {

constexpr auto ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto ownerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const char *const version = "26.07.05";

QFileDevice::Permissions permissionsOf(const QString &path)
{
  // Qt adds the "user" bits of the running user to the owner's; only the owner's count here.
  return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

QByteArray ownKey(const QString &folder)
{
  QFile file(QDir(folder).filePath(QStringLiteral("standin.key")));
  return file.open(QIODevice::ReadOnly) ? QByteArray::fromBase64(file.readAll().trimmed()) : QByteArray();
}

// One value of the database, read past the backend.
QString stored(Backend &backend, const QString &sql)
{
  QSqlQuery query(backend.database());
  return query.exec(sql) && query.next() ? query.value(0).toString() : QString();
}

// Signs in `root` and returns the access token and session key.
QPair<QString, QString> signIn(Backend &backend, const char *password)
{
  const Json login =
      backend.handle({{"method", "admin.login"}, {"username", "root"}, {"password", password}, {"version", version}});
  const auto data = Backend::decryptFromClient(QString::fromStdString(login.value("data", "")), kSharedKey);
  if (!data)
    return {};
  const Json opened = Json::parse(data->toStdString());
  const QString uniKey =
      Backend::decryptFromClient(QString::fromStdString(opened["uni_key"].get<std::string>()), kSharedKey)
          .value_or(QString());
  return {QString::fromStdString(opened["access_token"].get<std::string>()), uniKey.section(u'_', 1, 1)};
}

// A fresh RSA key from the backend, in the clear (the answer is encrypted for the session).
QString freshPrivateKey(Backend &backend, const QString &token, const QString &sessionKey)
{
  const Json made = backend.handle({{"method", "rsa.make"}, {"access_token", token.toStdString()}});
  return Backend::decryptFromClient(QString::fromStdString(made.value("private_key", "")), sessionKey)
      .value_or(QString());
}

// How many migrations the areas register; a test's own come after them.
int areaMigrationCount()
{
  standin::Registry areas;
  standin::registerAllMethods(areas);
  return int(areas.migrations().size());
}

// A backend on the database at `path`, not yet started.
std::unique_ptr<Backend> backendAt(const QString &path)
{
  standin::Options options;
  options.port = 0;
  options.databasePath = path;
  options.sharedKeyFile = sharedKeyFile();
  return std::make_unique<Backend>(options);
}

// Adds a server named `name` (the panel installed); the answer's code.
int addServer(Backend &backend, const char *name = "1.2.3.4")
{
  return initialised(backend, {{"method", "host.add"},
                               {"name", name},
                               {"port", "22"},
                               {"user", "root"},
                               {"password", "pw"},
                               {"panel_name", "installed"}})
      .value("code", -1);
}

} // namespace

class StandinStorageTest : public QObject {
  Q_OBJECT
private slots:
  void dataFolderIsPrivate();
  void ownFolderIsTightened();
  void secretsAreSealedWithOwnKey();
  void legacySecretsAreResealed();
  void unreadableKeyFileStopsStart();
  void schemaVersionAndMigrations();
  void misplacedMigrationStopsStart();
  void earlierNumberedDatabaseStarts_data();
  void earlierNumberedDatabaseStarts();
  void registryRefusesTakenNames();
  void deletingServerDeletesItsWebsites();
  void failedOpenIsTriedAgain();
  void forgottenPasswordRoad_data();
  void forgottenPasswordRoad();
  void norvaneOpenUserApiOption();
};

void StandinStorageTest::dataFolderIsPrivate()
{
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("new/data"));
  auto backend =
      startedBackend([&](standin::Options &o) { o.databasePath = folder + QStringLiteral("/standin.sqlite"); });
  QVERIFY(backend);
  QCOMPARE(addServer(*backend), 0);
  QCOMPARE(backend->dataFolder(), folder);
  QCOMPARE(permissionsOf(folder), ownerOnlyFolder);
  for (const char *file : {"standin.sqlite", "standin.sqlite-wal", "standin.key"})
    QCOMPARE(permissionsOf(QDir(folder).filePath(QString::fromLatin1(file))), ownerOnlyFile);
}

// The default data folder is the stand-in's own: an existing one readable by others is tightened.
void StandinStorageTest::ownFolderIsTightened()
{
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  const QString folder = home.filePath(QStringLiteral("tarvik-standin"));
  QVERIFY(QDir().mkpath(folder));
  QFile::setPermissions(folder, ownerOnlyFolder | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther);
  QFile old(QDir(folder).filePath(QStringLiteral("standin.sqlite")));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.close();
  QFile::setPermissions(old.fileName(), ownerOnlyFile | QFileDevice::ReadGroup | QFileDevice::ReadOther);

  auto backend = startedBackend([](standin::Options &o) { o.databasePath.clear(); });
  qunsetenv("XDG_DATA_HOME");
  QVERIFY(backend);
  QCOMPARE(backend->dataFolder(), folder);
  QCOMPARE(permissionsOf(folder), ownerOnlyFolder);
  QCOMPARE(permissionsOf(old.fileName()), ownerOnlyFile);
}

// Nothing stored opens with the shared key that ships with the application; the answers still
// hand every secret back as before.
void StandinStorageTest::secretsAreSealedWithOwnKey()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "admin.add"}, {"username", "root"}, {"password", "admin-pw"}});
  const auto [token, sessionKey] = signIn(*backend, "admin-pw");
  QVERIFY(!token.isEmpty());
  const std::string t = token.toStdString();
  QCOMPARE(backend
               ->handle({{"method", "host.add"},
                         {"name", "1.2.3.4"},
                         {"port", "22"},
                         {"user", "root"},
                         {"password", "host-pw"},
                         {"panel_name", "installed"},
                         {"access_token", t}})
               .value("code", -1),
           0);
  const QString privateKey = freshPrivateKey(*backend, token, sessionKey);
  QVERIFY(privateKey.contains(QStringLiteral("PRIVATE KEY")));
  QCOMPARE(
      backend
          ->handle(
              {{"method", "ssh.add"}, {"name", "k"}, {"private_key", privateKey.toStdString()}, {"access_token", t}})
          .value("code", -1),
      0);
  QCOMPARE(
      backend
          ->handle(
              {{"method", "cdn.account.save"}, {"api", R"({"account":"a@b.cn","key":"cdn-key"})"}, {"access_token", t}})
          .value("code", -1),
      0);

  const QByteArray key = ownKey(backend->dataFolder());
  QCOMPARE(key.size(), 32);
  const QList<QPair<QString, QString>> secrets = {
      {QStringLiteral("SELECT password_enc FROM admin"), QStringLiteral("admin-pw")},
      {QStringLiteral("SELECT session_key_enc FROM admin_token WHERE admin_id = 1"), sessionKey},
      {QStringLiteral("SELECT password FROM host"), QStringLiteral("host-pw")},
      {QStringLiteral("SELECT private_key FROM ssh"), privateKey.trimmed() + u'\n'},
      {QStringLiteral("SELECT api_key FROM cdn_account"), QStringLiteral("cdn-key")},
  };
  for (const auto &[sql, plain] : secrets) {
    const QString value = stored(*backend, sql);
    QVERIFY2(!value.isEmpty() && !value.contains(plain), qPrintable(sql));
    QVERIFY(!Backend::decryptFromClient(value, kSharedKey));
    QVERIFY(!standin::unsealWith(standin::legacySealingKey(kSharedKey), value));
    QCOMPARE(standin::unsealWith(key, value), std::optional<QString>(plain));
    // Under a key already set up: a changed byte is refused, and the secret opens again after it.
    QByteArray changed = QByteArray::fromBase64(value.toLatin1());
    changed[changed.size() - 1] = char(changed.back() ^ 1);
    QVERIFY(!standin::unsealWith(key, QString::fromLatin1(changed.toBase64())));
    QCOMPARE(standin::unsealWith(key, value), std::optional<QString>(plain));
    QCOMPARE(standin::unsealWith(key, value), std::optional<QString>(plain));
  }
  const Json host = backend->handle({{"method", "host.get"}, {"host_id", "1"}, {"access_token", t}})["host"];
  QCOMPARE(Backend::decryptFromClient(QString::fromStdString(host["password"].get<std::string>()), sessionKey),
           std::optional<QString>(QStringLiteral("host-pw")));
  const Json cdn = backend->handle({{"method", "cdn.account.get"}, {"id", "1"}, {"access_token", t}})["account"];
  JSON_COMPARE(cdn["api"]["key"], "cdn-key");
}

// A database of an earlier version (schema version 0, secrets under the shared key) is migrated
// on start: every secret opens afterwards and is sealed with the own key.
void StandinStorageTest::legacySecretsAreResealed()
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("standin.sqlite"));
  auto setPath = [&](standin::Options &o) { o.databasePath = path; };
  const QString oldSession = QStringLiteral("s3ssionKeyOfAnEarlierLoginAbcdef");
  {
    auto backend = startedBackend(setPath);
    QVERIFY(backend);
    initialised(*backend, {{"method", "admin.add"}, {"username", "root"}, {"password", "placeholder"}});
    const auto legacy = [](const QString &plain) { return Backend::encryptForClient(plain, kSharedKey); };
    const QByteArray sealKey = standin::legacySealingKey(kSharedKey);
    QSqlQuery q(backend->database());
    QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 0")));
    QVERIFY(q.exec(QStringLiteral("UPDATE admin SET password_enc = '%1'").arg(legacy(QStringLiteral("old-admin-pw")))));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO host (name, password, panel_password) VALUES ('1.2.3.4', '%1', '%2')")
                       .arg(legacy(QStringLiteral("old-host-pw")), legacy(QStringLiteral("old-panel-pw")))));
    QVERIFY(q.exec(
        QStringLiteral(
            "INSERT INTO cdn_account (base, account, api_key, create_time) VALUES ('Cloudflare', 'a@b.cn', '%1', '')")
            .arg(standin::sealWith(sealKey, QStringLiteral("old-cdn-key")))));
    QVERIFY(
        q.exec(QStringLiteral(
                   "INSERT INTO ssh (name, private_key, public_key, create_time) VALUES ('k', '%1', 'ssh-rsa A', '')")
                   .arg(standin::sealWith(sealKey, QStringLiteral("old private key")))));
    QVERIFY(
        q.exec(QStringLiteral("INSERT INTO admin_token VALUES ('h', 1, '%1', 9999999999)").arg(legacy(oldSession))));
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE admin_login_failure (username TEXT, at INTEGER)")));
  }
  auto backend = startedBackend(setPath);
  QVERIFY(backend);
  QCOMPARE(stored(*backend, QStringLiteral("PRAGMA user_version")).toInt(), areaMigrationCount());
  QCOMPARE(
      stored(*backend, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'admin_login_failure'")).toInt(),
      0);
  const QByteArray key = ownKey(backend->dataFolder());
  const QList<QPair<QString, QString>> secrets = {
      {QStringLiteral("SELECT password_enc FROM admin"), QStringLiteral("old-admin-pw")},
      {QStringLiteral("SELECT session_key_enc FROM admin_token WHERE token_hash = 'h'"), oldSession},
      {QStringLiteral("SELECT password FROM host"), QStringLiteral("old-host-pw")},
      {QStringLiteral("SELECT panel_password FROM host"), QStringLiteral("old-panel-pw")},
      {QStringLiteral("SELECT api_key FROM cdn_account"), QStringLiteral("old-cdn-key")},
      {QStringLiteral("SELECT private_key FROM ssh"), QStringLiteral("old private key")},
  };
  for (const auto &[sql, plain] : secrets)
    QCOMPARE(standin::unsealWith(key, stored(*backend, sql)), std::optional<QString>(plain));
  // The password was only re-sealed: the login hash still takes the password of the account.
  initialised(*backend, {{"method", "api.pid.get"}});
  QVERIFY(!signIn(*backend, "placeholder").first.isEmpty());
}

// A key file that holds no key is never replaced (what it sealed would be lost): no start.
void StandinStorageTest::unreadableKeyFileStopsStart()
{
  QTemporaryDir dir;
  QFile key(dir.filePath(QStringLiteral("standin.key")));
  QVERIFY(key.open(QIODevice::WriteOnly));
  key.write("not a key");
  key.close();
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("holds no key")));
  QVERIFY(
      !startedBackend([&](standin::Options &o) { o.databasePath = dir.filePath(QStringLiteral("standin.sqlite")); }));
  QFile again(key.fileName());
  QVERIFY(again.open(QIODevice::ReadOnly));
  QCOMPARE(again.readAll(), QByteArray("not a key"));
}

// A fresh database is at the latest version; a migration runs once, in its transaction, and a
// failing one stops the start with nothing of it kept.
void StandinStorageTest::schemaVersionAndMigrations()
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("standin.sqlite"));
  int runs = 0;
  const int first = areaMigrationCount() + 1;
  auto start = [&](bool withFailing) {
    auto backend = backendAt(path);
    backend->registry().addMigration(first, QStringLiteral("test_notes"), [&runs](standin::Call &call) {
      ++runs;
      call.query(QStringLiteral("CREATE TABLE test_notes (id INTEGER PRIMARY KEY, note TEXT NOT NULL)"));
    });
    backend->registry().addMigration(first + 1, QStringLiteral("test_notes_tag"),
                                     QStringLiteral("ALTER TABLE test_notes ADD COLUMN tag TEXT NOT NULL DEFAULT ''"));
    if (withFailing)
      backend->registry().addMigration(first + 2, QStringLiteral("test_failing"), [](standin::Call &call) {
        call.query(QStringLiteral("INSERT INTO test_notes (note) VALUES ('kept?')"));
        standin::reject(standin::InternalErrorCode, QStringLiteral("迁移失败"));
      });
    return backend;
  };
  {
    auto fresh = startedBackend();
    QVERIFY(fresh);
    QCOMPARE(stored(*fresh, QStringLiteral("PRAGMA user_version")).toInt(), areaMigrationCount());
  }
  {
    auto backend = start(false);
    QVERIFY(backend->start() != 0);
    QCOMPARE(stored(*backend, QStringLiteral("PRAGMA user_version")).toInt(), first + 1);
  }
  {
    auto backend = start(false);
    QVERIFY(backend->start() != 0);
    QCOMPARE(runs, 1);
    QVERIFY(
        QSqlQuery(backend->database()).exec(QStringLiteral("INSERT INTO test_notes (note, tag) VALUES ('a', 'b')")));
  }
  auto failing = start(true);
  QTest::ignoreMessage(
      QtWarningMsg,
      QRegularExpression(QStringLiteral("数据库迁移第 %1 号（test_failing）失败：迁移失败").arg(first + 2)));
  QCOMPARE(failing->start(), quint16(0));
  QCOMPARE(stored(*failing, QStringLiteral("PRAGMA user_version")).toInt(), first + 1);
  QCOMPARE(stored(*failing, QStringLiteral("SELECT count(*) FROM test_notes")).toInt(), 1);
}

// Numbers without a gap, and a new migration only after those a database has: one slipped in
// below would never run there, so the start stops with the reason instead.
void StandinStorageTest::misplacedMigrationStopsStart()
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("standin.sqlite"));
  const int first = areaMigrationCount() + 1;
  int runs = 0;
  const auto counted = [&runs](standin::Call &) { ++runs; };
  {
    auto gap = backendAt(path);
    gap->registry().addMigration(first + 1, QStringLiteral("test_after_gap"), counted);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("数据库迁移的编号不连续：缺少第 %1 号").arg(first)));
    QCOMPARE(gap->start(), quint16(0));
    QCOMPARE(runs, 0);
  }
  {
    auto backend = backendAt(path);
    backend->registry().addMigration(first, QStringLiteral("test_a"), counted);
    backend->registry().addMigration(first + 1, QStringLiteral("test_b"), counted);
    QVERIFY(backend->start() != 0);
    QCOMPARE(runs, 2);
  }
  {
    // A later build put its new migration at `first`, moving the others up.
    auto slipped = backendAt(path);
    slipped->registry().addMigration(first, QStringLiteral("test_new"), counted);
    slipped->registry().addMigration(first + 1, QStringLiteral("test_a"), counted);
    slipped->registry().addMigration(first + 2, QStringLiteral("test_b"), counted);
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(
            QStringLiteral("数据库迁移第 %1 号（test_new）从未执行，而数据库已在第 %2 号").arg(first).arg(first + 1)));
    QCOMPARE(slipped->start(), quint16(0));
    QCOMPARE(runs, 2);
  }
  {
    // The same build again, with its next migration after the last: it runs, once.
    auto next = backendAt(path);
    next->registry().addMigration(first, QStringLiteral("test_a"), counted);
    next->registry().addMigration(first + 1, QStringLiteral("test_b"), counted);
    next->registry().addMigration(first + 2, QStringLiteral("test_c"), counted);
    QVERIFY(next->start() != 0);
    QCOMPARE(runs, 3);
    QCOMPARE(stored(*next, QStringLiteral("SELECT name FROM standin_migration WHERE number = %1").arg(first + 2)),
             QStringLiteral("test_c"));
  }
}

// A database of the builds that numbered migrations with gaps (user_version up to 100, no names)
// starts with its data: its number is translated once, and only what it lacked runs.
void StandinStorageTest::earlierNumberedDatabaseStarts_data()
{
  QTest::addColumn<int>("earlierVersion");
  QTest::addColumn<int>("applied");
  // Migration 4 drops this table: it stays where the earlier number says 4 already ran.
  QTest::addColumn<bool>("failureTableKept");
  QTest::newRow("the last of them") << 100 << 20 << true;
  QTest::newRow("before the media library") << 61 << 15 << true;
  QTest::newRow("before the failed logins went") << 3 << 3 << false;
}

void StandinStorageTest::earlierNumberedDatabaseStarts()
{
  QFETCH(int, earlierVersion);
  QFETCH(int, applied);
  QFETCH(bool, failureTableKept);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("standin.sqlite"));
  {
    auto backend = backendAt(path);
    QVERIFY(backend->start() != 0);
    QCOMPARE(addServer(*backend), 0);
    initialised(*backend, {{"method", "admin.add"}, {"username", "root"}, {"password", "kept-pw"}});
    QSqlQuery q(backend->database());
    QVERIFY(q.exec(QStringLiteral("DROP TABLE standin_migration")));
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE admin_login_failure (username TEXT, at INTEGER)")));
    // An index of earlier builds, which a later migration drops.
    QVERIFY(q.exec(
        QStringLiteral("CREATE INDEX IF NOT EXISTS articles_running ON articles (id) WHERE status = 0 OR msg <> ''")));
    QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(earlierVersion)));
  }
  auto backend = backendAt(path);
  QVERIFY(backend->start() != 0);
  QCOMPARE(stored(*backend, QStringLiteral("PRAGMA user_version")).toInt(), areaMigrationCount());
  QCOMPARE(stored(*backend, QStringLiteral("SELECT count(*) FROM standin_migration")).toInt(), areaMigrationCount());
  QCOMPARE(stored(*backend, QStringLiteral("SELECT name FROM standin_migration WHERE number = %1").arg(applied)),
           backend->registry().migrations().at(applied).name);
  QCOMPARE(
      stored(*backend, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'admin_login_failure'")).toInt(),
      failureTableKept ? 1 : 0);
  QCOMPARE(stored(*backend, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'articles_running'")),
           QStringLiteral("0"));
  QCOMPARE(stored(*backend, QStringLiteral("SELECT name FROM host")), QStringLiteral("1.2.3.4"));
  initialised(*backend, {{"method", "api.pid.get"}});
  QVERIFY(!signIn(*backend, "kept-pw").first.isEmpty());
}

void StandinStorageTest::registryRefusesTakenNames()
{
  standin::Registry registry;
  registry.add(QStringLiteral("a.b"), [](standin::Call &) { return standin::ok(); });
  QVERIFY_THROWS_EXCEPTION(std::logic_error,
                           registry.add(QStringLiteral("a.b"), [](standin::Call &) { return standin::ok(); }));
  registry.addMigration(7, QStringLiteral("seven"), QStringLiteral("SELECT 1"));
  QVERIFY_THROWS_EXCEPTION(std::logic_error,
                           registry.addMigration(7, QStringLiteral("other"), QStringLiteral("SELECT 2")));
  QVERIFY_THROWS_EXCEPTION(std::logic_error,
                           registry.addMigration(8, QStringLiteral("seven"), QStringLiteral("SELECT 2")));
  QVERIFY_THROWS_EXCEPTION(std::logic_error,
                           registry.addMigration(0, QStringLiteral("zero"), QStringLiteral("SELECT 2")));
  // The areas themselves claim each name once.
  standin::Registry all;
  standin::registerAllMethods(all);
  QVERIFY(all.find(QStringLiteral("admin.delete")));
  // Tests may swap a handler in.
  registry.replace(QStringLiteral("a.b"), [](standin::Call &) { return standin::fail(1, QStringLiteral("换")); });
  const Json none = Json::object();
  auto backend = startedBackend();
  QVERIFY(backend);
  standin::Call call{*backend, none, backend->database()};
  QCOMPARE((*registry.find(QStringLiteral("a.b")))(call).value("code", 0), 1);
}

void StandinStorageTest::deletingServerDeletesItsWebsites()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  for (const char *name : {"1.1.1.1", "2.2.2.2"})
    QCOMPARE(addServer(*backend, name), 0);
  const Json none = Json::object();
  standin::Call call{*backend, none, backend->database()};
  standin::addWebsite(call, {{"domain", "a.com;www.a.com"}, {"host_id", 1}});
  standin::addWebsite(call, {{"domain", "b.com"}, {"host_id", 1}});
  standin::addWebsite(call, {{"domain", "c.com"}, {"host_id", 2}});

  QCOMPARE(backend->handle({{"method", "host.delete"}, {"host_id", "1"}}).value("code", -1), 0);
  const Json left = backend->handle({{"method", "web.search"}, {"limit", "20"}});
  JSON_COMPARE(left["total"], 1);
  JSON_COMPARE(left["web_list"][0]["domain"], Json::array({"c.com"}));
  QCOMPARE(stored(*backend, QStringLiteral("SELECT group_concat(domain) FROM web_domains")), QStringLiteral("c.com"));
  // The domains of the deleted server are free again.
  standin::addWebsite(call, {{"domain", "a.com"}, {"host_id", 1}});
}

// A thread whose connection could not be opened (the process out of descriptors for a moment, as
// when clients filled them) opens it again on its next call rather than failing every call it runs.
void StandinStorageTest::failedOpenIsTriedAgain()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const Json search = {{"method", "web.group.search"}};
  // The data folder is moved aside while a new thread makes its first call, so that its
  // connection cannot open; the connections already open keep their files. Nothing limits the
  // whole process meanwhile (a lowered descriptor limit starved the other threads too).
  const QString folder = backend->dataFolder();
  const QString aside = folder + QStringLiteral(".aside");
  Json whileOut;
  Json after;
  bool moved = false;
  std::unique_ptr<QThread> worker(QThread::create([&] {
    moved = QDir().rename(folder, aside);
    if (!moved)
      return;
    whileOut = backend->handle(search);
    if (!QDir().rename(aside, folder))
      return;
    after = backend->handle(search);
  }));
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^standin: cannot open the database")));
  worker->start();
  QVERIFY(worker->wait(60000));
  QVERIFY(moved);
  QVERIFY(QFileInfo::exists(folder));
  QCOMPARE(whileOut.value("code", 0), int(standin::InternalErrorCode));
  QVERIFY2(after.value("code", -1) == 0, qPrintable(msgOf(after)));
  QVERIFY(after.contains("group_list"));
}

void StandinStorageTest::forgottenPasswordRoad_data()
{
  QTest::addColumn<QByteArray>("environment");
  QTest::addColumn<bool>("openUserApi");
  QTest::newRow("default: local reset") << QByteArray() << false;
  QTest::newRow("browser road by setting") << QByteArray("1") << true;
  QTest::newRow("setting off") << QByteArray("0") << false;
}

// By default the forgotten-password road is the local one: an e-mailed code, kept in mail_outbox.
void StandinStorageTest::forgottenPasswordRoad()
{
  QFETCH(QByteArray, environment);
  QFETCH(bool, openUserApi);
  if (!environment.isNull())
    qputenv("TARVIK_STANDIN_OPEN_USER_API", environment);
  auto backend = startedBackend([](standin::Options &o) { standin::applyEnvironment(o); });
  qunsetenv("TARVIK_STANDIN_OPEN_USER_API");
  QVERIFY(backend);
  JSON_COMPARE(backend->handle({{"method", "api.init"}, {"agent_id", "1000"}})["config"]["open_user_api"], openUserApi);
  if (openUserApi)
    return;
  backend->handle({{"method", "admin.add"}, {"username", "root"}, {"password", "pw"}, {"email", "root@example.com"}});
  JSON_COMPARE(backend->handle({{"method", "admin.get"}})["admin"]["username"], "root");
  JSON_COMPARE(backend->handle({{"method", "captcha.forget.send"}, {"username", "root"}})["code"], 0);
  const QString mail =
      stored(*backend, QStringLiteral("SELECT body FROM mail_outbox WHERE to_address = 'root@example.com'"));
  const QString code = QRegularExpression(QStringLiteral("\\d{6}")).match(mail).captured(0);
  QCOMPARE(code.size(), 6);
  JSON_COMPARE(backend->handle({{"method", "admin.forget"},
                                {"username", "root"},
                                {"password", "new-pw"},
                                {"code", code.toStdString()}})["code"],
               0);
  QVERIFY(!signIn(*backend, "new-pw").first.isEmpty());
}

void StandinStorageTest::norvaneOpenUserApiOption()
{
  QTemporaryDir dir;
  QProcess norvane;
  norvane.start(QStringLiteral(TARVIK_NORVANE_PATH),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"),
                 dir.filePath(QStringLiteral("standin.sqlite")), QStringLiteral("--open-user-api")});
  QVERIFY(norvane.waitForStarted(testing::kComesWithinMs));
  QTRY_VERIFY_WITH_TIMEOUT(norvane.canReadLine(), testing::kComesWithinMs);
  const quint16 port = QString::fromUtf8(norvane.readLine()).trimmed().section(u':', -1).toUShort();
  QVERIFY(port != 0);
  JSON_COMPARE(postJson(port, {{"method", "api.init"}, {"agent_id", "1000"}})["config"]["open_user_api"], true);
  JSON_COMPARE(postJson(port, {{"method", "api.exit"}})["code"], 0);
  QVERIFY(norvane.waitForFinished(testing::kComesWithinMs));
}

TARVIK_TEST_GUILESS_MAIN(StandinStorageTest)
#include "test_standin_storage.moc"

#pragma once

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/secret_store.h"
#include "core/base/session.h"
#include "core/base/settings_store.h"
#include "standin_backend/standin.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

namespace testing {

// Waits until no request of the client is under way (each answered, failed or aborted); false when
// one still is after `ms`. A page's first load may still be on its way when the test has seen all
// it wanted.
inline bool waitForRequests(int ms = 10000)
{
  return QTest::qWaitFor([] { return tarvik::requestsInFlight() == 0; }, ms);
}

} // namespace testing

// The stand-in backend in-process on a loopback port (access check on, as the real backend
// does), both sides sharing `key`, and the client pointed at it with a settings store in a
// temporary folder whose secrets stay in memory. Area fixtures derive from it.
//
// Once an administrator is signed in (signInAdmin), the backend refuses requests without a valid
// token, from the client and from the test alike: `call` sends a request map directly with the
// signed-in administrator's token, as the client would.
struct StandinClient {
  static inline const QString defaultKey = QStringLiteral("Hy4cN8rT2wQ6pL0sX9vB3mK7jD5fG1zA");
  static inline const QString adminName = QStringLiteral("root");
  static inline const QString adminPassword = QStringLiteral("pass-123456");

  explicit StandinClient(QString key = defaultKey) : m_key(std::move(key)) {}

  QTemporaryDir dir;
  std::unique_ptr<standin::Backend> backend;
  std::unique_ptr<tarvik::SettingsStore> store;
  quint16 port = 0;
  // The stand-in's handler threads (0: its own choice by the machine); a test that holds several
  // answers at once in the stand-in needs a thread for each and one more.
  int workerThreads = 0;

  void startBackend(quint16 wanted = 0)
  {
    QVERIFY(dir.isValid());
    const QString keyFile = dir.filePath(QStringLiteral("backend.json"));
    QFile file(keyFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("shared_key"), m_key}}).toJson());
    file.close();
    standin::Options options{.port = wanted,
                             .databasePath = QStringLiteral(":memory:"),
                             .sharedKeyFile = keyFile,
                             .workerThreads = workerThreads};
    backend = std::make_unique<standin::Backend>(options);
    port = backend->start();
    QVERIFY(port != 0);
    QCOMPARE(handle({{"method", "api.init"}, {"agent_id", 1000}})["code"].get<int>(), 0);
  }

  void setUpClient(quint16 clientPort)
  {
    tarvik::resetGlobalState();
    tarvik::setBuiltInKeyForTesting(m_key);
    tarvik::backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(clientPort);
    store = std::make_unique<tarvik::SettingsStore>(dir.filePath(QStringLiteral("settings.json")),
                                                    tarvik::makeMemorySecretStore());
    QVERIFY(QCoro::waitFor(store->load()));
    tarvik::GlobalState::settingsStore = store.get();
  }

  // Backend and client together, as after the launcher's first requests: the backend's
  // configuration is known, so no request of a test goes twice around an "api.init".
  void start()
  {
    startBackend();
    setUpClient(port);
    tarvik::GlobalState::backendConfig = handle({{"method", "api.init"}, {"agent_id", 1000}})["config"];
  }

  // start(), then the first administrator added and signed in: what every page test wants.
  void startSignedIn()
  {
    start();
    signInAdmin();
  }

  // The backend goes first: no handler of the test runs once the test's own locals are gone. The
  // requests still under way then end at once, their connection closed, and the test ends after
  // them: a request left hanging resumed its caller in a later test, or never (a leak at exit).
  void stop()
  {
    backend.reset();
    const bool settled = testing::waitForRequests();
    if (!settled) {
      tarvik::abortRunningRequests();
      (void)testing::waitForRequests();
    }
    tarvik::GlobalState::settingsStore = nullptr;
    store.reset();
    m_token.clear();
    tarvik::sessionKey.clear();
    tarvik::setBuiltInKeyForTesting({});
    QVERIFY2(settled, "a request was still under way when the test ended");
  }

  // A statement run straight on the backend's database (setting up what no request makes).
  void sql(const QString &statement)
  {
    QSqlQuery query(backend->database());
    if (!query.exec(statement))
      qWarning("statement failed: %s", qPrintable(statement));
  }

  // The first value of a query's first row; -1 when there is none.
  qint64 sqlInt(const QString &statement)
  {
    QSqlQuery query(backend->database());
    return query.exec(statement) && query.next() ? query.value(0).toLongLong() : -1;
  }

  // The request as the backend's HTTP route would handle it, token or not.
  standin::Json handle(const standin::Json &request) { return backend->handle(request); }

  // The request with the signed-in administrator's token (unless it carries one of its own).
  standin::Json call(standin::Json request)
  {
    if (!m_token.isEmpty() && !request.contains("access_token"))
      request["access_token"] = m_token.toStdString();
    return backend->handle(request);
  }

  // ---- AI provider accounts ----

  // The listed account of provider `name` and `type`; null when there is none.
  standin::Json aiAccount(const char *name, const char *type)
  {
    // Named: a loop over a member of a temporary answer would read freed memory.
    const standin::Json found = call({{"method", "api.account.search"}, {"type", type}});
    for (const standin::Json &entry : found["account_list"])
      if (entry["name"] == name)
        return entry;
    return nullptr;
  }

  // Saves the account `id` (0: a new one) with the settings `api` and `alias`; the answer.
  standin::Json saveAiAccount(qint64 id, const char *name, const char *type, const standin::Json &api,
                              const char *alias = "")
  {
    return call({{"method", "api.account.save"},
                 {"id", std::to_string(id)},
                 {"name", name},
                 {"type", type},
                 {"alias", alias},
                 {"sort", ""},
                 {"api", api.dump()}});
  }

  // The listed account of provider `name` and `type` saved with `api` (a key makes it ready to
  // use) and `alias`; its id, or 0 when there is no such account or the save was refused.
  qint64 setUpAiAccount(const char *name, const char *type, const standin::Json &api, const char *alias = "")
  {
    const standin::Json listed = aiAccount(name, type);
    if (!listed.is_object())
      return 0;
    const qint64 id = listed["id"].get<qint64>();
    return saveAiAccount(id, name, type, api, alias).value("code", -1) == 0 ? id : 0;
  }

  // ---- administrators ----

  const QString &sharedKey() const { return m_key; }
  // The token of the administrator signed in by signIn / signInAdmin.
  const QString &token() const { return m_token; }

  // The decrypted `data` of an answer the backend encrypted with the shared key.
  standin::Json openData(const standin::Json &answer) const
  {
    const auto plain = standin::Backend::decryptFromClient(QString::fromStdString(answer.value("data", "")), m_key);
    return plain ? standin::Json::parse(plain->toStdString(), nullptr, false) : standin::Json();
  }

  // A token of `username`, logged in directly with the backend; empty when refused.
  QString loginDirect(const QString &username, const QString &password)
  {
    const auto answer = handle({{"method", "admin.login"},
                                {"username", username.toStdString()},
                                {"password", password.toStdString()},
                                {"version", "26.07.05"}});
    if (answer.value("code", -99) != 0)
      return {};
    return QString::fromStdString(openData(answer).value("access_token", ""));
  }

  // Adds an administrator directly (the first one needs no token; later ones use `token`, or the
  // signed-in administrator's).
  qint64 addAdminDirect(const QString &username, const QString &password, const QString &email = {},
                        const QString &token = {})
  {
    standin::Json request{{"method", "admin.add"},
                          {"username", username.toStdString()},
                          {"password", password.toStdString()},
                          {"email", email.toStdString()}};
    if (!token.isEmpty())
      request["access_token"] = token.toStdString();
    const auto answer = call(request);
    if (answer.value("code", -99) != 0)
      qWarning("admin.add refused: %s", answer.value("msg", "").c_str());
    return answer.value("admin", standin::Json::object()).value("id", 0);
  }

  // The client logged in as `username` without the login page: token stored, session key set,
  // the administrator current; `call` uses the token from now on.
  void signIn(const QString &username, const QString &password)
  {
    const auto answer = handle({{"method", "admin.login"},
                                {"username", username.toStdString()},
                                {"password", password.toStdString()},
                                {"version", "26.07.05"}});
    const auto data = openData(answer);
    QVERIFY2(data.is_object(), "admin.login refused");
    QVERIFY(tarvik::Session::instance()->start(data));
    m_token = QString::fromStdString(data.value("access_token", ""));
  }

  // The first administrator added and signed in.
  void signInAdmin(const QString &username = adminName, const QString &password = adminPassword)
  {
    addAdminDirect(username, password);
    signIn(username, password);
  }

  // ---- the backend's methods ----

  // Records the request maps of `method` as the backend receives them. The backend's workers
  // hand each one to the test's thread, which alone touches `log` (a test reads it while later
  // requests still arrive); what is still on its way when the backend stops is dropped.
  void record(const QString &method, QList<standin::Json> *log)
  {
    const standin::Handler original = *backend->registry().find(method);
    QObject *owner = backend.get();
    backend->registry().replace(method, [original, log, owner](standin::Call &call) {
      if (QThread::currentThread() == owner->thread())
        log->append(call.req);
      else
        QMetaObject::invokeMethod(
            owner, [log, request = call.req] { log->append(request); }, Qt::QueuedConnection);
      return original(call);
    });
  }

  // Answers `method` with `answer` from now on.
  void answerWith(const QString &method, const standin::Json &answer)
  {
    backend->registry().replace(method, [answer](standin::Call &) { return answer; });
  }

  // Runs `before` ahead of the registered handler of `method`; an answer it gives goes out
  // instead of the handler's.
  void wrap(const QString &method, std::function<std::optional<standin::Json>(standin::Call &)> before)
  {
    const standin::Handler original = *backend->registry().find(method);
    backend->registry().replace(method, [original, before](standin::Call &call) {
      if (auto answer = before(call))
        return *answer;
      return original(call);
    });
  }

  // Counts the calls of `method`, still answering them with the registered handler.
  void countCalls(const QString &method, int *count)
  {
    wrap(method, [count](standin::Call &) -> std::optional<standin::Json> {
      ++*count;
      return std::nullopt;
    });
  }

  // A port nobody listens on yet (for a backend that comes up late, or never).
  static quint16 freePort()
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
  }

private:
  QString m_key;
  QString m_token;
};

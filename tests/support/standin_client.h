#pragma once

#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "standin_backend/standin.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The stand-in backend in-process on a loopback port (access check on, as the real backend
// does), both sides sharing `key`, and the client pointed at it with a settings store in a
// temporary folder whose secrets stay in memory. Area fixtures derive from it.
struct StandinClient {
  explicit StandinClient(QString key) : m_key(std::move(key)) {}

  QTemporaryDir dir;
  std::unique_ptr<standin::Backend> backend;
  std::unique_ptr<tarvik::SettingsStore> store;
  quint16 port = 0;

  void startBackend(quint16 wanted = 0)
  {
    QVERIFY(dir.isValid());
    const QString keyFile = dir.filePath(QStringLiteral("backend.json"));
    QFile file(keyFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("shared_key"), m_key}}).toJson());
    file.close();
    backend = std::make_unique<standin::Backend>(standin::Options{wanted, QStringLiteral(":memory:"), keyFile});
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

  void stop()
  {
    tarvik::GlobalState::settingsStore = nullptr;
    backend.reset();
    store.reset();
    tarvik::setBuiltInKeyForTesting({});
  }

  standin::Json handle(const standin::Json &request) { return backend->handle(request); }

  // Records the request maps of `method` as the backend receives them.
  void record(const QString &method, QList<standin::Json> *log)
  {
    const standin::Handler original = *backend->registry().find(method);
    backend->registry().replace(method, [original, log](standin::Call &call) {
      log->append(call.req);
      return original(call);
    });
  }

  // Answers `method` with `answer` from now on.
  void answerWith(const QString &method, const standin::Json &answer)
  {
    backend->registry().replace(method, [answer](standin::Call &) { return answer; });
  }

private:
  QString m_key;
};

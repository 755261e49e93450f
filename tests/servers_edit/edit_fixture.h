#pragma once

#include "core/base/app_state.h"
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "standin_backend/standin.h"

#include <QCoro/QCoroTask>
#include <QFloat16> // complete before QCOMPARE looks at the Json conversions
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The stand-in backend in-process on a free loopback port with the client pointed at it, a
// settings store in a temporary folder (secrets in memory), and a session key on both sides.
struct EditFixture {
  std::unique_ptr<standin::Backend> backend;
  std::unique_ptr<tarvik::SettingsStore> settings;
  std::shared_ptr<tarvik::SecretStore> secrets;
  QTemporaryDir folder;
  quint16 port = 0;

  static inline const QString SessionKey = QStringLiteral("Qm7vT2xL9pA4sD8f");

  void start(const std::function<void(standin::Registry &)> &adjust = {})
  {
    backend = std::make_unique<standin::Backend>(standin::Options{0, QStringLiteral(":memory:"), {}});
    backend->registry().setGuard(standin::Registry::Guard(), QStringList());
    if (adjust)
      adjust(backend->registry());
    port = backend->start();
    QVERIFY(port != 0);
    tarvik::backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    backend->setSessionKey(SessionKey);
    tarvik::sessionKey = SessionKey;
    QCOMPARE(handle({{"method", "api.init"}, {"agent_id", 1000}})["code"], 0);

    secrets = tarvik::makeMemorySecretStore();
    settings = std::make_unique<tarvik::SettingsStore>(folder.filePath(QStringLiteral("settings.json")), secrets);
    QVERIFY(QCoro::waitFor(settings->load()));
    tarvik::GlobalState::settingsStore = settings.get();
  }

  void stop()
  {
    tarvik::GlobalState::settingsStore = nullptr;
    backend.reset();
    settings.reset();
  }

  standin::Json handle(const standin::Json &request) { return backend->handle(request); }

  // A server registered directly with the backend (no panel to install).
  qint64 addServer(const QString &name)
  {
    const standin::Json answer = handle({{"method", "host.add"}, {"name", name.toStdString()}, {"port", "22"},
                                         {"user", "root"}, {"password", "pw-1"}, {"ssh_id", 0},
                                         {"alias", ""}, {"panel_name", "installed"}, {"bt_username", ""},
                                         {"fail2ban_status", false}});
    return answer.value("host", standin::Json::object()).value("id", qint64(0));
  }

  // Counts the calls of `method`, still answering them with the registered handler.
  static void countCalls(standin::Registry &r, const QString &method, int *count)
  {
    const standin::Handler *original = r.find(method);
    QVERIFY(original);
    standin::Handler inner = *original;
    r.replace(method, [inner, count](standin::Call &call) {
      ++*count;
      return inner(call);
    });
  }
};

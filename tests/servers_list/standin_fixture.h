#pragma once

#include "core/base/app_state.h"
#include "standin_backend/standin.h"

#include <QTest>
#include <memory>

// The stand-in backend in-process on a free loopback port, with the client pointed at it. The
// access check is left out: these tests are about servers, not about logging in.
struct StandinFixture {
  std::unique_ptr<standin::Backend> backend;
  quint16 port = 0;

  static inline const QString SessionKey = QStringLiteral("k3Jd9sQ0pLm2Xa7Z");

  void start()
  {
    backend = std::make_unique<standin::Backend>(standin::Options{0, QStringLiteral(":memory:"), {}});
    backend->registry().setGuard(standin::Registry::Guard(), QStringList());
    port = backend->start();
    QVERIFY(port != 0);
    tarvik::backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    backend->setSessionKey(SessionKey);
    tarvik::sessionKey = SessionKey;
    QVERIFY(handle({{"method", "api.init"}, {"agent_id", 1000}})["code"] == 0);
  }

  standin::Json handle(const standin::Json &request) { return backend->handle(request); }

  // Registers a server directly with the backend; its record as the backend answers it.
  standin::Json addServer(const QString &name, const QString &alias = {}, const QString &panel = QStringLiteral("installed"))
  {
    const standin::Json answer = handle({{"method", "host.add"}, {"name", name.toStdString()}, {"port", "22"},
                                         {"user", "root"}, {"password", "secret-pw"}, {"ssh_id", 0},
                                         {"alias", alias.toStdString()}, {"panel_name", panel.toStdString()},
                                         {"bt_username", ""}, {"fail2ban_status", false}});
    if (answer.value("code", -99) != 0)
      qWarning("host.add failed: %s", answer.dump().c_str());
    return answer.value("host", standin::Json::object());
  }
};

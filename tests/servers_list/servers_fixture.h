#pragma once

#include "standin_backend/standin.h"
#include "support/page_support.h"

#include <QFloat16> // complete before QCOMPARE looks at the Json conversions
#include <QString>

// The stand-in with a signed-in administrator, plus servers registered directly (both server test
// areas use it).
struct ServersFixture : PageFixture {
  static inline const QString serverPassword = QStringLiteral("secret-pw");

  // A server registered directly with the backend; its record as the backend answers it (its
  // password encrypted with the session key). "installed": no panel to install.
  standin::Json addServer(const QString &name, const QString &alias = {},
                          const QString &panel = QStringLiteral("installed"))
  {
    const standin::Json answer = call({{"method", "host.add"},
                                       {"name", name.toStdString()},
                                       {"port", "22"},
                                       {"user", "root"},
                                       {"password", serverPassword.toStdString()},
                                       {"ssh_id", 0},
                                       {"alias", alias.toStdString()},
                                       {"panel_name", panel.toStdString()},
                                       {"bt_username", ""},
                                       {"fail2ban_status", false}});
    if (answer.value("code", -99) != 0)
      qWarning("host.add refused: %s", answer.value("msg", "").c_str());
    return answer.value("host", standin::Json::object());
  }

  qint64 addServerId(const QString &name, const QString &alias = {}, const QString &panel = QStringLiteral("installed"))
  {
    return addServer(name, alias, panel).value("id", qint64(0));
  }
};

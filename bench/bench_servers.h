#pragma once

// Servers straight into the stand-in's table, shared by the benches that need many of them.

#include "standin_backend/standin.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace bench {

// `count` more servers, each with a sealed password and a settings map, as "host.search" lists
// them, in one transaction.
inline void addServers(standin::Backend &backend, int count)
{
  QSqlDatabase db = backend.database();
  QSqlQuery q(db);
  q.exec(QStringLiteral("BEGIN"));
  QSqlQuery host(db);
  host.prepare(QStringLiteral(
      "INSERT INTO host (name, alias, port, user, password, panel_name, os, panel_url, config, add_time) "
      "VALUES (?, ?, 22, 'root', ?, 'bt', 'Debian GNU/Linux 12', ?, ?, 0)"));
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1);
    host.addBindValue(name);
    host.addBindValue(QStringLiteral("机房-%1").arg(i));
    host.addBindValue(backend.seal(QStringLiteral("server-password-%1").arg(i)));
    host.addBindValue(QStringLiteral("https://%1:8888/abcdefgh").arg(name));
    host.addBindValue(QStringLiteral(R"({"fail2Ban":{"status":false,"maxretry":5,"findtime":300,"bantime":600}})"));
    host.exec();
  }
  q.exec(QStringLiteral("COMMIT"));
}

} // namespace bench

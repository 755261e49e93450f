#pragma once

#include "standin_backend/standin.h"
#include "support/standin_client.h"

#include <QRegularExpression>
#include <QSqlQuery>

// The shared stand-in client fixture (administrators added and signed in directly), plus the
// mails the stand-in keeps in place of sending them.
struct AccountsFixture : StandinClient {
  static inline const QString sharedKey = QStringLiteral("Tq8wLm3ZpX6rV1cN9bK4dH7sJ2fG5yAe");

  AccountsFixture() : StandinClient(sharedKey) {}

  // The verification code of the last mail sent to `address`.
  QString lastMailedCode(const QString &address)
  {
    QSqlQuery query(backend->database());
    query.prepare(QStringLiteral("SELECT body FROM mail_outbox WHERE to_address = ? ORDER BY id DESC LIMIT 1"));
    query.addBindValue(address);
    if (!query.exec() || !query.next())
      return {};
    const QString body = query.value(0).toString();
    static const QRegularExpression digits(QStringLiteral("\\d{6}"));
    return digits.match(body).captured(0);
  }
};

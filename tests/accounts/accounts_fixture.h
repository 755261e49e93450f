#pragma once

#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/secret_store.h"
#include "core/base/settings_store.h"
#include "standin_backend/standin.h"
#include "support/standin_client.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The shared stand-in client fixture with the accounts guard on, plus direct ways to add and
// sign in administrators.
struct AccountsFixture : StandinClient {
  static inline const QString sharedKey = QStringLiteral("Tq8wLm3ZpX6rV1cN9bK4dH7sJ2fG5yAe");

  AccountsFixture() : StandinClient(sharedKey) {}

  // A port nobody listens on yet (for a backend that comes up late).
  static quint16 freePort()
  {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
  }

  // The decrypted `data` of an answer the backend encrypted with the shared key.
  static standin::Json openData(const standin::Json &answer)
  {
    const auto plain = standin::Backend::decryptFromClient(QString::fromStdString(answer.value("data", "")), sharedKey);
    return plain ? standin::Json::parse(plain->toStdString(), nullptr, false) : standin::Json();
  }

  // A token of `username`, logged in directly with the backend.
  QString loginDirect(const QString &username, const QString &password)
  {
    const auto answer = handle({{"method", "admin.login"}, {"username", username.toStdString()},
                                {"password", password.toStdString()}, {"version", "26.07.05"}});
    if (answer.value("code", -99) != 0)
      return {};
    return QString::fromStdString(openData(answer).value("access_token", ""));
  }

  // Adds an administrator directly (the first one needs no token; later ones use `token`).
  qint64 addAdminDirect(const QString &username, const QString &password, const QString &email = {},
                        const QString &token = {})
  {
    standin::Json request{{"method", "admin.add"}, {"username", username.toStdString()},
                          {"password", password.toStdString()}, {"email", email.toStdString()}};
    if (!token.isEmpty())
      request["access_token"] = token.toStdString();
    const auto answer = handle(request);
    if (answer.value("code", -99) != 0)
      qWarning("admin.add refused: %s", answer.value("msg", "").c_str());
    return answer.value("admin", standin::Json::object()).value("id", 0);
  }

  // The client logged in as `username` without the login page: token stored, session key set.
  void signIn(const QString &username, const QString &password)
  {
    const auto answer = handle({{"method", "admin.login"}, {"username", username.toStdString()},
                                {"password", password.toStdString()}, {"version", "26.07.05"}});
    const auto data = openData(answer);
    QVERIFY(tarvik::applySessionKey(QString::fromStdString(data.value("uni_key", ""))));
    store->writeText(QStringLiteral("access_token"), QString::fromStdString(data.value("access_token", "")));
    tarvik::GlobalState::currentAdmin = data.value("admin", standin::Json::object());
  }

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

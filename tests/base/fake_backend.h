/*
 * Runs an HTTP server on a loopback port the system picks and serves one route, /api_v1. Each
 * request body is split into parts by readForm and kept in arrival order, with the value of its
 * "method" part kept beside it. The test's script turns that method and the zero-based call number
 * into the reply. Tests build the backend with a script, point the client at url(), and afterwards
 * read methods() and requests().
 */
#pragma once

// A scripted HTTP peer on a free loopback port: records every request's parts and answers each
// with whatever the test's function returns.

#include "form_reader.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

#include <functional>

struct FakeAnswer {
  QByteArray body;
  QByteArray contentType = "application/json";
  QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok;
};

class FakeBackend {
public:
  using Script = std::function<FakeAnswer(const QString &method, int callIndex)>;

  explicit FakeBackend(Script script) : m_script(std::move(script))
  {
    m_server.route("/api_v1", [this](const QHttpServerRequest &request) {
      const QList<ReadPart> parts = readForm(request.value("Content-Type"), request.body());
      m_requests.append(parts);
      QString method;
      // If several parts are named "method", the last one wins. With none, an empty method is
      // still recorded, so methods() and requests() stay the same length.
      for (const ReadPart &p : parts)
        if (p.name == QLatin1String("method"))
          method = QString::fromUtf8(p.data);
      m_methods.append(method);
      // The index is taken after the append, so the first request gets 0 and the second gets 1.
      const FakeAnswer answer = m_script(method, int(m_methods.size()) - 1);
      return QHttpServerResponse(answer.contentType, answer.body, answer.status);
    });
    // Port 0 asks the system for a free port, and the port actually bound is kept for url().
    m_port = m_server.listen(QHostAddress::LocalHost, 0);
  }

  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
  quint16 port() const { return m_port; }
  const QStringList &methods() const { return m_methods; }
  const QList<QList<ReadPart>> &requests() const { return m_requests; }

private:
  QHttpServer m_server;
  Script m_script;
  quint16 m_port = 0;
  QStringList m_methods;
  QList<QList<ReadPart>> m_requests;
};

// A loopback port on which nobody listens.
inline quint16 closedPort()
{
  // Binds to port 0 to learn a free number, then closes so nothing answers there.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

#pragma once

// A scripted HTTP peer on a free loopback port: records every request's parts and answers each
// with whatever the test's function returns.

#include "support/form_reader.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>

struct FakeAnswer {
  QByteArray body;
  QByteArray contentType = "application/json";
  QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok;
};

class FakeBackend {
public:
  using Script = std::function<FakeAnswer(const QString &method, int callIndex)>;

  explicit FakeBackend(Script script, quint16 port = 0) : m_script(std::move(script))
  {
    m_server.route("/api_v1", [this](const QHttpServerRequest &request) {
      const QList<ReadPart> parts = readForm(request.value("Content-Type"), request.body());
      m_requests.append(parts);
      QString method;
      for (const ReadPart &p : parts)
        if (p.name == QLatin1String("method"))
          method = QString::fromUtf8(p.data);
      m_methods.append(method);
      const FakeAnswer answer = m_script(method, int(m_methods.size()) - 1);
      return QHttpServerResponse(answer.contentType, answer.body, answer.status);
    });
    m_port = m_server.listen(QHostAddress::LocalHost, port);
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
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

// A peer that speaks just enough HTTP/1.1 (kept-alive connections, Content-Length bodies) to answer
// some methods and hold the others for as long as the test wants: a backend that never answers.
class HoldingBackend {
public:
  // The body to answer `method` with (as JSON), or nothing to hold the request unanswered.
  using Script = std::function<std::optional<QByteArray>(const QString &method)>;

  explicit HoldingBackend(Script script) : m_script(std::move(script))
  {
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection())
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
    });
    m_server.listen(QHostAddress::LocalHost, 0);
  }

  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
  const QStringList &methods() const { return m_methods; }
  int held() const { return m_held; }

private:
  void serve(QTcpSocket *socket)
  {
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
      const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
      if (headerEnd < 0)
        return;
      const QByteArray head = buffer.left(headerEnd);
      QByteArray contentType;
      qsizetype length = 0;
      for (const QByteArray &line : head.split('\n')) {
        const QByteArray lower = line.trimmed().toLower();
        if (lower.startsWith("content-length:"))
          length = lower.mid(15).trimmed().toLongLong();
        if (lower.startsWith("content-type:"))
          contentType = line.trimmed().mid(13).trimmed();
      }
      if (buffer.size() < headerEnd + 4 + length)
        return;
      const QByteArray body = buffer.mid(headerEnd + 4, length);
      buffer.remove(0, headerEnd + 4 + length);
      QString method;
      for (const ReadPart &part : readForm(contentType, body))
        if (part.name == QLatin1String("method"))
          method = QString::fromUtf8(part.data);
      m_methods.append(method);
      const std::optional<QByteArray> answer = m_script(method);
      if (!answer) {
        ++m_held; // this connection answers nothing more
        return;
      }
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(answer->size()) + "\r\n\r\n" + *answer);
    }
  }

  QTcpServer m_server;
  Script m_script;
  QStringList m_methods;
  QHash<QTcpSocket *, QByteArray> m_buffers;
  int m_held = 0;
};

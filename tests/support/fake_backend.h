#pragma once

// Scripted HTTP peers on a free loopback port, for tests of the request client and the kit: one
// that records every request's parts, one that answers, holds or never answers.

#include "core/base/json.h"
#include "support/form_reader.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <optional>
#include <utility>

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

// A peer that speaks just enough HTTP/1.1 (kept-alive connections, Content-Length bodies) to
// answer some requests and hold others for as long as the test wants: a backend that answers at
// once, holds every answer until released, or never answers. It records the `method` of every
// request as it comes.
class LoopbackBackend : public QObject {
public:
  enum class Mode {
    Answer, // each request at once, with the answer set for its method (code 0 by default)
    Hold,   // every answer waits for releaseAll()
    Never,  // nothing is ever answered
  };
  // The body to answer `method` with, or nothing to leave its connection unanswered for good
  // (the script replaces the mode and the answers set).
  using Script = std::function<std::optional<QByteArray>(const QString &method)>;

  explicit LoopbackBackend(Script script = {}) : m_script(std::move(script))
  {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection())
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    });
    m_server.listen(QHostAddress::LocalHost, 0);
  }

  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
  void setMode(Mode mode) { m_mode = mode; }
  void answer(const QString &method, const tarvik::Json &answer) { m_answers[method] = answer; }
  // Sends every held answer.
  void releaseAll()
  {
    const auto held = std::exchange(m_held, {});
    for (const Held &h : held)
      if (h.socket)
        reply(h.socket, body(h.method));
  }
  // Requests waiting for an answer (held, or left unanswered by the script).
  int heldCount() const { return int(m_held.size()) + m_silent; }

  QStringList methods; // as the requests came in

private:
  struct Held {
    QPointer<QTcpSocket> socket;
    QString method;
  };

  void read(QTcpSocket *socket)
  {
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
      const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
      if (headerEnd < 0)
        return;
      QByteArray contentType;
      qsizetype length = 0;
      for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
        const QByteArray lower = line.trimmed().toLower();
        if (lower.startsWith("content-length:"))
          length = lower.mid(15).trimmed().toLongLong();
        if (lower.startsWith("content-type:"))
          contentType = line.trimmed().mid(13).trimmed();
      }
      if (buffer.size() < headerEnd + 4 + length)
        return;
      const QByteArray request = buffer.mid(headerEnd + 4, length);
      buffer.remove(0, headerEnd + 4 + length);
      QString method;
      for (const ReadPart &part : readForm(contentType, request))
        if (part.name == QLatin1String("method"))
          method = QString::fromUtf8(part.data);
      methods.append(method);
      if (m_script) {
        const std::optional<QByteArray> answer = m_script(method);
        if (!answer) {
          ++m_silent; // this connection answers nothing more
          return;
        }
        reply(socket, *answer);
      } else if (m_mode == Mode::Answer) {
        reply(socket, body(method));
      } else if (m_mode == Mode::Hold) {
        m_held.append({socket, method});
      }
    }
  }

  QByteArray body(const QString &method) const
  {
    return QByteArray::fromStdString(m_answers.value(method, tarvik::Json{{"code", 0}, {"msg", "ok"}}).dump());
  }

  static void reply(QTcpSocket *socket, const QByteArray &body)
  {
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
  }

  QTcpServer m_server;
  Script m_script;
  Mode m_mode = Mode::Answer;
  QHash<QString, tarvik::Json> m_answers;
  QHash<QTcpSocket *, QByteArray> m_buffers;
  QList<Held> m_held;
  int m_silent = 0;
};

/*
 * Serves tests an HTTP backend on a loopback port that reads multipart form requests, pulls out
 * each one's `method` field, and logs it in `methods`. What happens next depends on the mode: it
 * replies with the JSON set through answer() (code 0 and "ok" if none was set), it parks the
 * request until releaseAll(), or it never replies. Requests split across reads or sent together on
 * one connection are split apart by Content-Length.
 */
#pragma once

#include "core/base/json.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A backend on loopback for the kit's tests. It records the `method` of every request and answers
// each at once with the answer set for its method (code 0 by default), or holds every answer until
// the test releases them, or never answers at all.
class LoopbackBackend : public QObject {
public:
  enum class Mode { Answer, Hold, Never };

  // Listening on port 0 lets the system pick a free port, which url() then reports.
  LoopbackBackend()
  {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection())
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    });
  }

  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
  void setMode(Mode mode) { m_mode = mode; }
  void answer(const QString &method, const tarvik::Json &answer) { m_answers[method] = answer; }
  // Sends every held answer.
  void releaseAll()
  {
    // std::exchange empties the held list before any reply goes out, so the loop walks a copy of
    // its own, and a later releaseAll() sends nothing twice.
    const auto held = std::exchange(m_held, {});
    for (const Held &h : held) {
      // The QPointer is null once a socket has been destroyed, so replies for closed connections
      // are dropped.
      if (h.socket)
        reply(h.socket, h.method);
    }
  }
  int heldCount() const { return int(m_held.size()); }

  QStringList methods; // as the requests came in

private:
  struct Held {
    QPointer<QTcpSocket> socket;
    QString method;
  };

  void read(QTcpSocket *socket)
  {
    // One buffer per socket, because a read can hold half a request or several of them.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
      const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
      if (headerEnd < 0)
        return;
      static const QRegularExpression lengthLine(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
      const QRegularExpressionMatch length = lengthLine.match(QString::fromLatin1(buffer.left(headerEnd)));
      // Request size is header plus blank line plus body. For example, a header ending at offset
      // 100 with Content-Length 50 makes 154 bytes.
      const qsizetype total = headerEnd + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0);
      if (buffer.size() < total)
        return;
      const QByteArray request = buffer.left(total);
      buffer.remove(0, total);
      // The method is taken from the form part named "method". If there is none, an empty name is
      // recorded.
      static const QRegularExpression methodPart(QStringLiteral("name=\"method\"\\r\\n\\r\\n([^\\r\\n]*)"));
      const QString method = methodPart.match(QString::fromUtf8(request)).captured(1);
      methods << method;
      // In Never mode the request is only recorded.
      if (m_mode == Mode::Answer)
        reply(socket, method);
      else if (m_mode == Mode::Hold)
        m_held.append({socket, method});
    }
  }

  void reply(QTcpSocket *socket, const QString &method)
  {
    const tarvik::Json answer = m_answers.value(method, tarvik::Json{{"code", 0}, {"msg", "ok"}});
    const QByteArray body = QByteArray::fromStdString(answer.dump());
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
  }

  QTcpServer m_server;
  Mode m_mode = Mode::Answer;
  QHash<QString, tarvik::Json> m_answers;
  QHash<QTcpSocket *, QByteArray> m_buffers;
  QList<Held> m_held;
};

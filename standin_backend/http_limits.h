#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

namespace standin {

// The listening socket of the HTTP server. Each connection it accepts gets a `RequestLimits`
// watcher that sees every byte before the HTTP server does, so that a request past the limits is
// answered (413, 431, 411 or 400, with a Chinese `msg`) before its body is buffered, and the HTTP
// server never sees it.
class LimitedTcpServer : public QTcpServer {
  Q_OBJECT
public:
  using QTcpServer::QTcpServer;

protected:
  void incomingConnection(qintptr descriptor) override;
};

// Follows the HTTP framing of one connection (header section, then Content-Length bytes of body,
// request after request) from the bytes as they arrive, without consuming them.
class RequestLimits : public QObject {
  Q_OBJECT
public:
  explicit RequestLimits(QTcpSocket *socket);

private:
  void onReadyRead();
  // Consumes `fresh` into the framing; false when the request it belongs to is refused.
  bool follow(const QByteArray &fresh);
  // What a complete header section says about the body that follows; refuses malformed ones.
  struct Framing {
    qint64 bodyLength = 0;
    bool upgrade = false;
    bool refused = false;
  };
  Framing checkHeaders(const QByteArray &headers);
  // Answers the request with `status` and a JSON failure, then drains what the client still sends
  // of its body (so that it reads the answer) and closes.
  void refuse(int status, const QByteArray &reason, int code, const QString &msg);
  void drain();

  QTcpSocket *m_socket;
  QByteArray m_head;     // the header section read so far
  qint64 m_bodyLeft = 0; // bytes of the current body still to come
  bool m_inBody = false;
  bool m_refused = false;
  bool m_closeWhenDrained = false;
  QTimer m_giveUp;
  QTimer m_headerDeadline;
};

} // namespace standin

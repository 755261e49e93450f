#include "standin_backend/http_limits.h"

#include "standin_backend/standin.h"

#include <QTcpSocket>
#include <algorithm>

namespace standin {

namespace {

// How long a refused connection may go on sending the body it announced before it is cut.
constexpr int drainMs = 5000;
// How long a refused connection that announced no body stays open to read what it still sends.
constexpr int lingerMs = 1000;

// The position just past the blank line that ends a header section in `head` (CRLF or LF line
// ends), or -1. `from` skips what an earlier search already looked at.
qsizetype headerEnd(const QByteArray &head, qsizetype from)
{
  for (qsizetype i = std::max<qsizetype>(0, from); i < head.size(); ++i) {
    if (head[i] != '\n')
      continue;
    if (i + 1 < head.size() && head[i + 1] == '\n')
      return i + 2;
    if (i + 2 < head.size() && head[i + 1] == '\r' && head[i + 2] == '\n')
      return i + 3;
  }
  return -1;
}

QString tooLarge()
{
  return QStringLiteral("请求内容过大（最大%1MB）").arg(maxBodyBytes / (1024 * 1024));
}

} // namespace

void LimitedTcpServer::incomingConnection(qintptr descriptor)
{
  auto *socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  // An answer goes out as a status line, headers and a body, each its own write: with Nagle on,
  // the body waits for the acknowledgement the client delays (40 ms on loopback).
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // Connected before the HTTP server connects its own reader, so it runs first.
  new RequestLimits(socket);
  addPendingConnection(socket);
}

RequestLimits::RequestLimits(QTcpSocket *socket) : QObject(socket), m_socket(socket)
{
  connect(socket, &QIODevice::readyRead, this, &RequestLimits::onReadyRead);
  m_giveUp.setSingleShot(true);
  connect(&m_giveUp, &QTimer::timeout, this, [this] {
    if (m_closeWhenDrained)
      m_socket->abort(); // still sending a body far past the limit
    else
      m_socket->disconnectFromHost();
  });
  m_headerDeadline.setSingleShot(true);
  connect(&m_headerDeadline, &QTimer::timeout, this, [this] {
    if (!m_refused)
      m_socket->abort();
  });
}

void RequestLimits::onReadyRead()
{
  // The HTTP server may have closed the connection while bytes were still arriving; a closed
  // device has nothing to peek at or drain.
  if (!m_socket->isOpen())
    return;
  if (m_refused) {
    drain();
    return;
  }
  // The HTTP server reads everything available each time it is called, so what is left to peek
  // at is exactly what arrived since.
  follow(m_socket->peek(m_socket->bytesAvailable()));
}

bool RequestLimits::follow(const QByteArray &fresh)
{
  qsizetype pos = 0;
  while (pos < fresh.size()) {
    if (m_inBody) {
      const qint64 take = std::min<qint64>(m_bodyLeft, fresh.size() - pos);
      m_bodyLeft -= take;
      pos += take;
      m_inBody = m_bodyLeft > 0;
      continue;
    }
    // Blank lines between requests are allowed and skipped.
    while (m_head.isEmpty() && pos < fresh.size() && (fresh[pos] == '\r' || fresh[pos] == '\n'))
      ++pos;
    if (pos == fresh.size())
      break;
    const qsizetype before = m_head.size();
    const QByteArray piece = fresh.mid(pos, maxHeaderBytes + 1 - before);
    if (before == 0)
      m_headerDeadline.start(headerDeadlineMs);
    m_head += piece;
    const qsizetype end = headerEnd(m_head, before - 2);
    if (end < 0) {
      if (m_head.size() > maxHeaderBytes) {
        refuse(431, "Request Header Fields Too Large", BadRequestCode, QStringLiteral("请求头过大"));
        return false;
      }
      pos += piece.size();
      continue;
    }
    pos += end - before;
    m_headerDeadline.stop();
    const QByteArray headers = m_head.left(end);
    m_head.clear();
    const Framing framing = checkHeaders(headers);
    if (framing.refused)
      return false;
    if (framing.bodyLength > maxBodyBytes) {
      // Everything after this point, and what came before it in this chunk, is drained unread.
      m_bodyLeft = framing.bodyLength + pos;
      refuse(413, "Payload Too Large", TooLargeCode, tooLarge());
      return false;
    }
    if (framing.upgrade) {
      // From here on the connection speaks the websocket protocol, which has limits of its own.
      disconnect(m_socket, &QIODevice::readyRead, this, nullptr);
      return true;
    }
    m_bodyLeft = framing.bodyLength;
    m_inBody = m_bodyLeft > 0;
  }
  return true;
}

RequestLimits::Framing RequestLimits::checkHeaders(const QByteArray &headers)
{
  Framing framing;
  bool haveLength = false;
  bool upgradeHeader = false;
  bool connectionUpgrade = false;
  const QList<QByteArray> lines = headers.split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
      continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
      const bool digits =
          !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
      // Eighteen digits hold any length this side of the limit without overflow.
      const qint64 declared = !digits ? -1 : value.size() > 18 ? maxBodyBytes + 1 : value.toLongLong();
      if (declared < 0 || (haveLength && declared != framing.bodyLength)) {
        refuse(400, "Bad Request", BadRequestCode, QStringLiteral("请求长度格式错误"));
        framing.refused = true;
        return framing;
      }
      framing.bodyLength = declared;
      haveLength = true;
    } else if (name == "transfer-encoding" && value.toLower() != "identity") {
      refuse(411, "Length Required", BadRequestCode, QStringLiteral("请求必须声明内容长度"));
      framing.refused = true;
      return framing;
    } else if (name == "upgrade") {
      upgradeHeader = true;
    } else if (name == "connection") {
      connectionUpgrade = value.toLower().contains("upgrade");
    }
  }
  // Only both together make the HTTP server hand the connection over (or close it).
  framing.upgrade = upgradeHeader && connectionUpgrade;
  return framing;
}

void RequestLimits::refuse(int status, const QByteArray &reason, int code, const QString &msg)
{
  m_refused = true;
  // The HTTP server (the listening socket's parent) must not go on reading this request.
  if (QObject *server = m_socket->parent() ? m_socket->parent()->parent() : nullptr)
    disconnect(m_socket, &QIODevice::readyRead, server, nullptr);
  const QByteArray body = answerText(fail(code, msg));
  m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                  "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
  // What the client still sends is read and dropped, so that it gets to read the answer: up to
  // the end of the body it announced, or for a moment when it announced none.
  m_closeWhenDrained = m_bodyLeft > 0;
  m_giveUp.start(m_closeWhenDrained ? drainMs : lingerMs);
  drain();
}

void RequestLimits::drain()
{
  if (!m_socket->isOpen())
    return;
  if (m_socket->isTransactionStarted())
    m_socket->commitTransaction();
  const qint64 dropped = m_socket->skip(m_socket->bytesAvailable());
  if (!m_closeWhenDrained)
    return;
  m_bodyLeft -= std::max<qint64>(0, dropped);
  if (m_bodyLeft <= 0) {
    m_closeWhenDrained = false;
    m_giveUp.stop();
    m_socket->disconnectFromHost();
  }
}

} // namespace standin

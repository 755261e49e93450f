#include "standin_backend/http_server.h"

#include "standin_backend/standin.h"

#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace standin {

namespace {

// How long a refused connection may go on sending the body it announced before it is cut.
constexpr int drainMs = 5000;
// How long a refused connection that announced no body stays open to read what it still sends.
constexpr int lingerMs = 1000;
// What the socket buffers ahead of the reader: past it, the client is left waiting (on the
// connection's flow control) instead of the stand-in holding what it sends.
constexpr qint64 socketBufferBytes = 256 * 1024;
// A body is read in pieces of at most this.
constexpr qint64 pieceBytes = 256 * 1024;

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

// ---- body budget ---------------------------------------------------------------------------------

struct BodyBudget::Account {
  QMutex mutex;
  qint64 total = 0;
  qint64 used = 0;
  BodyBudget *budget = nullptr; // cleared when the budget goes; read under the mutex
};

BodyBudget::BodyBudget(qint64 total, QObject *parent) : QObject(parent), m_account(std::make_shared<Account>())
{
  m_account->total = total;
  m_account->budget = this;
}

BodyBudget::~BodyBudget()
{
  QMutexLocker lock(&m_account->mutex);
  m_account->budget = nullptr;
}

// A share given back when it goes.
struct BodyBudget::Held {
  Held() = default;
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;
  std::shared_ptr<Account> account;
  qint64 bytes = 0;
  ~Held()
  {
    QMutexLocker lock(&account->mutex);
    account->used -= bytes;
    if (account->budget)
      QMetaObject::invokeMethod(account->budget, &BodyBudget::serveWaiters, Qt::QueuedConnection);
    const bool none = account->used == 0;
    lock.unlock();
#if defined(__GLIBC__)
    // What the last large body became was freed in pieces, some on worker threads whose arenas
    // keep freed blocks: give them back.
    if (none)
      malloc_trim(0);
#endif
  }
};

BodyBudget::Share BodyBudget::grant(qint64 bytes)
{
  auto held = std::make_shared<Held>();
  held->account = m_account;
  held->bytes = bytes;
  return held;
}

BodyBudget::Share BodyBudget::take(qint64 bytes)
{
  // Those whose client went while they waited wait no more; nothing would serve those behind
  // them until a share is given back.
  std::erase_if(m_waiters, [](const Waiter &waiter) { return !waiter.owner; });
  if (!m_waiters.empty())
    return nullptr;
  QMutexLocker lock(&m_account->mutex);
  if (m_account->used + bytes > m_account->total && m_account->used > 0)
    return nullptr;
  m_account->used += bytes;
  lock.unlock();
  return grant(bytes);
}

void BodyBudget::wait(QObject *owner, qint64 bytes, std::function<void(Share)> ready)
{
  m_waiters.push_back(Waiter{owner, bytes, std::move(ready)});
}

qint64 BodyBudget::inUse() const
{
  QMutexLocker lock(&m_account->mutex);
  return m_account->used;
}

void BodyBudget::serveWaiters()
{
  while (!m_waiters.empty()) {
    Waiter &first = m_waiters.front();
    if (!first.owner) {
      m_waiters.pop_front();
      continue;
    }
    {
      QMutexLocker lock(&m_account->mutex);
      if (m_account->used + first.bytes > m_account->total && m_account->used > 0)
        return;
      m_account->used += first.bytes;
    }
    Waiter served = std::move(first);
    m_waiters.pop_front();
    served.ready(grant(served.bytes));
  }
}

// ---- listening -----------------------------------------------------------------------------------

LimitedTcpServer::LimitedTcpServer(HttpService &service, BodyBudget &budget, QObject *parent)
    : QTcpServer(parent), m_service(service), m_budget(budget)
{
}

void LimitedTcpServer::incomingConnection(qintptr descriptor)
{
  auto *socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  // An answer goes out as its head and its body, each its own write: with Nagle on, the body
  // waits for the acknowledgement the client delays (40 ms on loopback).
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket->setReadBufferSize(socketBufferBytes);
  connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
  new HttpConnection(socket, m_service, m_budget);
}

// ---- one connection ------------------------------------------------------------------------------

HttpConnection::HttpConnection(QTcpSocket *socket, HttpService &service, BodyBudget &budget)
    : QObject(socket), m_socket(socket), m_service(service), m_budget(budget)
{
  connect(socket, &QIODevice::readyRead, this, &HttpConnection::onReadyRead);
  m_giveUp.setSingleShot(true);
  connect(&m_giveUp, &QTimer::timeout, this, [this] {
    if (m_closeWhenDrained)
      m_socket->abort(); // still sending a body far past the limit
    else
      m_socket->disconnectFromHost();
  });
  // Clients holding half a request, or a large body's share while sending nothing, are cut.
  m_headerDeadline.setSingleShot(true);
  connect(&m_headerDeadline, &QTimer::timeout, this, [this] { m_socket->abort(); });
  m_bodyDeadline.setSingleShot(true);
  connect(&m_bodyDeadline, &QTimer::timeout, this, [this] { m_socket->abort(); });
}

void HttpConnection::onReadyRead()
{
  while (m_socket->isOpen()) {
    switch (m_phase) {
    case Phase::Idle:
    case Phase::Head:
      if (!readHead())
        return;
      break;
    case Phase::Body:
      if (!readBody())
        return;
      break;
    case Phase::Refused:
      drain();
      return;
    case Phase::Waiting:
    case Phase::Answering:
    case Phase::HandedOver:
      return;
    }
  }
}

// True when the phase moved on.
bool HttpConnection::readHead()
{
  if (m_phase == Phase::Idle) {
    // Blank lines between requests are allowed and skipped.
    char c = 0;
    while (m_socket->peek(&c, 1) == 1 && (c == '\r' || c == '\n'))
      m_socket->read(&c, 1);
    if (m_socket->bytesAvailable() == 0)
      return false;
    m_phase = Phase::Head;
    m_searched = 0;
    m_headerDeadline.start(headerDeadlineMs);
  }
  const QByteArray head = m_socket->peek(std::min<qint64>(m_socket->bytesAvailable(), maxHeaderBytes + 1));
  const qsizetype end = headerEnd(head, m_searched - 2);
  if (end < 0) {
    if (head.size() > maxHeaderBytes) {
      refuse(431, "Request Header Fields Too Large", BadRequestCode, QStringLiteral("请求头过大"));
      return false;
    }
    m_searched = head.size();
    return false;
  }
  m_headerDeadline.stop();
  return takeHead(head.left(end));
}

bool HttpConnection::takeHead(const QByteArray &head)
{
  m_request = Request();
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> requestLine = lines.value(0).simplified().split(' ');
  if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
    refuse(400, "Bad Request", BadRequestCode, QStringLiteral("请求行格式错误"));
    return false;
  }
  m_request.method = requestLine[0];
  m_request.path = QUrl::fromEncoded(requestLine[1]).path();
  const bool http10 = requestLine[2] == "HTTP/1.0";
  bool haveLength = false;
  QByteArray upgrade;
  QByteArray connection;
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
      if (declared < 0 || (haveLength && declared != m_request.bodyLength)) {
        refuse(400, "Bad Request", BadRequestCode, QStringLiteral("请求长度格式错误"));
        return false;
      }
      m_request.bodyLength = declared;
      haveLength = true;
    } else if (name == "transfer-encoding" && value.toLower() != "identity") {
      refuse(411, "Length Required", BadRequestCode, QStringLiteral("请求必须声明内容长度"));
      return false;
    } else if (name == "upgrade") {
      upgrade = value.toLower();
    } else if (name == "connection") {
      connection = value.toLower();
    } else if (name == "content-type") {
      m_request.contentType = value;
    } else if (name == "expect") {
      m_request.expectContinue = value.toLower() == "100-continue";
    }
  }
  if (m_request.bodyLength > maxBodyBytes) {
    // Everything after the head is dropped unread, up to the end of the body it announced.
    m_bodyLeft = m_request.bodyLength + head.size();
    refuse(413, "Payload Too Large", TooLargeCode, tooLarge());
    return false;
  }
  m_request.keepAlive = http10 ? connection.contains("keep-alive") : !connection.contains("close");
  if (m_request.method == "GET" && m_request.path == statusStreamPath && upgrade == "websocket" &&
      connection.contains("upgrade")) {
    // From here on the connection speaks the websocket protocol, which has limits of its own.
    m_phase = Phase::HandedOver;
    m_headerDeadline.stop();
    m_socket->disconnect(); // its readers and its deletion are the websocket's now
    m_socket->setReadBufferSize(0);
    m_service.upgradeToStatusStream(m_socket);
    return false;
  }
  m_socket->skip(head.size());

  m_request.api = m_request.method == "POST" && m_request.path == u"/api_v1";
  m_use = BodyUse::Dropped;
  m_answer.clear();
  const bool large = m_request.bodyLength > largeBodyBytes;
  if (m_request.api) {
    if (large && !m_service.apiInitialised()) {
      // Whatever it is, it would be refused for want of "api.init": it is not read into memory.
      m_answer = answerText(fail(NotInitialisedCode, QStringLiteral("接口未初始化，请重新连接")));
    } else if (m_request.contentType.toLower().startsWith("application/x-www-form-urlencoded")) {
      m_use = BodyUse::UrlEncoded;
    } else {
      m_use = BodyUse::Form;
      m_reader.emplace(m_request.contentType, m_request.bodyLength);
      if (!m_reader->error().isEmpty()) {
        m_answer = answerText(fail(BadRequestCode, QStringLiteral("请求格式错误: %1").arg(m_reader->error())));
        m_use = BodyUse::Dropped;
        m_reader.reset();
      }
    }
  }
  if (m_use != BodyUse::Dropped && large) {
    // A url-encoded body is held whole and then as its decoded parts.
    const qint64 cost = m_use == BodyUse::UrlEncoded ? 2 * m_request.bodyLength : m_request.bodyLength;
    m_share = m_budget.take(cost);
    if (!m_share) {
      m_phase = Phase::Waiting;
      m_budget.wait(this, cost, [this](BodyBudget::Share share) {
        m_share = std::move(share);
        startBody();
        onReadyRead();
      });
      return false;
    }
  }
  startBody();
  return true;
}

void HttpConnection::startBody()
{
  m_phase = Phase::Body;
  m_bodyLeft = m_request.bodyLength;
  if (m_use == BodyUse::UrlEncoded)
    m_urlEncoded.reserve(m_request.bodyLength);
  if (m_bodyLeft > 0) {
    // Only now: a client that waits for this sends its body when it is read at once.
    if (m_request.expectContinue)
      m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_bodyDeadline.start(bodyStallMs);
  }
}

// True when the body has ended.
bool HttpConnection::readBody()
{
  while (m_bodyLeft > 0) {
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
      return false;
    const QByteArray piece = m_socket->read(std::min({available, m_bodyLeft, pieceBytes}));
    if (piece.isEmpty())
      return false;
    m_bodyLeft -= piece.size();
    m_bodyDeadline.start(bodyStallMs);
    if (m_use == BodyUse::Form && !m_reader->feed(piece))
      dropBody(m_reader->tooLarge() ? TooLargeCode : BadRequestCode,
               m_reader->tooLarge() ? m_reader->error() : QStringLiteral("请求格式错误: %1").arg(m_reader->error()));
    else if (m_use == BodyUse::UrlEncoded)
      m_urlEncoded += piece;
  }
  m_bodyDeadline.stop();
  endRequest();
  return true;
}

// The rest of the body is read and dropped; `msg` answers the request once it has ended.
void HttpConnection::dropBody(int code, const QString &msg)
{
  m_use = BodyUse::Dropped;
  m_reader.reset();
  m_urlEncoded = QByteArray();
  m_share.reset();
  m_answer = answerText(fail(code, msg));
}

void HttpConnection::endRequest()
{
  m_phase = Phase::Answering;
  if (!m_request.api) {
    std::optional<std::pair<QByteArray, QByteArray>> file;
    if (m_request.method == "GET" && m_request.path != statusStreamPath)
      file = m_service.servedFile(m_request.path);
    if (file)
      // Served as the type it was checked to be, never sniffed as another (a picture that is
      // also a page must not run as one).
      write(200, "OK", {{"Content-Type", file->second}, {"X-Content-Type-Options", "nosniff"}}, file->first);
    else if (m_request.path == statusStreamPath)
      write(400, "Bad Request", {{"Content-Type", "application/x-empty"}}, {});
    else
      write(404, "Not Found", {{"Content-Type", "application/x-empty"}}, {});
    next();
    return;
  }
  if (m_use == BodyUse::Form && !m_reader->finish())
    dropBody(BadRequestCode, QStringLiteral("请求格式错误: %1").arg(m_reader->error()));
  if (m_use == BodyUse::Dropped) {
    answer(m_answer);
    return;
  }
  ApiRequest request;
  request.contentType = m_request.contentType;
  request.bodyBytes = m_request.bodyLength;
  request.urlEncoded = m_use == BodyUse::UrlEncoded;
  if (request.urlEncoded)
    request.urlEncodedBody = std::exchange(m_urlEncoded, QByteArray());
  else
    request.parts = m_reader->takeParts();
  m_reader.reset();
  request.bodyShare = std::move(m_share);
  m_service.runApi(std::move(request), this);
}

void HttpConnection::answer(const QByteArray &json)
{
  if (m_phase != Phase::Answering)
    return;
  write(200, "OK", {{"Content-Type", "application/json"}}, json);
  m_socket->flush(); // at once: the server may be going down right after
  next();
}

void HttpConnection::write(int status, const QByteArray &reason, const QList<QPair<QByteArray, QByteArray>> &headers,
                           const QByteArray &body)
{
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  for (const auto &[name, value] : headers)
    head += name + ": " + value + "\r\n";
  head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  if (!m_request.keepAlive)
    head += "Connection: close\r\n";
  m_socket->write(head + "\r\n");
  if (!body.isEmpty())
    m_socket->write(body); // shared with the socket's buffer, not copied
}

// After an answer: the next request of the connection, if it stays open.
void HttpConnection::next()
{
  m_share.reset();
  m_answer.clear();
  if (!m_request.keepAlive) {
    m_phase = Phase::Refused;
    m_socket->disconnectFromHost();
    return;
  }
  m_phase = Phase::Idle;
  if (m_socket->bytesAvailable() > 0)
    QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

void HttpConnection::refuse(int status, const QByteArray &reason, int code, const QString &msg)
{
  m_phase = Phase::Refused;
  m_headerDeadline.stop();
  m_bodyDeadline.stop();
  m_request.keepAlive = false;
  write(status, reason, {{"Content-Type", "application/json"}}, answerText(fail(code, msg)));
  // What the client still sends is read and dropped, so that it gets to read the answer: up to
  // the end of the body it announced, or for a moment when it announced none.
  m_closeWhenDrained = m_bodyLeft > 0;
  m_giveUp.start(m_closeWhenDrained ? drainMs : lingerMs);
  drain();
}

void HttpConnection::drain()
{
  if (!m_socket->isOpen())
    return;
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

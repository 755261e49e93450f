#include "standin_backend/http_server.h"

#include "standin_backend/standin.h"

#include <QTcpSocket>
#include <QUrl>
#include <algorithm>
#include <climits>

#include <llhttp.h>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace standin {

namespace {

// How long a refused connection may go on sending the body it announced before it is cut.
constexpr int drainMs = 5000;
// How long a refused connection that announced no body stays open to read what it still sends.
constexpr int lingerMs = 1000;
// What the socket buffers ahead of the reader: past it, the client is left waiting (on the
// connection's flow control) instead of the stand-in holding what it sends. It holds a whole head,
// which stays in the socket until it has been read (an upgrade hands it over unread).
constexpr qint64 socketBufferBytes = 80 * 1024;
// A body is read in pieces of at most this.
constexpr qint64 pieceBytes = 64 * 1024;
// How soon accepting is tried again after it failed for want of descriptors.
constexpr int acceptRetryMs = 100;
// Qt's own bound on connections accepted in one go (its pending connections; none is kept here).
constexpr int acceptBurst = 30;

QString tooLarge()
{
  return QStringLiteral("请求内容过大（最大%1MB）").arg(maxBodyBytes / (1024 * 1024));
}

QString malformedHead()
{
  return QStringLiteral("请求格式错误");
}

// The open connections allowed by the process's descriptor limit: a quarter of it (at least 64)
// stays for the process's own files, the database's among them and, in the application's process,
// its windows and its own ends of these very connections.
int connectionCapForDescriptors()
{
#if defined(Q_OS_UNIX)
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    const qint64 soft = limit.rlim_cur == RLIM_INFINITY ? qint64(1) << 20 : qint64(limit.rlim_cur);
    return int(std::clamp<qint64>(soft - std::max<qint64>(64, soft / 4), 16, 4096));
  }
#endif
  return 512;
}

// "127.0.0.1:<port>", "localhost:<port>" or "[::1]:<port>" (the port may go when it is 80): the
// names by which the application, and only a page served from here, reaches the stand-in.
bool isOwnAuthority(const QByteArray &authority, quint16 port)
{
  const QByteArray lower = authority.toLower();
  const QByteArray suffix = ':' + QByteArray::number(port);
  for (const char *name : {"127.0.0.1", "localhost", "[::1]"}) {
    if (lower == name + suffix || (port == 80 && lower == name))
      return true;
  }
  return false;
}

bool listsToken(const QByteArray &list, const char *token)
{
  for (const QByteArray &item : list.split(','))
    if (item.trimmed().toLower() == token)
      return true;
  return false;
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

void BodyBudget::cancel(QObject *owner)
{
  const auto before = m_waiters.size();
  std::erase_if(m_waiters, [owner](const Waiter &waiter) { return !waiter.owner || waiter.owner == owner; });
  // The one at the head may have kept smaller ones behind it waiting.
  if (m_waiters.size() != before)
    QMetaObject::invokeMethod(this, &BodyBudget::serveWaiters, Qt::QueuedConnection);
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
  if (inUse() == 0)
    Q_EMIT emptied();
}

// ---- listening -----------------------------------------------------------------------------------

HttpListener::HttpListener(HttpService &service, BodyBudget &budget, BodyBudget &smallBudget, const HttpBounds &bounds,
                           QObject *parent)
    : QTcpServer(parent), m_service(service), m_budget(budget), m_smallBudget(smallBudget), m_bounds(bounds),
      m_cap(bounds.connectionCap > 0 ? bounds.connectionCap : connectionCapForDescriptors())
{
  connect(this, &QTcpServer::acceptError, this, &HttpListener::onAcceptError);
  m_retryAccept.setSingleShot(true);
  m_retryAccept.setInterval(acceptRetryMs);
  connect(&m_retryAccept, &QTimer::timeout, this, &HttpListener::updateAccepting);
}

void HttpListener::incomingConnection(qintptr descriptor)
{
  // Accepting goes on at the cap while a connection is idle: it gives way now.
  if (openConnections() >= m_cap)
    closeLongestIdle();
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
  // Counted until its descriptor is closed, through the status stream's websocket too (which
  // leaves the socket to its parent).
  connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { release(socket); });
  connect(socket, &QObject::destroyed, this, [this, socket] { release(socket); });
  auto *connection = new HttpConnection(socket, serverPort(), m_service, m_budget, m_smallBudget, m_bounds);
  connect(connection, &HttpConnection::idleChanged, this, &HttpListener::updateAccepting);
  m_open.insert(socket, connection);
  updateAccepting();
}

void HttpListener::release(QObject *socket)
{
  if (m_open.remove(socket))
    updateAccepting();
}

bool HttpListener::someIdle() const
{
  return std::any_of(m_open.cbegin(), m_open.cend(),
                     [](const auto &connection) { return connection && connection->idle(); });
}

bool HttpListener::closeLongestIdle()
{
  QObject *longest = nullptr;
  qint64 longestNs = -1;
  for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
    if (it.value() && it.value()->idle() && it.value()->idleNs() > longestNs) {
      longest = it.key();
      longestNs = it.value()->idleNs();
    }
  }
  if (!longest)
    return false;
  m_open.value(longest)->closeIdle();
  release(longest);
  return true;
}

void HttpListener::updateAccepting()
{
  if (!isListening())
    return;
  const bool room = openConnections() < m_cap || someIdle();
  if (room && m_paused && !m_retryAccept.isActive()) {
    m_paused = false;
    setMaxPendingConnections(acceptBurst);
    resumeAccepting();
  } else if (!room && !m_paused) {
    // No pending connection is kept, so this stops the accepting loop of the moment too, which
    // pausing alone would let run on to the end of the kernel's queue.
    m_paused = true;
    setMaxPendingConnections(0);
    pauseAccepting();
  }
}

void HttpListener::onAcceptError(QAbstractSocket::SocketError error)
{
  if (error == QAbstractSocket::TemporaryError)
    return;
  // Out of descriptors below the cap (the process holds more files than its share assumed): an
  // idle connection gives way and accepting waits a moment, instead of failing again at once.
  m_paused = true;
  setMaxPendingConnections(0);
  pauseAccepting();
  closeLongestIdle();
  m_retryAccept.start();
}

// ---- one connection ------------------------------------------------------------------------------

struct HttpConnection::Parser {
  llhttp_t state{};
  // Where the bytes given to the parser begin: a header value is looked at just before its start.
  const char *bufferStart = nullptr;

  static HttpConnection &of(llhttp_t *state) { return *static_cast<HttpConnection *>(state->data); }
  static const llhttp_settings_t &settings()
  {
    static const llhttp_settings_t settings = [] {
      llhttp_settings_t s;
      llhttp_settings_init(&s);
      s.on_message_begin = [](llhttp_t *p) { return of(p).onMessageBegin(); };
      s.on_url = [](llhttp_t *p, const char *at, size_t length) { return of(p).onUrl(at, length); };
      s.on_header_field = [](llhttp_t *p, const char *at, size_t length) { return of(p).onHeaderField(at, length); };
      s.on_header_value = [](llhttp_t *p, const char *at, size_t length) { return of(p).onHeaderValue(at, length); };
      s.on_header_value_complete = [](llhttp_t *p) { return of(p).onHeaderValueComplete(); };
      s.on_headers_complete = [](llhttp_t *p) { return of(p).onHeadersComplete(); };
      s.on_body = [](llhttp_t *p, const char *at, size_t length) { return of(p).onBody(at, length); };
      s.on_message_complete = [](llhttp_t *p) { return of(p).onMessageComplete(); };
      return s;
    }();
    return settings;
  }
};

HttpConnection::HttpConnection(QTcpSocket *socket, quint16 port, HttpService &service, BodyBudget &budget,
                               BodyBudget &smallBudget, const HttpBounds &bounds)
    : QObject(socket), m_socket(socket), m_port(port), m_service(service), m_budget(budget), m_smallBudget(smallBudget),
      m_bounds(bounds), m_parser(std::make_unique<Parser>())
{
  // Strict: none of llhttp's lenient flags is set.
  llhttp_init(&m_parser->state, HTTP_REQUEST, &Parser::settings());
  m_parser->state.data = this;
  connect(socket, &QIODevice::readyRead, this, &HttpConnection::onReadyRead);
  connect(socket, &QIODevice::bytesWritten, this, &HttpConnection::onBytesWritten);
  connect(socket, &QAbstractSocket::disconnected, this, &HttpConnection::onDisconnected);
  for (QTimer *timer :
       {&m_idleDeadline, &m_headerDeadline, &m_bodyDeadline, &m_waitDeadline, &m_writeDeadline, &m_giveUp})
    timer->setSingleShot(true);
  connect(&m_giveUp, &QTimer::timeout, this, [this] {
    if (m_closeWhenDrained)
      m_socket->abort(); // still sending a body far past the limit
    else
      m_socket->disconnectFromHost();
  });
  // A connection that begins no request is closed; clients holding half a request, a body that
  // trickles, or answers they never take are cut.
  connect(&m_idleDeadline, &QTimer::timeout, this, [this] { m_socket->disconnectFromHost(); });
  for (QTimer *timer : {&m_headerDeadline, &m_bodyDeadline, &m_writeDeadline})
    connect(timer, &QTimer::timeout, this, [this] { m_socket->abort(); });
  connect(&m_waitDeadline, &QTimer::timeout, this, [this] {
    m_budget.cancel(this);
    m_smallBudget.cancel(this);
    // Its body is still unread: what the client sends of it is dropped while the answer goes.
    m_bodyLeft = m_request.chunked ? 0 : m_request.bodyLength - m_received;
    refuse(503, "Service Unavailable", BusyCode, QStringLiteral("服务器繁忙，请稍后重试"));
  });
  m_idleSince.start();
  m_idleDeadline.start(m_bounds.freshIdleMs);
}

HttpConnection::~HttpConnection()
{
  closeSpareDescriptor();
}

// Qt's socket closes its descriptor as soon as it reads the end of what the client sends: a client
// that half-closes after its request (it has nothing more to say, and waits for the answer) would
// lose the answer still being made. A second descriptor of the same connection keeps it open
// meanwhile, and the answer goes out through it.
void HttpConnection::keepSpareDescriptor()
{
#if defined(Q_OS_UNIX)
  closeSpareDescriptor();
  m_spare = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
#endif
}

void HttpConnection::closeSpareDescriptor()
{
#if defined(Q_OS_UNIX)
  if (m_spare >= 0)
    ::close(m_spare);
#endif
  m_spare = -1;
}

void HttpConnection::onDisconnected()
{
  if (m_phase != Phase::Answering || m_spare < 0 || m_detached)
    return;
  // The socket goes; this connection stays, with the listener, until its answer is out.
  m_detached = true;
  for (QTimer *timer :
       {&m_idleDeadline, &m_headerDeadline, &m_bodyDeadline, &m_waitDeadline, &m_writeDeadline, &m_giveUp})
    timer->stop();
  disconnect(m_socket, nullptr, this, nullptr);
  setParent(m_socket->parent());
}

// Best effort: what the kernel takes at once (all of any JSON answer but the largest); a client
// that has gone altogether gets nothing, and no signal is raised for it.
void HttpConnection::sendDetached(const QByteArray &bytes)
{
#if defined(Q_OS_UNIX)
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n =
        ::send(m_spare, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0)
      break;
    sent += n;
  }
  ::shutdown(m_spare, SHUT_WR);
#endif
  closeSpareDescriptor();
  m_phase = Phase::Closing;
  deleteLater();
}

bool HttpConnection::idle() const
{
  return m_phase == Phase::Idle && m_socket->state() == QAbstractSocket::ConnectedState &&
         m_socket->bytesToWrite() == 0 && m_socket->bytesAvailable() == 0;
}

void HttpConnection::closeIdle()
{
  m_socket->abort();
}

void HttpConnection::armIdleDeadline()
{
  if (!idle())
    return;
  m_idleSince.restart();
  m_idleDeadline.start(m_answeredOnce ? m_bounds.keepAliveIdleMs : m_bounds.freshIdleMs);
  Q_EMIT idleChanged();
}

void HttpConnection::onReadyRead()
{
  while (m_socket->isOpen()) {
    switch (m_phase) {
    case Phase::Idle:
      if (!beginRequest())
        return;
      break;
    case Phase::Head:
      if (!readHead())
        return;
      break;
    case Phase::Body:
      if (!readBody())
        return;
      break;
    case Phase::Closing:
      drain();
      return;
    case Phase::Waiting:
    case Phase::Answering:
    case Phase::HandedOver:
      return;
    }
  }
}

// True when a request has begun.
bool HttpConnection::beginRequest()
{
  // The client takes its answers no faster than it sends requests: none is read until it has
  // taken most of those written (bytesWritten goes on from there).
  if (m_socket->bytesToWrite() > maxUnsentBytes)
    return false;
  // Blank lines between requests are allowed and skipped; they begin nothing, so they do not put
  // off the idle deadline.
  char c = 0;
  while (m_socket->peek(&c, 1) == 1 && (c == '\r' || c == '\n'))
    m_socket->read(&c, 1);
  if (m_socket->bytesAvailable() == 0)
    return false;
  m_idleDeadline.stop();
  m_phase = Phase::Head;
  Q_EMIT idleChanged();
  m_request = Request();
  m_headParsed = 0;
  m_headDone = false;
  m_messageDone = false;
  m_bodyTooLarge = false;
  m_trailersTooLarge = false;
  m_bodyLeft = 0;
  m_headerDeadline.start(headerDeadlineMs);
  return true;
}

// True when the phase moved on. The head stays in the socket until it is whole: it is looked at
// again from its start as more arrives, and given to the parser from where it stopped.
bool HttpConnection::readHead()
{
  const qint64 available = m_socket->bytesAvailable();
  if (available <= m_headParsed)
    return false;
  const QByteArray head = m_socket->peek(std::min<qint64>(available, maxHeaderBytes + 1));
  if (head.size() <= m_headParsed)
    return false;
  m_parser->bufferStart = head.constData();
  const llhttp_errno_t error =
      llhttp_execute(&m_parser->state, head.constData() + m_headParsed, size_t(head.size() - m_headParsed));
  m_parser->bufferStart = nullptr;
  if (m_headDone) {
    const qsizetype headBytes = llhttp_get_error_pos(&m_parser->state) - head.constData();
    llhttp_resume(&m_parser->state);
    return takeHead(headBytes);
  }
  if (error != HPE_OK) {
    refuseMalformed(error);
    return false;
  }
  m_headParsed = head.size();
  if (m_headParsed > maxHeaderBytes)
    refuse(431, "Request Header Fields Too Large", BadRequestCode, QStringLiteral("请求头过大"));
  return false;
}

int HttpConnection::onMessageBegin()
{
  return HPE_OK;
}

int HttpConnection::onUrl(const char *at, size_t length)
{
  m_request.target.append(at, qsizetype(length));
  return HPE_OK;
}

// A trailer section after a chunked body: counted against the head's bound, never kept.
int HttpConnection::countTrailer(size_t length)
{
  m_request.trailerBytes += qint64(length);
  m_trailersTooLarge = m_request.trailerBytes > maxHeaderBytes;
  return m_trailersTooLarge ? HPE_USER : HPE_OK;
}

int HttpConnection::onHeaderField(const char *at, size_t length)
{
  if (m_headDone)
    return countTrailer(length);
  m_request.field.append(at, qsizetype(length));
  return HPE_OK;
}

int HttpConnection::onHeaderValue(const char *at, size_t length)
{
  if (m_headDone)
    return countTrailer(length);
  // A value piece that starts a line continues the header before it (obs-fold), which the parser
  // would join to it: refused, as a request smuggled inside a header would otherwise be read as
  // another's value by anything that reads lines.
  if (at > m_parser->bufferStart && at[-1] == '\n') {
    m_request.folded = true;
    return HPE_USER;
  }
  m_request.value.append(at, qsizetype(length));
  return HPE_OK;
}

int HttpConnection::onHeaderValueComplete()
{
  if (m_headDone)
    return HPE_OK;
  const QByteArray name = std::exchange(m_request.field, QByteArray()).toLower();
  const QByteArray value = std::exchange(m_request.value, QByteArray()).trimmed();
  if (name == "host") {
    ++m_request.hosts;
    m_request.host = value;
  } else if (name == "origin") {
    ++m_request.origins;
    m_request.origin = value;
  } else if (name == "content-type") {
    m_request.contentType = value;
  } else if (name == "expect") {
    m_request.expectContinue = value.toLower() == "100-continue";
  } else if (name == "transfer-encoding") {
    m_request.transferEncoding += (m_request.transferEncoding.isEmpty() ? "" : ",") + value;
  } else if (name == "upgrade") {
    m_request.upgrade = value;
  } else if (name == "sec-websocket-key") {
    m_request.webSocketKey = value;
  } else if (name == "sec-websocket-version") {
    m_request.webSocketVersion = value;
  }
  return HPE_OK;
}

int HttpConnection::onHeadersComplete()
{
  llhttp_t &state = m_parser->state;
  m_headDone = true;
  m_request.method = llhttp_method_name(llhttp_method_t(state.method));
  m_request.chunked = (state.flags & F_CHUNKED) != 0;
  m_request.bodyLength = (state.flags & F_CONTENT_LENGTH) != 0 ? qint64(state.content_length) : 0;
  m_request.keepAlive = llhttp_should_keep_alive(&state) != 0;
  m_request.confirmKeepAlive = state.http_major == 1 && state.http_minor == 0 && m_request.keepAlive;
  m_request.upgradeAsked = state.upgrade != 0;
  // Decided outside the parser (readHead), with the head's length known.
  return HPE_PAUSED;
}

std::optional<std::pair<int, QString>> HttpConnection::headRefusal() const
{
  const llhttp_t &state = m_parser->state;
  if (state.http_major != 1 || state.http_minor > 1)
    return std::pair{505, QStringLiteral("不支持的HTTP版本")};
  if ((state.http_minor == 1 && m_request.hosts == 0) || m_request.hosts > 1)
    return std::pair{400, QStringLiteral("请求头Host缺失或重复")};
  // A page in a browser reaches a loopback port too, and through DNS rebinding under a name of
  // its own: only the application's own requests name the stand-in and no other origin.
  if (!isOwnAuthority(m_request.host, m_port) || m_request.origins > 1 ||
      (m_request.origins == 1 &&
       !(m_request.origin.toLower().startsWith("http://") && isOwnAuthority(m_request.origin.mid(7), m_port))))
    return std::pair{403, QStringLiteral("拒绝来自其他网站或主机的请求")};
  if (!m_request.target.startsWith('/'))
    return std::pair{400, QStringLiteral("请求行格式错误")};
  if (m_request.method == "CONNECT")
    return std::pair{405, QStringLiteral("不支持的请求方法")};
  if (!m_request.transferEncoding.isEmpty()) {
    // Only chunked is read, and only from HTTP/1.1 (HTTP/1.0 knows no transfer coding).
    if (state.http_minor == 0)
      return std::pair{400, QStringLiteral("HTTP/1.0请求不能使用分块传输")};
    if (m_request.transferEncoding.trimmed().toLower() != "chunked")
      return std::pair{501, QStringLiteral("不支持的传输编码")};
  }
  if (m_request.bodyLength > maxBodyBytes)
    return std::pair{413, tooLarge()};
  return std::nullopt;
}

bool HttpConnection::webSocketHandshakeValid() const
{
  return m_request.method == "GET" && m_parser->state.http_minor == 1 && listsToken(m_request.upgrade, "websocket") &&
         QByteArray::fromBase64(m_request.webSocketKey, QByteArray::AbortOnBase64DecodingErrors).size() == 16 &&
         m_request.webSocketVersion == "13" && m_request.bodyLength == 0 && !m_request.chunked;
}

bool HttpConnection::takeHead(qsizetype headBytes)
{
  m_headerDeadline.stop();
  if (const auto refusal = headRefusal()) {
    // Everything after the head is dropped unread, up to the end of the body it announced.
    m_bodyLeft = headBytes + (m_request.chunked ? 0 : m_request.bodyLength);
    const int status = refusal->first;
    const QByteArray reason = status == 505   ? "HTTP Version Not Supported"
                              : status == 403 ? "Forbidden"
                              : status == 405 ? "Method Not Allowed"
                              : status == 501 ? "Not Implemented"
                              : status == 413 ? "Payload Too Large"
                                              : "Bad Request";
    refuse(status, reason,
           status == 413   ? TooLargeCode
           : status == 403 ? ForbiddenCode
                           : BadRequestCode,
           refusal->second);
    return false;
  }
  m_request.path = QUrl::fromEncoded(m_request.target).path();
  if (m_request.upgradeAsked && m_request.path == statusStreamPath) {
    if (!webSocketHandshakeValid()) {
      m_bodyLeft = headBytes + (m_request.chunked ? 0 : m_request.bodyLength);
      if (m_request.webSocketVersion != "13")
        refuse(426, "Upgrade Required", BadRequestCode, QStringLiteral("不支持的WebSocket版本"));
      else
        refuse(400, "Bad Request", BadRequestCode, QStringLiteral("WebSocket握手格式错误"));
      return false;
    }
    // From here on the connection speaks the websocket protocol, which has limits of its own.
    m_phase = Phase::HandedOver;
    m_idleDeadline.stop();
    m_writeDeadline.stop();
    disconnect(m_socket, nullptr, this, nullptr); // its readers and its deletion are the websocket's now
    disconnect(m_socket, &QAbstractSocket::disconnected, m_socket, &QObject::deleteLater);
    m_socket->setReadBufferSize(0);
    m_service.upgradeToStatusStream(m_socket);
    return false;
  }
  QByteArray discarded(headBytes, Qt::Uninitialized);
  m_socket->read(discarded.data(), headBytes);
  // Another protocol asked for (h2c, a websocket elsewhere): answered as HTTP/1.1, then closed.
  if (m_request.upgradeAsked)
    m_request.keepAlive = false;

  m_request.api = m_request.method == "POST" && m_request.path == u"/api_v1";
  m_use = BodyUse::Dropped;
  m_answer.clear();
  const bool large = m_request.chunked || m_request.bodyLength > largeBodyBytes;
  if (m_request.api) {
    if (large && !m_service.apiInitialised()) {
      // Whatever it is, it would be refused for want of "api.init": it is not read into memory.
      m_answer = answerText(fail(NotInitialisedCode, QStringLiteral("接口未初始化，请重新连接")));
      if (m_request.expectContinue) {
        // Its client waits to be invited before it sends the body: it never is.
        m_bodyLeft = m_request.chunked ? 0 : m_request.bodyLength;
        m_phase = Phase::Closing;
        m_request.keepAlive = false;
        write(200, "OK", {{"Content-Type", "application/json"}}, m_answer);
        m_closeWhenDrained = m_bodyLeft > 0;
        m_giveUp.start(m_closeWhenDrained ? drainMs : lingerMs);
        return false;
      }
    } else if (m_request.contentType.toLower().startsWith("application/x-www-form-urlencoded")) {
      m_use = BodyUse::UrlEncoded;
    } else {
      m_use = BodyUse::Form;
      m_reader.emplace(m_request.contentType, m_request.chunked ? -1 : m_request.bodyLength);
      if (!m_reader->error().isEmpty()) {
        m_answer = answerText(fail(BadRequestCode, QStringLiteral("请求格式错误: %1").arg(m_reader->error())));
        m_use = BodyUse::Dropped;
        m_reader.reset();
      }
    }
  }
  m_shares.clear();
  m_shared = 0;
  if (m_use != BodyUse::Dropped && !m_request.chunked && m_request.bodyLength > unsharedBodyBytes) {
    // A url-encoded body is held whole and then as its decoded parts. A chunked body takes its
    // shares as it grows.
    const qint64 cost = m_use == BodyUse::UrlEncoded ? 2 * m_request.bodyLength : m_request.bodyLength;
    BodyBudget &budget = m_request.bodyLength > largeBodyBytes ? m_budget : m_smallBudget;
    BodyBudget::Share share = budget.take(cost);
    if (!share) {
      m_phase = Phase::Waiting;
      m_waitDeadline.start(m_bounds.budgetWaitMs);
      budget.wait(this, cost, [this, cost](BodyBudget::Share granted) {
        m_waitDeadline.stop();
        m_shares.push_back(std::move(granted));
        m_shared = cost;
        startBody();
        onReadyRead();
      });
      return false;
    }
    m_shares.push_back(std::move(share));
    m_shared = cost;
  }
  startBody();
  return true;
}

void HttpConnection::startBody()
{
  m_phase = Phase::Body;
  m_received = 0;
  m_rateBase = 0;
  if (m_use == BodyUse::UrlEncoded && !m_request.chunked)
    m_urlEncoded.reserve(m_request.bodyLength);
  if (m_request.bodyLength > 0 || m_request.chunked) {
    // Only now: a client that waits for this sends its body when it is read at once.
    if (m_request.expectContinue)
      m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    m_bodyClock.start();
    armBodyDeadline();
  }
}

// The body must have come at the least rate since it began (or since it last waited for the
// budget), after a start of grace; each piece moves the deadline on by what it brought.
void HttpConnection::armBodyDeadline()
{
  const qint64 allowedMs =
      m_bounds.bodyGraceMs + (m_received - m_rateBase) * 1000 / std::max<qint64>(1, m_bounds.minBodyBytesPerSecond);
  const qint64 leftMs = allowedMs - m_bodyClock.elapsed();
  m_bodyDeadline.start(int(std::clamp<qint64>(leftMs, 0, INT_MAX)));
}

// A chunked body's shares cover what the next `bytes` may bring; false while it waits for them.
bool HttpConnection::growChunkedShare(qint64 bytes)
{
  const auto cost = [this](qint64 body) { return m_use == BodyUse::UrlEncoded ? 2 * body : body; };
  if (m_use == BodyUse::Dropped)
    return true;
  const qint64 needed = cost(std::min(m_received + bytes, maxBodyBytes + 1)) - unsharedBodyBytes - m_shared;
  if (needed <= 0)
    return true;
  // Doubling, so that a body takes a few shares, not one a piece.
  const qint64 step = std::max({needed, largeBodyBytes, m_shared});
  if (BodyBudget::Share share = m_budget.take(step)) {
    m_shares.push_back(std::move(share));
    m_shared += step;
    return true;
  }
  m_phase = Phase::Waiting;
  m_bodyDeadline.stop();
  m_waitDeadline.start(m_bounds.budgetWaitMs);
  m_budget.wait(this, step, [this, step](BodyBudget::Share granted) {
    m_waitDeadline.stop();
    m_shares.push_back(std::move(granted));
    m_shared += step;
    m_phase = Phase::Body;
    // The wait was the stand-in's, not the client's: its rate counts from here.
    m_rateBase = m_received;
    m_bodyClock.restart();
    armBodyDeadline();
    onReadyRead();
  });
  return false;
}

// True when the body has ended (the phase moved on).
bool HttpConnection::readBody()
{
  while (m_phase == Phase::Body) {
    const qint64 available = m_socket->bytesAvailable();
    const qint64 pieceSize = std::min(available, pieceBytes);
    if (m_request.chunked && !growChunkedShare(pieceSize))
      return false;
    // Given to the parser even when empty: a body of no bytes ends at once.
    const QByteArray piece = pieceSize > 0 ? m_socket->peek(pieceSize) : QByteArray();
    m_parser->bufferStart = piece.constData();
    const qint64 before = m_received;
    const llhttp_errno_t error = llhttp_execute(&m_parser->state, piece.constData(), size_t(piece.size()));
    m_parser->bufferStart = nullptr;
    const qsizetype used =
        error == HPE_OK ? piece.size() : qsizetype(llhttp_get_error_pos(&m_parser->state) - piece.constData());
    if (used > 0) {
      QByteArray discarded(used, Qt::Uninitialized);
      m_socket->read(discarded.data(), used);
    }
    if (m_bodyTooLarge) {
      refuse(413, "Payload Too Large", TooLargeCode, tooLarge());
      return false;
    }
    if (m_trailersTooLarge) {
      refuse(431, "Request Header Fields Too Large", BadRequestCode, QStringLiteral("请求头过大"));
      return false;
    }
    if (m_messageDone) {
      m_bodyDeadline.stop();
      endRequest();
      return true;
    }
    if (error != HPE_OK) {
      refuseMalformed(error);
      return false;
    }
    if (m_received > before)
      armBodyDeadline();
    if (used == 0)
      return false;
  }
  return m_phase != Phase::Body;
}

int HttpConnection::onBody(const char *at, size_t length)
{
  m_received += qint64(length);
  if (m_received > maxBodyBytes) {
    // Only a chunked body gets here: a declared length past the limit was refused unread.
    m_bodyTooLarge = true;
    return HPE_USER;
  }
  const QByteArrayView piece(at, qsizetype(length));
  if (m_use == BodyUse::Form && !m_reader->feed(piece))
    dropBody(m_reader->tooLarge() ? TooLargeCode : BadRequestCode,
             m_reader->tooLarge() ? m_reader->error() : QStringLiteral("请求格式错误: %1").arg(m_reader->error()));
  else if (m_use == BodyUse::UrlEncoded)
    m_urlEncoded += piece;
  return HPE_OK;
}

int HttpConnection::onMessageComplete()
{
  m_messageDone = true;
  // The next request is read once this one has been answered.
  return HPE_PAUSED;
}

// The rest of the body is read and dropped; `msg` answers the request once it has ended.
void HttpConnection::dropBody(int code, const QString &msg)
{
  m_use = BodyUse::Dropped;
  m_reader.reset();
  m_urlEncoded = QByteArray();
  m_shares.clear();
  m_shared = 0;
  m_answer = answerText(fail(code, msg));
}

void HttpConnection::endRequest()
{
  m_phase = Phase::Answering;
  if (!m_request.api) {
    if (m_request.method == "GET" && m_request.path != statusStreamPath) {
      // Looked up (and a picture read) off this thread; answered in `answerFile`.
      keepSpareDescriptor();
      m_service.serveFile(m_request.path, this);
      return;
    }
    if (m_request.path == statusStreamPath)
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
  request.bodyBytes = m_received;
  request.urlEncoded = m_use == BodyUse::UrlEncoded;
  if (request.urlEncoded)
    request.urlEncodedBody = std::exchange(m_urlEncoded, QByteArray());
  else
    request.parts = m_reader->takeParts();
  m_reader.reset();
  if (!m_shares.empty())
    request.bodyShare = std::make_shared<std::vector<BodyBudget::Share>>(std::exchange(m_shares, {}));
  m_shared = 0;
  keepSpareDescriptor();
  m_service.runApi(std::move(request), this);
}

void HttpConnection::answer(const QByteArray &json)
{
  if (m_phase != Phase::Answering)
    return;
  if (m_detached) {
    sendDetached(answerHead(200, "OK", {{"Content-Type", "application/json"}}, json.size()) + json);
    return;
  }
  closeSpareDescriptor();
  write(200, "OK", {{"Content-Type", "application/json"}}, json);
  next();
}

void HttpConnection::answerFile(const ServedFile &file)
{
  if (m_phase != Phase::Answering)
    return;
  if (m_detached) {
    if (file)
      sendDetached(answerHead(200, "OK", {{"Content-Type", file->second}, {"X-Content-Type-Options", "nosniff"}},
                              file->first.size()) +
                   file->first);
    else
      sendDetached(answerHead(404, "Not Found", {{"Content-Type", "application/x-empty"}}, 0));
    return;
  }
  closeSpareDescriptor();
  if (file)
    // Served as the type it was checked to be, never sniffed as another (a picture that is also
    // a page must not run as one).
    write(200, "OK", {{"Content-Type", file->second}, {"X-Content-Type-Options", "nosniff"}}, file->first);
  else
    write(404, "Not Found", {{"Content-Type", "application/x-empty"}}, {});
  next();
}

QByteArray HttpConnection::answerHead(int status, const QByteArray &reason,
                                      const QList<QPair<QByteArray, QByteArray>> &headers, qsizetype bodyBytes) const
{
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
  for (const auto &[name, value] : headers)
    head += name + ": " + value + "\r\n";
  head += "Content-Length: " + QByteArray::number(bodyBytes) + "\r\n";
  if (!m_request.keepAlive || m_detached)
    head += "Connection: close\r\n";
  else if (m_request.confirmKeepAlive)
    head += "Connection: keep-alive\r\n";
  return head + "\r\n";
}

void HttpConnection::write(int status, const QByteArray &reason, const QList<QPair<QByteArray, QByteArray>> &headers,
                           const QByteArray &body)
{
  m_socket->write(answerHead(status, reason, headers, body.size()));
  if (!body.isEmpty())
    m_socket->write(body); // shared with the socket's buffer, not copied
  // At once: Qt's socket drops what it has not sent once it reads the client's end (a client that
  // half-closed after its request), and the server may be going down right after.
  m_socket->flush();
  if (!m_writeDeadline.isActive())
    m_writeDeadline.start(m_bounds.writeStallMs);
}

void HttpConnection::onBytesWritten()
{
  if (m_socket->bytesToWrite() > 0)
    m_writeDeadline.start(m_bounds.writeStallMs);
  else
    m_writeDeadline.stop();
  if (m_phase != Phase::Idle)
    return;
  // Requests held back while the answers piled up are read again once most have been taken.
  if (m_socket->bytesAvailable() > 0 && m_socket->bytesToWrite() <= maxUnsentBytes)
    onReadyRead();
  else
    armIdleDeadline();
}

// After an answer: the next request of the connection, if it stays open.
void HttpConnection::next()
{
  m_shares.clear();
  m_shared = 0;
  m_answer.clear();
  m_answeredOnce = true;
  if (!m_request.keepAlive) {
    m_phase = Phase::Closing;
    m_socket->disconnectFromHost();
    return;
  }
  m_phase = Phase::Idle;
  llhttp_resume(&m_parser->state);
  if (m_socket->bytesAvailable() > 0)
    QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
  else
    armIdleDeadline();
}

void HttpConnection::refuseMalformed(int error)
{
  if (m_request.folded) {
    refuse(400, "Bad Request", BadRequestCode, QStringLiteral("请求头不能折行"));
    return;
  }
  const QByteArray reason = llhttp_get_error_reason(&m_parser->state);
  switch (error) {
  case HPE_INVALID_CONTENT_LENGTH:
    // A length of more digits than 64 bits hold is a length past the limit, not a malformed one.
    if (reason.contains("overflow"))
      refuse(413, "Payload Too Large", TooLargeCode, tooLarge());
    else
      refuse(400, "Bad Request", BadRequestCode, QStringLiteral("请求长度格式错误"));
    return;
  case HPE_UNEXPECTED_CONTENT_LENGTH:
    refuse(400, "Bad Request", BadRequestCode, QStringLiteral("请求长度格式错误"));
    return;
  case HPE_INVALID_METHOD:
  case HPE_INVALID_URL:
  case HPE_INVALID_VERSION:
  case HPE_INVALID_CONSTANT:
    refuse(400, "Bad Request", BadRequestCode, QStringLiteral("请求行格式错误"));
    return;
  case HPE_INVALID_CHUNK_SIZE:
  case HPE_STRICT:
    if (m_headDone) {
      refuse(400, "Bad Request", BadRequestCode, QStringLiteral("分块编码格式错误"));
      return;
    }
    break;
  default:
    break;
  }
  refuse(400, "Bad Request", BadRequestCode, malformedHead());
}

void HttpConnection::refuse(int status, const QByteArray &reason, int code, const QString &msg)
{
  m_phase = Phase::Closing;
  for (QTimer *timer : {&m_idleDeadline, &m_headerDeadline, &m_bodyDeadline, &m_waitDeadline})
    timer->stop();
  m_budget.cancel(this);
  m_smallBudget.cancel(this);
  m_shares.clear();
  m_shared = 0;
  m_reader.reset();
  m_urlEncoded = QByteArray();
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
  qint64 dropped = 0;
  char scratch[16 * 1024];
  while (m_socket->bytesAvailable() > 0) {
    const qint64 read = m_socket->read(scratch, sizeof scratch);
    if (read <= 0)
      break;
    dropped += read;
  }
  if (!m_closeWhenDrained)
    return;
  m_bodyLeft -= dropped;
  if (m_bodyLeft <= 0) {
    m_closeWhenDrained = false;
    m_giveUp.stop();
    m_socket->disconnectFromHost();
  }
}

} // namespace standin

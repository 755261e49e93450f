#pragma once

// The stand-in's HTTP side. Each request's head is read by llhttp (the HTTP/1.1 parser of Node.js,
// strict), so that it decides what a body costs before the body is read. A multipart body goes
// piece by piece straight into its parts and is never held whole; bodies past a small size share a
// budget, and past it a request waits (its client is not read meanwhile) until earlier ones are
// done; a client that has not called "api.init" is never read into memory at all. Requests past
// the limits, malformed, or from anywhere but the application (a foreign Host or Origin) are
// answered (413, 431, 400, 403, ..., with a Chinese `msg`) before their body is read. A websocket
// upgrade to the status stream is handed to the websocket server with its handshake unread.
//
// Every connection is under a deadline whatever it does: idle ones, heads, bodies that trickle,
// bodies that wait for the budget, answers that are not taken. Requests that come pipelined are
// answered in order, and no further one is read while the answers not yet sent pass a bound.

#include "standin_backend/form_data.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;

namespace standin {

class HttpConnection;

// A body past this is large: it runs on the slow lane, and a client that has not called
// "api.init" sending one is answered without it being read (no method that works before
// "api.init" takes anything near this size).
inline constexpr qint64 largeBodyBytes = 1024 * 1024;
// What the large bodies being read or run may come to at once: two of the largest at a time.
inline constexpr qint64 bodyBudgetBytes = 128LL * 1024 * 1024;
// What the smaller bodies (up to `largeBodyBytes`) may come to at once: a budget of their own, so
// that the application's everyday calls never wait behind an upload.
inline constexpr qint64 smallBodyBudgetBytes = 32LL * 1024 * 1024;
// A body up to this takes no share of either: it is no more than its connection's socket buffers
// anyway, and so bounded with the number of connections.
inline constexpr qint64 unsharedBodyBytes = 64 * 1024;
// Answers written but not yet taken by the client past which no further request of that
// connection is read.
inline constexpr qint64 maxUnsentBytes = 1024 * 1024;

inline const QString statusStreamPath = QStringLiteral("/socket.host.system");

// An API request whose body has been read.
struct ApiRequest {
  QByteArray contentType;
  QList<FormPart> parts;     // a multipart body, read into its parts
  QByteArray urlEncodedBody; // or an x-www-form-urlencoded body, as it came
  bool urlEncoded = false;
  qint64 bodyBytes = 0;
  // The body's shares of the budget, given back when the last copy goes (once what the body
  // became has gone too).
  std::shared_ptr<void> bodyShare;
};

// A file or page served for a GET: its bytes and content type.
using ServedFile = std::optional<std::pair<QByteArray, QByteArray>>;

// What the HTTP side asks of the backend, on the backend's thread.
class HttpService {
public:
  virtual ~HttpService() = default;
  virtual bool apiInitialised() const = 0;
  // Runs an API request; its answer goes to `HttpConnection::answer`, if the connection is still
  // there by then.
  virtual void runApi(ApiRequest request, QPointer<HttpConnection> connection) = 0;
  // Looks up the file or page served at `path` off the backend's thread (a picture is read from
  // disk); it goes to `HttpConnection::answerFile`, if the connection is still there by then.
  virtual void serveFile(const QString &path, QPointer<HttpConnection> connection) = 0;
  // Takes over a connection that upgrades to the status stream, its handshake still unread.
  virtual void upgradeToStatusStream(QTcpSocket *socket) = 0;
};

// The bytes of bodies held at once. A share is taken before a body is read (or as a chunked body
// grows) and given back when what the body became is gone, on whichever thread that happens;
// those waiting are served in the order they came.
class BodyBudget : public QObject {
  Q_OBJECT
public:
  using Share = std::shared_ptr<void>;
  explicit BodyBudget(qint64 total, QObject *parent = nullptr);
  ~BodyBudget() override;
  // A share of `bytes`, or null when it does not fit now or others wait before it.
  Share take(qint64 bytes);
  // Calls `ready` with a share of `bytes` once it fits, after those waiting before; the wait ends
  // unanswered when `owner` goes or calls `cancel`.
  void wait(QObject *owner, qint64 bytes, std::function<void(Share)> ready);
  void cancel(QObject *owner);
  qint64 inUse() const;

Q_SIGNALS:
  // The last share was given back: what the bodies became (freed in pieces, some on worker
  // threads whose allocator arenas keep freed blocks) is gone.
  void emptied();

private:
  struct Account; // shared with the shares, which may outlive the budget
  struct Held;
  struct Waiter {
    QPointer<QObject> owner;
    qint64 bytes = 0;
    std::function<void(Share)> ready;
  };
  Share grant(qint64 bytes);
  void serveWaiters();

  std::shared_ptr<Account> m_account;
  std::deque<Waiter> m_waiters;
};

// The listening socket. It reads each connection it accepts with an `HttpConnection` and holds
// the open connections (status streams included) under a cap below the process's descriptor
// limit: at the cap the longest idle connection gives way to a new one, and with none idle it
// stops accepting (new connections wait in the kernel's queue) until one closes or falls idle.
class HttpListener : public QTcpServer {
  Q_OBJECT
public:
  HttpListener(HttpService &service, BodyBudget &budget, BodyBudget &smallBudget, const HttpBounds &bounds,
               QObject *parent = nullptr);
  int connectionCap() const { return m_cap; }
  int openConnections() const { return int(m_open.size()); }

protected:
  void incomingConnection(qintptr descriptor) override;

private:
  // Counts `socket` out, once, whether it was closed here or went by itself.
  void release(QObject *socket);
  bool someIdle() const;
  bool closeLongestIdle();
  // Pauses accepting at the cap with no connection idle, and resumes it once there is room.
  void updateAccepting();
  void onAcceptError(QAbstractSocket::SocketError error);

  HttpService &m_service;
  BodyBudget &m_budget;
  BodyBudget &m_smallBudget;
  HttpBounds m_bounds;
  int m_cap = 0;
  QHash<QObject *, QPointer<HttpConnection>> m_open; // accepted sockets, until they go
  bool m_paused = false;
  QTimer m_retryAccept;
};

// One client's connection: its requests read one after the other, each answered before the next
// is read.
class HttpConnection : public QObject {
  Q_OBJECT
public:
  HttpConnection(QTcpSocket *socket, quint16 port, HttpService &service, BodyBudget &budget, BodyBudget &smallBudget,
                 const HttpBounds &bounds);
  ~HttpConnection() override;
  // The answer (a JSON text) of the API request this connection waits on.
  void answer(const QByteArray &json);
  // The file its GET asked for, or nothing (404).
  void answerFile(const ServedFile &file);
  // Between requests with nothing begun, nothing buffered and every answer taken: closing it
  // loses nothing.
  bool idle() const;
  qint64 idleNs() const { return m_idleSince.nsecsElapsed(); }
  void closeIdle();

Q_SIGNALS:
  // It fell idle, or began a request after being idle.
  void idleChanged();

private:
  struct Parser;
  // What the connection does now. In `Closing` it has answered for the last time and drops what
  // the client still sends (so that the client reads the answer) until it closes.
  enum class Phase { Idle, Head, Waiting, Body, Answering, Closing, HandedOver };
  enum class BodyUse { Form, UrlEncoded, Dropped };
  struct Request {
    QByteArray method;
    QByteArray target;
    QString path;
    QByteArray contentType;
    QByteArray host;
    QByteArray origin;
    QByteArray transferEncoding;
    QByteArray upgrade;
    QByteArray webSocketKey;
    QByteArray webSocketVersion;
    int hosts = 0;
    int origins = 0;
    QByteArray field; // the header being read
    QByteArray value;
    bool folded = false; // a header line continued another (obs-fold)
    qint64 bodyLength = 0;
    bool chunked = false;
    bool keepAlive = true;
    bool confirmKeepAlive = false; // an HTTP/1.0 client asked to keep the connection
    bool expectContinue = false;
    bool api = false;
    bool upgradeAsked = false;
    qint64 trailerBytes = 0;
  };

  void onReadyRead();
  bool beginRequest();
  bool readHead();
  bool takeHead(qsizetype headBytes);
  // Null when the head may go on; else the refusal's status and message.
  std::optional<std::pair<int, QString>> headRefusal() const;
  bool webSocketHandshakeValid() const;
  void startBody();
  bool readBody();
  bool growChunkedShare(qint64 bytes);
  void endRequest();
  void dropBody(int code, const QString &msg);
  QByteArray answerHead(int status, const QByteArray &reason, const QList<QPair<QByteArray, QByteArray>> &headers,
                        qsizetype bodyBytes) const;
  void write(int status, const QByteArray &reason, const QList<QPair<QByteArray, QByteArray>> &headers,
             const QByteArray &body);
  void keepSpareDescriptor();
  void closeSpareDescriptor();
  void onDisconnected();
  void sendDetached(const QByteArray &bytes);
  void next();
  // Answers with `status` and a JSON failure, then drops what the client still sends of its body
  // (so that it reads the answer) and closes.
  void refuse(int status, const QByteArray &reason, int code, const QString &msg);
  void refuseMalformed(int error);
  void drain();
  void onBytesWritten();
  void armIdleDeadline();
  void armBodyDeadline();

  // llhttp's callbacks
  int onMessageBegin();
  int onUrl(const char *at, size_t length);
  int onHeaderField(const char *at, size_t length);
  int onHeaderValue(const char *at, size_t length);
  int countTrailer(size_t length);
  int onHeaderValueComplete();
  int onHeadersComplete();
  int onBody(const char *at, size_t length);
  int onMessageComplete();

  QTcpSocket *m_socket;
  quint16 m_port;
  HttpService &m_service;
  BodyBudget &m_budget;
  BodyBudget &m_smallBudget;
  const HttpBounds m_bounds;
  std::unique_ptr<Parser> m_parser;
  Phase m_phase = Phase::Idle;
  bool m_answeredOnce = false;
  qsizetype m_headParsed = 0; // bytes of the head given to the parser, still in the socket
  bool m_headDone = false;
  bool m_messageDone = false;
  Request m_request;
  BodyUse m_use = BodyUse::Dropped;
  qint64 m_received = 0; // body bytes, after any chunked coding
  qint64 m_rateBase = 0; // what had come when the body's rate began to count
  qint64 m_bodyLeft = 0; // for a refused request: the rest of the body it announced
  bool m_bodyTooLarge = false;
  bool m_trailersTooLarge = false;
  std::optional<MultipartReader> m_reader;
  QByteArray m_urlEncoded;
  std::vector<BodyBudget::Share> m_shares;
  qint64 m_shared = 0; // the bytes `m_shares` hold
  QByteArray m_answer; // an answer decided before the body ended, sent once it has
  bool m_closeWhenDrained = false;
  // While an answer is made elsewhere: a second descriptor of the connection, through which the
  // answer goes once the client has half-closed (`m_detached`: the socket is gone).
  int m_spare = -1;
  bool m_detached = false;
  QElapsedTimer m_idleSince;
  QElapsedTimer m_bodyClock;
  QTimer m_idleDeadline;
  QTimer m_headerDeadline;
  QTimer m_bodyDeadline;
  QTimer m_waitDeadline;
  QTimer m_writeDeadline;
  QTimer m_giveUp;
};

} // namespace standin

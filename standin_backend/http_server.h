#pragma once

// The stand-in's HTTP side: it reads each request itself, so that it decides what a body costs
// before the body is read. A multipart body goes piece by piece straight into its parts and is
// never held whole; large bodies share a budget, and past it a request waits (its client is not
// read meanwhile) until earlier ones are done; a client that has not called "api.init" is never
// read into memory at all. Requests past the limits are answered (413, 431, 411 or 400, with a
// Chinese `msg`) before their body is read. A websocket upgrade to the status stream is handed to
// the websocket server with its handshake unread.

#include "standin_backend/form_data.h"

#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace standin {

class HttpConnection;

// A body past this is large: it takes its share of the body budget before it is read, and a
// client that has not called "api.init" sending one is answered without it being read (no method
// that works before "api.init" takes anything near this size).
inline constexpr qint64 largeBodyBytes = 1024 * 1024;
// What the large bodies being read or run may come to at once: two of the largest at a time.
inline constexpr qint64 bodyBudgetBytes = 128LL * 1024 * 1024;
// A large body that stops arriving for this long is cut, so that its share of the budget is not
// held for good.
inline constexpr int bodyStallMs = 30000;

inline const QString statusStreamPath = QStringLiteral("/socket.host.system");

// An API request whose body has been read.
struct ApiRequest {
  QByteArray contentType;
  QList<FormPart> parts;     // a multipart body, read into its parts
  QByteArray urlEncodedBody; // or an x-www-form-urlencoded body, as it came
  bool urlEncoded = false;
  qint64 bodyBytes = 0;
  // The body's share of the budget, given back when the last copy goes (once what the body
  // became has gone too).
  std::shared_ptr<void> bodyShare;
};

// What the HTTP side asks of the backend, on the backend's thread.
class HttpService {
public:
  virtual ~HttpService() = default;
  virtual bool apiInitialised() const = 0;
  // Runs an API request; its answer goes to `HttpConnection::answer`, if the connection is still
  // there by then.
  virtual void runApi(ApiRequest request, QPointer<HttpConnection> connection) = 0;
  // The file or page served at `path` for a GET: its bytes and content type.
  virtual std::optional<std::pair<QByteArray, QByteArray>> servedFile(const QString &path) = 0;
  // Takes over a connection that upgrades to the status stream, its handshake still unread.
  virtual void upgradeToStatusStream(QTcpSocket *socket) = 0;
};

// The bytes of large bodies held at once. A share is taken before a body is read and given back
// when what the body became is gone, on whichever thread that happens; those waiting are served
// in the order they came.
class BodyBudget : public QObject {
  Q_OBJECT
public:
  using Share = std::shared_ptr<void>;
  explicit BodyBudget(qint64 total, QObject *parent = nullptr);
  ~BodyBudget() override;
  // A share of `bytes`, or null when it does not fit now or others wait before it.
  Share take(qint64 bytes);
  // Calls `ready` with a share of `bytes` once it fits, after those waiting before; the wait ends
  // unanswered when `owner` goes.
  void wait(QObject *owner, qint64 bytes, std::function<void(Share)> ready);
  qint64 inUse() const;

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

// The listening socket: each connection it accepts is read by an `HttpConnection`.
class LimitedTcpServer : public QTcpServer {
  Q_OBJECT
public:
  LimitedTcpServer(HttpService &service, BodyBudget &budget, QObject *parent = nullptr);

protected:
  void incomingConnection(qintptr descriptor) override;

private:
  HttpService &m_service;
  BodyBudget &m_budget;
};

// One client's connection: its requests read one after the other, each answered before the next
// is read.
class HttpConnection : public QObject {
  Q_OBJECT
public:
  HttpConnection(QTcpSocket *socket, HttpService &service, BodyBudget &budget);
  // The answer (a JSON text) of the API request this connection waits on.
  void answer(const QByteArray &json);

private:
  enum class Phase { Idle, Head, Waiting, Body, Answering, Refused, HandedOver };
  enum class BodyUse { Form, UrlEncoded, Dropped };
  struct Request {
    QByteArray method;
    QString path;
    QByteArray contentType;
    qint64 bodyLength = 0;
    bool keepAlive = true;
    bool expectContinue = false;
    bool api = false;
  };

  void onReadyRead();
  bool readHead();
  bool takeHead(const QByteArray &head);
  void startBody();
  bool readBody();
  void endRequest();
  void dropBody(int code, const QString &msg);
  void write(int status, const QByteArray &reason, const QList<QPair<QByteArray, QByteArray>> &headers,
             const QByteArray &body);
  void next();
  // Answers with `status` and a JSON failure, then drops what the client still sends of its body
  // (so that it reads the answer) and closes.
  void refuse(int status, const QByteArray &reason, int code, const QString &msg);
  void drain();

  QTcpSocket *m_socket;
  HttpService &m_service;
  BodyBudget &m_budget;
  Phase m_phase = Phase::Idle;
  qsizetype m_searched = 0; // how much of the header section was looked at
  Request m_request;
  BodyUse m_use = BodyUse::Dropped;
  qint64 m_bodyLeft = 0;
  std::optional<MultipartReader> m_reader;
  QByteArray m_urlEncoded;
  BodyBudget::Share m_share;
  QByteArray m_answer; // an answer decided before the body ended, sent once it has
  bool m_closeWhenDrained = false;
  QTimer m_headerDeadline;
  QTimer m_bodyDeadline;
  QTimer m_giveUp;
};

} // namespace standin

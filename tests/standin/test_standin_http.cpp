// The stand-in's HTTP side against hostile and sloppy clients: heads read as strictly as HTTP/1.1
// asks, only the application's own Host and Origin served, chunked bodies read, and connections
// that pipeline without reading, idle, trickle, wait or crowd the descriptor limit kept within
// their bounds while a good call is still answered.

#include "standin/standin_test_support.h"
#include "standin_backend/http_server.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QProcess>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

QByteArray pidForm()
{
  return formBody({{"method", {}, "api.pid.get"}});
}

// A whole POST of `body` to "/api_v1" with `headers` (a Host among them, or not).
QByteArray post(const QByteArray &headers, const QByteArray &body)
{
  return "POST /api_v1 HTTP/1.1\r\n" + headers + "Content-Type: " + kFormType +
         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

qsizetype answerCount(const QByteArray &received)
{
  return received.count("HTTP/1.1 ");
}

// A raw client that keeps what it is sent; one that does not read leaves it in the kernel, so
// that the stand-in's answers back up as they do for a client that never reads.
class RawClient {
public:
  explicit RawClient(quint16 port, bool reads = true)
  {
    m_socket.setProxy(QNetworkProxy::NoProxy);
    if (reads)
      QObject::connect(&m_socket, &QIODevice::readyRead, [this] { received += m_socket.readAll(); });
    else
      m_socket.setReadBufferSize(1);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
  }
  bool connected() { return m_socket.waitForConnected(testing::kComesWithinMs); }
  void send(const QByteArray &bytes)
  {
    m_socket.write(bytes);
    m_socket.flush();
  }
  bool closed() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
  QTcpSocket &socket() { return m_socket; }
  QByteArray received;

private:
  QTcpSocket m_socket;
};

// A service that answers every API request at once with the body's size, and serves every path as
// a small text: the HTTP side alone, with a budget and bounds of the test's choosing.
class EchoService : public standin::HttpService {
public:
  bool apiInitialised() const override { return true; }
  void runApi(standin::ApiRequest request, QPointer<standin::HttpConnection> connection) override
  {
    ++requests;
    const QByteArray json = "{\"code\":0,\"bytes\":" + QByteArray::number(request.bodyBytes) + '}';
    QMetaObject::invokeMethod(
        connection.data(), [connection, json] { connection->answer(json); }, Qt::QueuedConnection);
  }
  void serveFile(const QString &path, QPointer<standin::HttpConnection> connection) override
  {
    connection->answerFile(std::pair{path.toUtf8(), QByteArray("text/plain")});
  }
  void upgradeToStatusStream(QTcpSocket *socket) override { socket->abort(); }
  int requests = 0;
};

struct Listening {
  Listening(qint64 budgetBytes, qint64 smallBudgetBytes, const standin::HttpBounds &bounds)
      : budget(budgetBytes), smallBudget(smallBudgetBytes), listener(service, budget, smallBudget, bounds)
  {
    listener.listen(QHostAddress::LocalHost, 0);
  }
  quint16 port() const { return listener.serverPort(); }
  EchoService service;
  standin::BodyBudget budget;
  standin::BodyBudget smallBudget;
  standin::HttpListener listener;
};

// A backend serving from a thread of its own, as the application's may while its window is busy:
// the test's client then reads at its own pace, not at the pace of the test's event loop.
class ServingThread {
public:
  ServingThread()
  {
    m_thread.start();
    m_context.moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        &m_context, [this] { m_backend = startedBackend(); }, Qt::BlockingQueuedConnection);
  }
  ~ServingThread()
  {
    QMetaObject::invokeMethod(
        &m_context, [this] { m_backend.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }
  Backend *backend() const { return m_backend.get(); }
  QThread *thread() { return &m_thread; }

private:
  QThread m_thread;
  QObject m_context;
  std::unique_ptr<Backend> m_backend;
};

} // namespace

class StandinHttpTest : public QObject {
  Q_OBJECT
private slots:
  void strictHead_data();
  void strictHead();
  void wellFormedHeads_data();
  void wellFormedHeads();
  void foreignHostOrOrigin_data();
  void foreignHostOrOrigin();
  void chunkedBodies();
  void chunkedBodyTakesSharesAsItGrows();
  void keepAliveOfHttp10_data();
  void keepAliveOfHttp10();
  void largeBodyBeforeInitIsNotInvited();
  void halfClosedClientGetsItsAnswer_data();
  void halfClosedClientGetsItsAnswer();
  void refusedHandshakeGetsStatusLine_data();
  void refusedHandshakeGetsStatusLine();
  void pipelinedRequestsWaitForTheirAnswersToBeTaken();
  void idleConnectionsAreClosed_data();
  void idleConnectionsAreClosed();
  void idleConnectionGivesWayAtTheCap();
  void capPausesAcceptingWithStatusStreams();
  void everyBodyTakesAShare();
  void tricklingBodyIsCut();
  void waitForTheBudgetIsAnswered();
  void descriptorLimitStillServes();
};

void StandinHttpTest::strictHead_data()
{
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<QByteArray>("status");
  const QByteArray start = "POST /api_v1 HTTP/1.1\r\n" + kOwnHost;
  const QByteArray body = pidForm();
  const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  const QByteArray form = "Content-Type: " + kFormType + "\r\n";
  // A second request hidden in the first's body by a length on a continuation line.
  QTest::newRow("obs-fold carrying a length")
      << "GET / HTTP/1.1\r\n" + kOwnHost + "X-A: a\r\n Content-Length: 27\r\n\r\nGET /hidden HTTP/1.1\r\n\r\n"
      << QByteArray("400");
  QTest::newRow("continuation line") << start + form + length + "X-A: a\r\n\tb\r\n\r\n" + body << QByteArray("400");
  QTest::newRow("space before the colon") << start + form + "Content-Length : 5\r\n\r\nhello" << QByteArray("400");
  QTest::newRow("header line without a colon") << start + form + length + "X-A b\r\n\r\n" + body << QByteArray("400");
  QTest::newRow("HTTP/1.1 without Host") << post({}, body) << QByteArray("400");
  QTest::newRow("two Hosts") << post(kOwnHost + kOwnHost, body) << QByteArray("400");
  QTest::newRow("version HTTP/1.x") << "GET / HTTP/1.x\r\n" + kOwnHost + "\r\n" << QByteArray("400");
  QTest::newRow("version HTTP/2.0") << "GET / HTTP/2.0\r\n" + kOwnHost + "\r\n" << QByteArray("505");
  QTest::newRow("NUL in a value") << start + form + length + QByteArray("X-A: a\0b\r\n\r\n", 12) + body
                                  << QByteArray("400");
  QTest::newRow("line ended by a bare CR")
      << start + form + length + "X-A: a\rX-B: b\r\n\r\n" + body << QByteArray("400");
  QTest::newRow("invalid character in a name") << start + form + length + "X\"A: b\r\n\r\n" + body << QByteArray("400");
  QTest::newRow("identity beside a length")
      << start + form + "Transfer-Encoding: identity\r\n" + length + "\r\n" + body << QByteArray("400");
  QTest::newRow("chunked beside a length") << start + form + "Transfer-Encoding: chunked\r\n" + length + "\r\n0\r\n\r\n"
                                           << QByteArray("400");
  QTest::newRow("two lengths") << start + form + length + length + "\r\n" + body << QByteArray("400");
  QTest::newRow("absolute target") << "GET http://evil.example/ HTTP/1.1\r\n" + kOwnHost + "\r\n" << QByteArray("400");
  QTest::newRow("broken chunk size") << start + form + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n"
                                     << QByteArray("400");
}

// Each shape is refused as a whole with a JSON failure in Chinese, and nothing after it is read
// as a request of its own.
void StandinHttpTest::strictHead()
{
  QFETCH(QByteArray, request);
  QFETCH(QByteArray, status);
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const QByteArray answer = rawExchange(backend->port(), request + "GET /after HTTP/1.1\r\n" + kOwnHost + "\r\n");
  QVERIFY2(answer.startsWith("HTTP/1.1 " + status + ' '), answer.left(120).constData());
  QCOMPARE(answerCount(answer), 1);
  const Json body = rawBody(answer);
  QVERIFY(body.value("code", 0) != 0);
  QVERIFY2(isChinese(msgOf(body)), answer.constData());
}

void StandinHttpTest::wellFormedHeads_data()
{
  QTest::addColumn<QByteArray>("request");
  const QByteArray body = pidForm();
  QTest::newRow("a length with leading zeros")
      << "POST /api_v1 HTTP/1.1\r\n" + kOwnHost + "Content-Type: " + kFormType +
             "\r\nContent-Length: " + QByteArray::number(body.size()).rightJustified(22, '0') + "\r\n\r\n" + body;
  QTest::newRow("blank lines before the request") << "\r\n\r\n" + post(kOwnHost, body);
  QTest::newRow("localhost") << post("Host: LocalHost:{port}\r\n", body);
  QTest::newRow("IPv6 loopback") << post("Host: [::1]:{port}\r\n", body);
  QTest::newRow("the application's own origin") << post(kOwnHost + "Origin: http://127.0.0.1:{port}\r\n", body);
}

void StandinHttpTest::wellFormedHeads()
{
  QFETCH(QByteArray, request);
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const QByteArray answer = rawExchange(backend->port(), request);
  QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.left(120).constData());
  JSON_COMPARE(rawBody(answer)["code"], 0);
}

void StandinHttpTest::foreignHostOrOrigin_data()
{
  QTest::addColumn<QByteArray>("request");
  const QByteArray body = pidForm();
  const QByteArray upgrade = "GET /socket.host.system HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
  QTest::newRow("a page's own name") << post("Host: evil.example\r\nOrigin: http://evil.example\r\n", body);
  QTest::newRow("a rebound name on the port") << post("Host: evil.example:{port}\r\n", body);
  QTest::newRow("loopback on another port") << post("Host: 127.0.0.1:1\r\n", body);
  QTest::newRow("loopback without the port") << post("Host: 127.0.0.1\r\n", body);
  QTest::newRow("a foreign origin") << post(kOwnHost + "Origin: http://evil.example\r\n", body);
  QTest::newRow("a sandboxed page") << post(kOwnHost + "Origin: null\r\n", body);
  QTest::newRow("a page on another local port") << post(kOwnHost + "Origin: http://127.0.0.1:8080\r\n", body);
  QTest::newRow("HTTP/1.0 without Host") << QByteArray("GET / HTTP/1.0\r\n\r\n");
  QTest::newRow("status stream, foreign Host") << upgrade + "Host: evil.example:{port}\r\n\r\n";
  QTest::newRow("status stream, foreign Origin") << upgrade + kOwnHost + "Origin: http://evil.example\r\n\r\n";
}

// What a web page in the operator's browser can send is refused before anything runs, before
// "api.init" too (when every method is open).
void StandinHttpTest::foreignHostOrOrigin()
{
  QFETCH(QByteArray, request);
  auto backend = startedBackend();
  QVERIFY(backend);
  QTest::failOnWarning(QRegularExpression(QStringLiteral("not open")));
  const QByteArray answer = rawExchange(backend->port(), request);
  QVERIFY2(answer.startsWith("HTTP/1.1 403 "), answer.left(120).constData());
  const Json body = rawBody(answer);
  QCOMPARE(body.value("code", 0), int(standin::ForbiddenCode));
  QVERIFY2(isChinese(msgOf(body)), answer.constData());
  QVERIFY(!backend->initialised());
}

// A chunked body is read (its chunks may come cut anywhere), and refused past the limit.
void StandinHttpTest::chunkedBodies()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const QByteArray head = "POST /api_v1 HTTP/1.1\r\n" + ownHost(backend->port()) + "Content-Type: " + kFormType +
                          "\r\nTransfer-Encoding: chunked\r\n\r\n";
  QByteArray chunked;
  const QByteArray body = pidForm();
  for (qsizetype at = 0; at < body.size(); at += 7) {
    const QByteArray piece = body.mid(at, 7);
    chunked += QByteArray::number(piece.size(), 16) + ";ext=1\r\n" + piece + "\r\n";
  }
  const QByteArray answer = rawExchange(backend->port(), head + chunked + "0\r\nX-Trailer: t\r\n\r\n");
  QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.left(120).constData());
  JSON_COMPARE(rawBody(answer)["code"], 0);

  RawClient large(backend->port());
  QVERIFY(large.connected());
  large.send(head);
  const QByteArray mebibyte = "100000\r\n" + QByteArray(kMiB, 'x') + "\r\n";
  for (int i = 0; i <= standin::maxBodyBytes / kMiB && !large.closed() && !wholeAnswer(large.received); ++i) {
    large.send(mebibyte);
    QTRY_VERIFY_WITH_TIMEOUT(large.socket().bytesToWrite() == 0 || large.closed(), 20000);
  }
  QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(large.received), 20000);
  QVERIFY2(large.received.startsWith("HTTP/1.1 413 "), large.received.left(120).constData());
  QVERIFY(isChinese(msgOf(rawBody(large.received))));
}

void StandinHttpTest::chunkedBodyTakesSharesAsItGrows()
{
  Listening served(4 * kMiB, kMiB, {});
  RawClient client(served.port());
  QVERIFY(client.connected());
  client.send("POST /api_v1 HTTP/1.1\r\n" + ownHost(served.port()) + "Content-Type: " + kFormType +
              "\r\nTransfer-Encoding: chunked\r\n\r\n" + "200000\r\n--XyZ\r\n" + QByteArray(2 * kMiB - 7, 'a') +
              "\r\n");
  QTRY_VERIFY_WITH_TIMEOUT(served.budget.inUse() >= 2 * kMiB, testing::kComesWithinMs);
  client.send("0\r\n\r\n");
  QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(client.received), testing::kComesWithinMs);
  QTRY_COMPARE_WITH_TIMEOUT(served.budget.inUse(), 0, testing::kComesWithinMs);
}

void StandinHttpTest::keepAliveOfHttp10_data()
{
  QTest::addColumn<QByteArray>("connection");
  QTest::addColumn<bool>("keptAlive");
  QTest::newRow("asks to keep the connection") << QByteArray("Connection: keep-alive\r\n") << true;
  QTest::newRow("asks for nothing") << QByteArray() << false;
}

// An HTTP/1.0 client keeps its connection only when the answer says so: it is told either way.
void StandinHttpTest::keepAliveOfHttp10()
{
  QFETCH(QByteArray, connection);
  QFETCH(bool, keptAlive);
  auto backend = startedBackend();
  QVERIFY(backend);
  backend->registry().addStatic(QStringLiteral("/static/a.txt"), QByteArray("A"), QByteArray("text/plain"));
  RawClient client(backend->port());
  QVERIFY(client.connected());
  const QByteArray get = "GET /static/a.txt HTTP/1.0\r\n" + ownHost(backend->port()) + connection + "\r\n";
  client.send(get);
  QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(client.received), testing::kComesWithinMs);
  QVERIFY2(client.received.contains(keptAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n"),
           client.received.constData());
  if (!keptAlive) {
    QTRY_VERIFY_WITH_TIMEOUT(client.closed(), testing::kComesWithinMs);
    return;
  }
  client.received.clear();
  client.send(get);
  QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(client.received), testing::kComesWithinMs);
  QVERIFY(client.received.startsWith("HTTP/1.1 200 "));
}

// Before "api.init" a large body would be thrown away unread: its client, waiting to be invited
// to send it, is answered at once instead.
void StandinHttpTest::largeBodyBeforeInitIsNotInvited()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  RawClient client(backend->port());
  QVERIFY(client.connected());
  client.send("POST /api_v1 HTTP/1.1\r\n" + ownHost(backend->port()) + "Content-Type: " + kFormType +
              "\r\nExpect: 100-continue\r\nContent-Length: " + QByteArray::number(8 * kMiB) + "\r\n\r\n");
  QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(client.received), testing::kComesWithinMs);
  QVERIFY2(client.received.startsWith("HTTP/1.1 200 "), client.received.constData());
  QCOMPARE(rawBody(client.received).value("code", 0), int(standin::NotInitialisedCode));
  QVERIFY(client.received.contains("Connection: close\r\n"));
}

void StandinHttpTest::halfClosedClientGetsItsAnswer_data()
{
  QTest::addColumn<QByteArray>("request");
  QTest::addColumn<QByteArray>("body");
  QTest::newRow("a call") << post(kOwnHost, formBody({{"method", {}, "test.slow"}})) << QByteArray("{\"code\":0");
  QTest::newRow("a file") << "GET /static/a.txt HTTP/1.1\r\n" + kOwnHost + "\r\n" << QByteArray("A");
}

// A client that sends its request and then closes its side (it has nothing more to send) still gets
// the answer, made meanwhile on a worker.
void StandinHttpTest::halfClosedClientGetsItsAnswer()
{
  QFETCH(QByteArray, request);
  QFETCH(QByteArray, body);
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  backend->registry().add(QStringLiteral("test.slow"), [](standin::Call &) {
    QThread::msleep(300);
    return standin::ok();
  });
  backend->registry().addStatic(QStringLiteral("/static/a.txt"), QByteArray("A"), QByteArray("text/plain"));
  RawClient client(backend->port());
  QVERIFY(client.connected());
  client.send(request.replace("{port}", QByteArray::number(backend->port())));
  ::shutdown(int(client.socket().socketDescriptor()), SHUT_WR);
  QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(client.received), testing::kComesWithinMs);
  QVERIFY2(client.received.startsWith("HTTP/1.1 200 "), client.received.constData());
  QVERIFY(client.received.mid(client.received.indexOf("\r\n\r\n") + 4).startsWith(body));
}

void StandinHttpTest::refusedHandshakeGetsStatusLine_data()
{
  QTest::addColumn<QByteArray>("headers");
  QTest::addColumn<QByteArray>("status");
  QTest::newRow("key not 16 bytes") << QByteArray("Sec-WebSocket-Key: c2hvcnQ=\r\nSec-WebSocket-Version: 13\r\n")
                                    << QByteArray("400");
  QTest::newRow("no key") << QByteArray("Sec-WebSocket-Version: 13\r\n") << QByteArray("400");
  QTest::newRow("another version") << QByteArray(
                                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n")
                                   << QByteArray("426");
}

void StandinHttpTest::refusedHandshakeGetsStatusLine()
{
  QFETCH(QByteArray, headers);
  QFETCH(QByteArray, status);
  QTest::failOnWarning(QRegularExpression(QStringLiteral("not open")));
  auto backend = startedBackend();
  QVERIFY(backend);
  const QByteArray answer =
      rawExchange(backend->port(), "GET /socket.host.system HTTP/1.1\r\n" + kOwnHost +
                                       "Upgrade: websocket\r\nConnection: Upgrade\r\n" + headers + "\r\n");
  QVERIFY2(answer.startsWith("HTTP/1.1 " + status + ' '), answer.constData());
  QVERIFY(isChinese(msgOf(rawBody(answer))));
  // and the application's own handshake still goes through
  QWebSocket socket;
  QVERIFY(openStatusStream(socket, backend->port()));
}

// A client that pipelines requests and never reads gets no further request read once the answers
// it has not taken pass a bound; they are answered in order once it reads. The files are looked up
// off the stand-in's own thread.
void StandinHttpTest::pipelinedRequestsWaitForTheirAnswersToBeTaken()
{
  ServingThread serving;
  Backend *backend = serving.backend();
  QVERIFY(backend);
  std::atomic<int> made{0};
  std::atomic<bool> onServingThread{false};
  backend->registry().addPages(QStringLiteral("/test/page/"), [&](Backend &, const QString &path) {
    ++made;
    if (QThread::currentThread() == serving.thread())
      onServingThread = true;
    QByteArray page = path.toUtf8();
    page.append(128 * 1024 - page.size(), ' ');
    return std::optional<QPair<QByteArray, QByteArray>>({page, QByteArray("text/plain")});
  });
  constexpr int requests = 400; // 50 MB of answers
  QByteArray pipelined;
  for (int i = 0; i < requests; ++i)
    pipelined += "GET /test/page/" + QByteArray::number(i) + " HTTP/1.1\r\n" + ownHost(backend->port()) + "\r\n";
  RawClient client(backend->port(), false);
  QVERIFY(client.connected());
  client.send(pipelined);
  QTRY_VERIFY_WITH_TIMEOUT(made.load() > 4, testing::kComesWithinMs);
  // A megabyte unsent, and what the kernel holds on both sides: a few dozen answers, not 400.
  QVERIFY2(testing::staysTrueFor(1500, [&] { return made.load() < requests / 2; }),
           qPrintable(QString::number(made.load())));
  QVERIFY(!onServingThread.load());
  JSON_COMPARE(postJson(backend->port(), {{"method", "api.pid.get"}})["code"], 0); // another client is served

  QByteArray received;
  QObject::connect(&client.socket(), &QIODevice::readyRead, [&] { received += client.socket().readAll(); });
  client.socket().setReadBufferSize(0);
  received += client.socket().readAll();
  QTRY_COMPARE_WITH_TIMEOUT(answerCount(received), requests, 60000);
  qsizetype at = 0;
  for (int i = 0; i < requests; ++i) {
    at = received.indexOf("\r\n\r\n/test/page/" + QByteArray::number(i) + ' ', at);
    QVERIFY2(at >= 0, qPrintable(QStringLiteral("answer %1 missing or out of order").arg(i)));
  }
}

void StandinHttpTest::idleConnectionsAreClosed_data()
{
  QTest::addColumn<QByteArray>("first");
  QTest::addColumn<bool>("keepsSendingBlankLines");
  QTest::newRow("sends nothing") << QByteArray() << false;
  QTest::newRow("sends only blank lines") << QByteArray("\r\n") << true;
  QTest::newRow("idles after an answer") << QByteArray("GET /none HTTP/1.1\r\n" + kOwnHost + "\r\n") << false;
}

void StandinHttpTest::idleConnectionsAreClosed()
{
  QFETCH(QByteArray, first);
  QFETCH(bool, keepsSendingBlankLines);
  auto backend = startedBackend([](standin::Options &o) {
    o.http.freshIdleMs = 400;
    o.http.keepAliveIdleMs = 400;
  });
  QVERIFY(backend);
  RawClient client(backend->port());
  QVERIFY(client.connected());
  client.send(first.replace("{port}", QByteArray::number(backend->port())));
  QTimer blankLines;
  QObject::connect(&blankLines, &QTimer::timeout, [&] { client.send("\r\n"); });
  if (keepsSendingBlankLines)
    blankLines.start(50);
  QTRY_VERIFY_WITH_TIMEOUT(client.closed(), testing::kComesWithinMs);
  QCOMPARE(answerCount(client.received), first.startsWith("GET") ? 1 : 0);
}

// At the cap the longest idle connection gives way to a new one.
void StandinHttpTest::idleConnectionGivesWayAtTheCap()
{
  auto backend = startedBackend([](standin::Options &o) { o.http.connectionCap = 4; });
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<RawClient>(backend->port()));
    QVERIFY(idle.back()->connected());
  }
  QVERIFY(QTest::qWaitFor([&] { return idle.front()->socket().state() == QAbstractSocket::ConnectedState; }));
  const QByteArray answer = rawExchange(backend->port(), post(kOwnHost, pidForm()), 10000);
  QVERIFY2(answer.startsWith("HTTP/1.1 200 "), answer.constData());
  // the one idle longest
  QTRY_VERIFY_WITH_TIMEOUT(idle.front()->closed(), testing::kComesWithinMs);
  QVERIFY(std::none_of(idle.cbegin() + 1, idle.cend(), [](const auto &client) { return client->closed(); }));
}

// Status streams count in the cap and never give way: with the cap taken by them, a new
// connection waits until one closes.
void StandinHttpTest::capPausesAcceptingWithStatusStreams()
{
  auto backend = startedBackend([](standin::Options &o) { o.http.connectionCap = 3; });
  QVERIFY(backend);
  std::vector<std::unique_ptr<QWebSocket>> streams;
  for (int i = 0; i < 3; ++i) {
    streams.push_back(std::make_unique<QWebSocket>());
    QVERIFY(openStatusStream(*streams.back(), backend->port()));
  }
  RawClient waiting(backend->port());
  QVERIFY(waiting.connected()); // the kernel's backlog takes it
  waiting.send(post(ownHost(backend->port()), pidForm()));
  QVERIFY(testing::staysTrueFor(1000, [&] { return waiting.received.isEmpty(); }));
  streams.front()->abort();
  QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(waiting.received), testing::kComesWithinMs);
  QVERIFY(waiting.received.startsWith("HTTP/1.1 200 "));
}

// Bodies of a megabyte take their share too (of the budget of the smaller bodies): five announced
// and all but complete, with room for three, are read three at a time.
void StandinHttpTest::everyBodyTakesAShare()
{
  Listening served(64 * kMiB, 3 * kMiB, {});
  std::vector<std::unique_ptr<RawClient>> clients;
  const qsizetype frame = formBody({{"method", {}, "x"}, {"file", "a.bin", {}}}).size();
  const QByteArray body = formBody({{"method", {}, "x"}, {"file", "a.bin", QByteArray(kMiB - frame, 'a')}});
  for (int i = 0; i < 5; ++i) {
    clients.push_back(std::make_unique<RawClient>(served.port()));
    QVERIFY(clients.back()->connected());
    clients.back()->send("POST /api_v1 HTTP/1.1\r\n" + ownHost(served.port()) + "Content-Type: " + kFormType +
                         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body.chopped(1));
  }
  QTRY_COMPARE_WITH_TIMEOUT(served.smallBudget.inUse(), 3 * kMiB, testing::kComesWithinMs);
  QVERIFY(testing::staysTrueFor(300, [&] { return served.smallBudget.inUse() <= 3 * kMiB; }));
  for (auto &client : clients)
    client->send(body.right(1));
  for (auto &client : clients)
    QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(client->received), testing::kComesWithinMs);
  QCOMPARE(served.service.requests, 5);
  QTRY_COMPARE_WITH_TIMEOUT(served.smallBudget.inUse(), 0, testing::kComesWithinMs);
}

// A body that comes a byte at a time does not keep its share: it is cut once it falls below the
// least rate, however often a byte comes.
void StandinHttpTest::tricklingBodyIsCut()
{
  standin::HttpBounds bounds;
  bounds.bodyGraceMs = 500;
  bounds.minBodyBytesPerSecond = 64 * 1024;
  Listening served(8 * kMiB, kMiB, bounds);
  RawClient dripper(served.port());
  QVERIFY(dripper.connected());
  dripper.send("POST /api_v1 HTTP/1.1\r\n" + ownHost(served.port()) + "Content-Type: " + kFormType +
               "\r\nContent-Length: " + QByteArray::number(4 * kMiB) + "\r\n\r\n");
  QTimer drip;
  QObject::connect(&drip, &QTimer::timeout, [&] { dripper.send("a"); });
  drip.start(100);
  QTRY_COMPARE_WITH_TIMEOUT(served.budget.inUse(), 4 * kMiB, testing::kComesWithinMs);
  QTRY_VERIFY_WITH_TIMEOUT(dripper.closed(), testing::kComesWithinMs);
  QTRY_COMPARE_WITH_TIMEOUT(served.budget.inUse(), 0, testing::kComesWithinMs);
}

// A body that waits for the budget longer than its deadline is answered (503, in Chinese) unread.
void StandinHttpTest::waitForTheBudgetIsAnswered()
{
  standin::HttpBounds bounds;
  bounds.budgetWaitMs = 500;
  Listening served(2 * kMiB, kMiB, bounds);
  RawClient holder(served.port());
  QVERIFY(holder.connected());
  holder.send("POST /api_v1 HTTP/1.1\r\n" + ownHost(served.port()) + "Content-Type: " + kFormType +
              "\r\nContent-Length: " + QByteArray::number(2 * kMiB) + "\r\n\r\n--XyZ\r\n");
  QTRY_COMPARE_WITH_TIMEOUT(served.budget.inUse(), 2 * kMiB, testing::kComesWithinMs);
  RawClient waiter(served.port());
  QVERIFY(waiter.connected());
  waiter.send("POST /api_v1 HTTP/1.1\r\n" + ownHost(served.port()) + "Content-Type: " + kFormType +
              "\r\nContent-Length: " + QByteArray::number(2 * kMiB) + "\r\n\r\n");
  QTRY_VERIFY_WITH_TIMEOUT(wholeAnswer(waiter.received), testing::kComesWithinMs);
  QVERIFY2(waiter.received.startsWith("HTTP/1.1 503 "), waiter.received.constData());
  const Json answer = rawBody(waiter.received);
  QCOMPARE(answer.value("code", 0), int(standin::BusyCode));
  QVERIFY(isChinese(msgOf(answer)));
  QCOMPARE(served.budget.inUse(), 2 * kMiB); // the holder keeps its share
}

// The stand-in as its own process under a descriptor limit of 256: three times as many idle
// connections as it may hold leave a good call answered, and every call after they leave.
void StandinHttpTest::descriptorLimitStillServes()
{
  rlimit own{};
  getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_cur < 2048) {
    own.rlim_cur = std::min<rlim_t>(own.rlim_max, 2048);
    setrlimit(RLIMIT_NOFILE, &own);
  }
  if (own.rlim_cur < 1024)
    QSKIP("this process may not open enough descriptors");
  QTemporaryDir dir;
  QProcess standin;
  standin.setChildProcessModifier([] {
    const rlimit limit{256, 256};
    setrlimit(RLIMIT_NOFILE, &limit);
  });
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TARVIK_STANDIN_SAMPLE_DATA"), QStringLiteral("0"));
  standin.setProcessEnvironment(env);
  standin.start(QStringLiteral(TARVIK_NORVANE_PATH),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), dir.filePath("s.sqlite")});
  QVERIFY(standin.waitForReadyRead(30000));
  const quint16 port = quint16(standin.readLine().trimmed().split(':').last().toUInt());
  QVERIFY(port != 0);

  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < 768; ++i) {
    idle.push_back(std::make_unique<QTcpSocket>());
    idle.back()->setProxy(QNetworkProxy::NoProxy);
    idle.back()->connectToHost(QHostAddress::LocalHost, port);
  }
  QVERIFY(QTest::qWaitFor(
      [&] {
        return std::all_of(idle.cbegin(), idle.cend(),
                           [](const auto &s) { return s->state() != QAbstractSocket::ConnectingState; });
      },
      30000));
  JSON_COMPARE(
      Json::parse(postForm(port, {{"method", "api.init"}, {"agent_id", "1"}}, {}, nullptr, 30000).toStdString(),
                  nullptr, false)
          .value("code", -1),
      0);
  idle.clear();
  for (int i = 0; i < 20; ++i)
    JSON_COMPARE(postJson(port, {{"method", "api.pid.get"}}).value("code", -1), 0);
  standin.terminate();
  QVERIFY(standin.waitForFinished(testing::kComesWithinMs));
}

TARVIK_TEST_GUILESS_MAIN(StandinHttpTest)
#include "test_standin_http.moc"

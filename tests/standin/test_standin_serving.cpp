// Serving under load: handlers run on workers, a slow request never holds up a quick one, the
// status stream keeps its pace, failed logins slow an account down without locking it, and only
// a signed-in administrator may stop the backend.

#include "standin/standin_test_support.h"
#include "standin_backend/site_pack_pictures.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>
#include <QWebSocket>
#include <atomic>

namespace {

// A handler that stands for `ms` of work on its worker and then answers; `started` counts the
// requests that got that far.
standin::Handler sleeper(int ms, std::shared_ptr<std::atomic<int>> started = {})
{
  return [ms, started](standin::Call &) {
    if (started)
      ++*started;
    QThread::msleep(ulong(ms));
    return standin::ok();
  };
}

bool finished(QNetworkReply *reply)
{
  return reply->isFinished();
}

Json replyJson(QNetworkReply *reply)
{
  const QByteArray body = reply->readAll();
  const Json answer = Json::parse(body.toStdString(), nullptr, false);
  if (!answer.is_object())
    qWarning("not an answer: %s (%s)", body.constData(), qPrintable(reply->errorString()));
  return answer.is_object() ? answer : Json::object();
}

struct Http {
  QNetworkAccessManager manager;
  quint16 port;
  explicit Http(quint16 p) : port(p) { manager.setProxy(QNetworkProxy::NoProxy); }
  QNetworkReply *post(const QList<QPair<QString, QString>> &fields) { return startPost(manager, port, fields); }
};

} // namespace

class StandinServingTest : public QObject {
  Q_OBJECT
private slots:
  void slowRequestDoesNotDelayQuickOne();
  void requestsRunSideBySide();
  void slowMethodsLeaveAWorkerFree();
  void statusStreamKeepsPaceUnderLoad();
  void clientGoneWhileItsRequestRuns();
  void loginDelayGrowsPerFailure();
  void deferredLoginHoldsNoWorker();
  void exitNeedsTokenOnceAnAdministratorExists();
  void closedConnectionsLeaveNoWarnings();
  void picturesAreMadeOnFirstRequestOnce();
};

void StandinServingTest::slowRequestDoesNotDelayQuickOne()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  auto started = std::make_shared<std::atomic<int>>(0);
  backend->registry().add(QStringLiteral("test.slow"), sleeper(2000, started));
  initialised(*backend, {{"method", "api.pid.get"}});
  Http http(backend->port());
  QNetworkReply *slow = http.post({{"method", "test.slow"}});
  QTRY_COMPARE_WITH_TIMEOUT(started->load(), 1, testing::kComesWithinMs);
  QNetworkReply *quick = http.post({{"method", "api.pid.get"}});
  QTRY_VERIFY_WITH_TIMEOUT(finished(quick), testing::kComesWithinMs);
  QVERIFY(!finished(slow));
  QCOMPARE(replyJson(quick).value("code", -99), 0);
  QTRY_VERIFY_WITH_TIMEOUT(finished(slow), testing::kComesWithinMs);
}

// Two requests that can only finish together: each waits for the other to have started.
void StandinServingTest::requestsRunSideBySide()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  // Each request waits on its worker until the other one has arrived too.
  QMutex lock;
  QWaitCondition bothHere;
  int arrived = 0;
  auto meet = [&](standin::Call &) {
    QMutexLocker locked(&lock);
    ++arrived;
    bothHere.wakeAll();
    const QDeadlineTimer deadline(5000);
    while (arrived < 2 && bothHere.wait(&lock, deadline)) {}
    return arrived >= 2 ? standin::ok() : standin::fail(1, QStringLiteral("没有并行"));
  };
  backend->registry().add(QStringLiteral("test.meet"), meet);
  initialised(*backend, {{"method", "api.pid.get"}});
  Http http(backend->port());
  QNetworkReply *first = http.post({{"method", "test.meet"}});
  QNetworkReply *second = http.post({{"method", "test.meet"}});
  QTRY_VERIFY_WITH_TIMEOUT(finished(first) && finished(second), testing::kComesWithinMs);
  QCOMPARE(replyJson(first).value("code", -99), 0);
  QCOMPARE(replyJson(second).value("code", -99), 0);
}

// Slow methods (password hashing and the like) never take the last worker.
void StandinServingTest::slowMethodsLeaveAWorkerFree()
{
  auto backend = startedBackend([](standin::Options &o) { o.workerThreads = 2; });
  QVERIFY(backend);
  auto started = std::make_shared<std::atomic<int>>(0);
  backend->registry().add(QStringLiteral("test.heavy"), sleeper(800, started), standin::Cost::Slow);
  initialised(*backend, {{"method", "api.pid.get"}});
  Http http(backend->port());
  QList<QNetworkReply *> heavy;
  for (int i = 0; i < 3; ++i)
    heavy.append(http.post({{"method", "test.heavy"}}));
  // One heavy request runs (the slow lane keeps the other worker free) and the others were sent
  // with it.
  QTRY_COMPARE_WITH_TIMEOUT(started->load(), 1, testing::kComesWithinMs);
  QNetworkReply *quick = http.post({{"method", "api.pid.get"}});
  QTRY_VERIFY_WITH_TIMEOUT(finished(quick), testing::kComesWithinMs);
  for (QNetworkReply *reply : heavy)
    QVERIFY(!finished(reply));
  QTRY_VERIFY_WITH_TIMEOUT(std::all_of(heavy.cbegin(), heavy.cend(), finished), testing::kComesWithinMs);
}

void StandinServingTest::statusStreamKeepsPaceUnderLoad()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  backend->registry().setStatusProvider([](Backend &, const QString &name) {
    return Json{{"name", name.toStdString()}};
  });
  backend->registry().add(QStringLiteral("test.slow"), sleeper(3000));
  initialised(*backend, {{"method", "api.pid.get"}});
  QWebSocket socket;
  QSignalSpy messages(&socket, &QWebSocket::textMessageReceived);
  QVERIFY(openStatusStream(socket, backend->port()));
  socket.sendTextMessage(QStringLiteral("1.2.3.4"));
  QVERIFY(messages.wait(testing::kComesWithinMs));

  Http http(backend->port());
  QList<QNetworkReply *> slow;
  // Every worker busy (there are at most four).
  for (int i = 0; i < 4; ++i)
    slow.append(http.post({{"method", "test.slow"}}));
  messages.clear();
  QTRY_VERIFY2_WITH_TIMEOUT(messages.size() >= 2, qPrintable(QString::number(messages.size())),
                            testing::kComesWithinMs);
  QVERIFY(!std::all_of(slow.cbegin(), slow.cend(), finished));
  QTRY_VERIFY_WITH_TIMEOUT(std::all_of(slow.cbegin(), slow.cend(), finished), 20000);
}

// The client of a running request goes away: the answer has nowhere to go, and nothing breaks.
void StandinServingTest::clientGoneWhileItsRequestRuns()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  QSemaphore running;
  std::atomic<int> ended{0};
  backend->registry().add(QStringLiteral("test.slow"), [&running, &ended](standin::Call &) {
    running.release();
    QThread::msleep(600);
    ++ended;
    return standin::ok();
  });
  initialised(*backend, {{"method", "api.pid.get"}});
  const QByteArray body = formBody({{"method", {}, "test.slow"}});
  for (int i = 0; i < 3; ++i) {
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    QSignalSpy connected(&socket, &QAbstractSocket::connected);
    socket.connectToHost(QHostAddress::LocalHost, backend->port());
    QVERIFY(connected.wait(testing::kComesWithinMs));
    socket.write("POST /api_v1 HTTP/1.1\r\n" + ownHost(backend->port()) +
                 "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QTRY_COMPARE_WITH_TIMEOUT(running.available(), 1, testing::kComesWithinMs);
    running.acquire();
    socket.abort();
  }
  // Every answer has gone to its closed connection.
  QTRY_COMPARE_WITH_TIMEOUT(ended.load(), 3, testing::kComesWithinMs);
  JSON_COMPARE(postJson(backend->port(), {{"method", "api.pid.get"}})["code"], 0);
}

// Clients that hang up mid-body, right after their answer with bytes still on the way, or after a
// refusal leave the server without a word about reading a closed connection.
void StandinServingTest::closedConnectionsLeaveNoWarnings()
{
  QTest::failOnWarning(QRegularExpression(QStringLiteral("not open")));
  auto backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
  const QByteArray body = formBody({{"method", {}, "api.pid.get"}});
  const QByteArray head =
      "POST /api_v1 HTTP/1.1\r\n" + ownHost(backend->port()) + "Content-Type: multipart/form-data; boundary=XyZ\r\n";
  const QList<QByteArray> sends{
      // a whole request that asks to close, then more bytes
      head + "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body +
          "GET / HTTP/1.1\r\n",
      // half a body
      head + "Content-Length: " + QByteArray::number(body.size() + 500) + "\r\n\r\n" + body,
      // a body past the limit, refused while it is still coming
      head + "Content-Length: 999999999999\r\n\r\n" + QByteArray(64 * 1024, 'x'),
      // two requests at once
      head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body + head +
          "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
  };
  for (int round = 0; round < 5; ++round) {
    for (const QByteArray &bytes : sends) {
      QTcpSocket socket;
      socket.setProxy(QNetworkProxy::NoProxy);
      QSignalSpy connected(&socket, &QAbstractSocket::connected);
      socket.connectToHost(QHostAddress::LocalHost, backend->port());
      QVERIFY(connected.wait(testing::kComesWithinMs));
      socket.write(bytes);
      QVERIFY(socket.waitForBytesWritten(testing::kComesWithinMs));
      if (round % 2 == 0) {
        QSignalSpy answered(&socket, &QIODevice::readyRead);
        (void)answered.wait(300);
        socket.write("more bytes after the answer\r\n\r\n");
        socket.flush();
      }
      // A client that hangs up politely, and one that drops the connection.
      if (round % 3 == 1) {
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
          QVERIFY(socket.waitForDisconnected(testing::kComesWithinMs));
      } else {
        socket.abort();
      }
    }
    // Clients that keep their connection open between requests, then close it.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    for (int i = 0; i < 3; ++i) {
      QNetworkReply *reply =
          startPost(manager, backend->port(), {{QStringLiteral("method"), QStringLiteral("api.pid.get")}});
      QTRY_VERIFY(reply->isFinished());
      reply->deleteLater();
    }
    manager.clearConnectionCache();
  }
  // Answered after everything the closed connections sent has been seen.
  JSON_COMPARE(postJson(backend->port(), {{"method", "api.pid.get"}})["code"], 0);
}

// Each failure at an account makes its next login wait longer (step 150 ms, doubled, at most
// 600 ms here); the right password still gets in.
void StandinServingTest::loginDelayGrowsPerFailure()
{
  auto backend = startedBackend([](standin::Options &o) {
    o.loginDelayStepMs = 150;
    o.loginDelayCapMs = 600;
  });
  QVERIFY(backend);
  initialised(*backend, {{"method", "admin.add"}, {"username", "root"}, {"password", "right"}});
  auto login = [&](const char *user, const char *password, qint64 *elapsed) {
    QElapsedTimer clock;
    clock.start();
    const Json answer = backend->handle(
        {{"method", "admin.login"}, {"username", user}, {"password", password}, {"version", "26.07.05"}});
    *elapsed = clock.elapsed();
    return answer.value("code", -99);
  };
  standin::FailureThrottle &throttle = backend->loginThrottle();
  qint64 elapsed = 0;
  const int expected[] = {0, 150, 300, 600, 600};
  for (int wait : expected) {
    QCOMPARE(throttle.delayFor(QStringLiteral("root")), wait);
    QVERIFY(login("root", "wrong", &elapsed) != 0);
    QVERIFY2(elapsed >= wait, qPrintable(QStringLiteral("%1 < %2").arg(elapsed).arg(wait)));
  }
  // Another account is not slowed down by these failures.
  QCOMPARE(throttle.delayFor(QStringLiteral("nobody")), 0);
  login("nobody", "wrong", &elapsed);
  QCOMPARE(throttle.delayFor(QStringLiteral("nobody")), 150);
  QCOMPARE(login("root", "right", &elapsed), 0);
  QVERIFY(elapsed >= 600);
  // A success forgets the failures.
  QCOMPARE(throttle.delayFor(QStringLiteral("root")), 0);
}

// While a login waits out its delay, other requests are served, also on a single free worker.
void StandinServingTest::deferredLoginHoldsNoWorker()
{
  auto backend = startedBackend([](standin::Options &o) {
    o.workerThreads = 2;
    o.loginDelayStepMs = 3000;
    o.loginDelayCapMs = 3000;
  });
  QVERIFY(backend);
  initialised(*backend, {{"method", "admin.add"}, {"username", "root"}, {"password", "right"}});
  backend->loginThrottle().recordFailure(QStringLiteral("root"));
  // Counts the logins that reached their handler (each first run ends in its deferral).
  auto arrived = std::make_shared<std::atomic<int>>(0);
  const standin::Handler login = *backend->registry().find(QStringLiteral("admin.login"));
  backend->registry().replace(QStringLiteral("admin.login"), [login, arrived](standin::Call &call) {
    if (!call.deferred)
      ++*arrived;
    return login(call);
  });
  Http http(backend->port());
  QList<QNetworkReply *> logins;
  for (int i = 0; i < 4; ++i)
    logins.append(
        http.post({{"method", "admin.login"}, {"username", "root"}, {"password", "right"}, {"version", "26.07.05"}}));
  QTRY_COMPARE_WITH_TIMEOUT(arrived->load(), 4, testing::kComesWithinMs);
  QNetworkReply *quick = http.post({{"method", "api.pid.get"}});
  QTRY_VERIFY_WITH_TIMEOUT(finished(quick), testing::kComesWithinMs);
  QVERIFY(!std::any_of(logins.cbegin(), logins.cend(), finished));
  QTRY_VERIFY_WITH_TIMEOUT(std::all_of(logins.cbegin(), logins.cend(), finished), testing::kComesWithinMs);
  for (QNetworkReply *reply : logins)
    QCOMPARE(replyJson(reply).value("code", -99), 0);
}

void StandinServingTest::exitNeedsTokenOnceAnAdministratorExists()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  QSignalSpy exits(backend.get(), &Backend::exitRequested);
  // Nobody to sign in yet: the backend may be stopped as before.
  JSON_COMPARE(backend->handle({{"method", "api.exit"}})["code"], 0);
  QVERIFY(exits.wait(testing::kComesWithinMs));

  initialised(*backend, {{"method", "admin.add"}, {"username", "root"}, {"password", "right"}});
  exits.clear();
  const Json refused = postJson(backend->port(), {{"method", "api.exit"}});
  QCOMPARE(refused.value("code", 0), -2);
  QCOMPARE(postJson(backend->port(), {{"method", "api.exit"}, {"access_token", "forged"}}).value("code", 0), -2);
  // An open method named first does not carry a second name past the login check.
  const Json twice = postJson(backend->port(), {{"method", "admin.auth"}, {"method", "host.search"}});
  QVERIFY(twice.value("code", 0) != 0 && !twice.contains("host_list"));
  QVERIFY(testing::staysTrueFor(400, [&exits] { return exits.isEmpty(); }));

  const Json login = backend->handle(
      {{"method", "admin.login"}, {"username", "root"}, {"password", "right"}, {"version", "26.07.05"}});
  const auto data =
      Backend::decryptFromClient(QString::fromStdString(login["data"].get<std::string>()), backend->sharedKey());
  QVERIFY(data);
  const QString token = QString::fromStdString(Json::parse(data->toStdString()).value("access_token", ""));
  JSON_COMPARE(postJson(backend->port(), {{"method", "api.exit"}, {"access_token", token}})["code"], 0);
  QVERIFY(exits.wait(testing::kComesWithinMs));
}

// A sample picture is made when first asked for, not at the start, and then kept: asked for by
// several clients at the same moment, it is made once and all get the same bytes; over GET it comes
// as the PNG it is.
void StandinServingTest::picturesAreMadeOnFirstRequestOnce()
{
  auto backend = startedBackend();
  QVERIFY(backend);
  auto made = std::make_shared<std::atomic<int>>(0);
  backend->registry().addStatic(
      QStringLiteral("/static/test/slow.png"),
      [made] {
        ++*made;
        QThread::msleep(100); // long enough for every asker to arrive meanwhile
        return standin::drawAiPicture();
      },
      QByteArrayLiteral("image/png"));
  QCOMPARE(made->load(), 0);
  QList<QByteArray> got(4);
  std::vector<std::unique_ptr<QThread>> askers;
  for (int i = 0; i < 4; ++i) {
    askers.emplace_back(QThread::create([&backend, &got, i] {
      got[i] = backend->registry()
                   .staticFile(QStringLiteral("/static/test/slow.png"))
                   .value_or(QPair<QByteArray, QByteArray>())
                   .first;
    }));
    askers.back()->start();
  }
  for (auto &asker : askers)
    QVERIFY(asker->wait(10000));
  QCOMPARE(made->load(), 1);
  for (const QByteArray &bytes : std::as_const(got))
    QCOMPARE(bytes, got.first());

  Http http(backend->port());
  QNetworkReply *reply = http.manager.get(
      QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/static/test/slow.png").arg(backend->port()))));
  QTRY_VERIFY_WITH_TIMEOUT(finished(reply), testing::kComesWithinMs);
  QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), QByteArray("image/png"));
  const QByteArray served = reply->readAll();
  QVERIFY(served.startsWith("\x89PNG\r\n\x1a\n"));
  QCOMPARE(served, got.first());
  QCOMPARE(made->load(), 1);
  reply->deleteLater();
}

TARVIK_TEST_GUILESS_MAIN(StandinServingTest)
#include "test_standin_serving.moc"

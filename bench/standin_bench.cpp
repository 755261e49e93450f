// Prints what the stand-in's hostile cases cost: folding n distinct field names, a search with a
// long id or keyword list, and the wait of a quick request among 200 simultaneous logins.

#include "standin_backend/standin.h"
#include "tests/support/multipart_post.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using standin::Json;

namespace {

// Runs `work` synchronously and returns its wall time in whole milliseconds, so sub-millisecond
// costs print as 0.
qint64 timed(const std::function<void()> &work)
{
  QElapsedTimer clock;
  clock.start();
  work();
  return clock.elapsed();
}

// Returns the pending reply at once; the caller polls `isFinished()` through `waitFor` rather than
// blocking.
QNetworkReply *post(QNetworkAccessManager &manager, quint16 port, const QList<QPair<QByteArray, QByteArray>> &fields)
{
  return testing::postMultipart(manager, port, fields);
}

// Spins the event loop, waiting up to 5 ms per round for new events, until `done` holds; there is
// no timeout, so a condition that never becomes true hangs the bench.
void waitFor(const std::function<bool()> &done)
{
  while (!done())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);

  // Each round builds parts with distinct names only and times the fold by itself, with no server
  // or HTTP, so the three figures show how its cost grows with the number of names.
  for (int count : {10000, 40000, 100000}) {
    QList<standin::FormPart> parts;
    for (int i = 0; i < count; ++i)
      parts.append(standin::FormPart{QStringLiteral("field_%1").arg(i), {}, {}, "v"});
    Json folded;
    const qint64 ms = timed([&] { standin::foldParts(parts, folded); });
    std::printf("fold %6d distinct names: %5lld ms\n", count, static_cast<long long>(ms));
  }

  standin::Options options;
  options.port = 0;
  options.databasePath = QStringLiteral(":memory:");
  standin::Backend backend(options);
  const quint16 port = backend.start();
  if (port == 0)
    return 1;
  // The backend is initialised and given 200 websites through direct calls before any timing, so
  // both searches run over rows.
  backend.handle({{"method", "api.init"}, {"agent_id", "1000"}});
  const Json none = Json::object();
  standin::Call call{backend, none, backend.database()};
  for (int i = 0; i < 200; ++i)
    standin::addWebsite(call, {{"domain", "site" + std::to_string(i) + ".com"}, {"host_id", 1}});

  // The ids are strings, as form fields would carry them.
  Json ids = Json::array();
  for (int i = 0; i < 40000; ++i)
    ids.push_back(std::to_string(i));
  std::printf("web.search with 40000 ids: %5lld ms\n", static_cast<long long>(timed([&] {
                backend.handle({{"method", "web.search"}, {"limit", "20"}, {"ids", ids}});
              })));
  Json words = Json::array();
  for (int i = 0; i < 100000; ++i)
    words.push_back("word" + std::to_string(i));
  std::printf("web.search with 100000 keywords: %5lld ms\n", static_cast<long long>(timed([&] {
                backend.handle({{"method", "web.search"}, {"limit", "20"}, {"keywords", words}});
              })));

  // 200 logins on connections of their own (a network manager would queue them on six), then a
  // quick request from another client.
  backend.handle({{"method", "admin.add"}, {"username", "root"}, {"password", "right"}});
  // The boundary `XyZ` here must match the one in the Content-Type header below, and
  // Content-Length is computed from `body`, so the body can be edited without recounting.
  QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"method\"\r\n\r\nadmin.login\r\n"
                    "--XyZ\r\nContent-Disposition: form-data; name=\"username\"\r\n\r\nroot\r\n"
                    "--XyZ\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\nright\r\n"
                    "--XyZ\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n26.07.05\r\n--XyZ--\r\n";
  const QByteArray request = "POST /api_v1 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                             "\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
                             "Content-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body;
  std::vector<std::unique_ptr<QTcpSocket>> logins;
  int answered = 0;
  QElapsedTimer clock;
  clock.start();
  // Every login gets its own socket so all 200 reach the server at once; `answered` counts each
  // read chunk that contains the status line text.
  for (int i = 0; i < 200; ++i) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(socket.get(), &QIODevice::readyRead, [&answered, s = socket.get()] {
      if (s->readAll().contains("HTTP/1.1"))
        ++answered;
    });
    socket->connectToHost(QHostAddress::LocalHost, port);
    socket->write(request);
    logins.push_back(std::move(socket));
  }
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QElapsedTimer quickClock;
  QNetworkReply *quick = nullptr;
  // The quick request is sent 100 ms after the logins were written, so it lands while they are
  // queued; its own clock starts only then.
  QTimer::singleShot(100, [&] {
    quickClock.start();
    quick = post(manager, port, {{"method", "api.pid.get"}});
  });
  // The quick request is waited for first, then all logins; neither wait has a timeout.
  waitFor([&] { return quick && quick->isFinished(); });
  const qint64 quickMs = quickClock.elapsed();
  waitFor([&] { return answered == 200; });
  std::printf("200 simultaneous logins: all answered in %lld ms; a quick request among them in %lld ms\n",
              static_cast<long long>(clock.elapsed()), static_cast<long long>(quickMs));
  return 0;
}

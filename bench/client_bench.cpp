// The request client's cost against the stand-in backend, which runs in a child process on a free
// loopback port so that the CPU figures are the client's alone.
//
//   build/bench/client_bench [small-count]
//
// Prints wall time and CPU time (user + system, all threads of this process) for: small requests
// one after the other, small requests all at once, one large answer (about 4.4 MB) decoded into a
// map and taken as text, and the same posts made raw with one network manager as the floor.

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kLargeRecords = 4000;
constexpr int kLargeRounds = 10;
constexpr int kParallel = 200;

double cpuMs()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void measure(const char *name, int count, const std::function<void()> &run)
{
  const double cpuBefore = cpuMs();
  QElapsedTimer wall;
  wall.start();
  run();
  const double wallMs = wall.nsecsElapsed() / 1e6;
  const double cpu = cpuMs() - cpuBefore;
  std::printf("%-34s %6d  wall %9.1f ms (%8.3f each)  cpu %9.1f ms (%8.3f each)\n", name, count, wallMs, wallMs / count,
              cpu, cpu / count);
  std::fflush(stdout);
}

// Website-like records: texts in Chinese and Latin, numbers, a nested map and a list.
standin::Json largeAnswer()
{
  standin::Json list = standin::Json::array();
  for (int i = 0; i < kLargeRecords; ++i) {
    const std::string n = std::to_string(i);
    standin::Json record = standin::Json::object();
    record["id"] = i;
    record["domain"] = "www.example" + n + ".com;example" + n + ".com";
    record["title"] = "这是一个用于测量的网站标题 " + n;
    record["host_id"] = i % 7;
    record["host_name"] = "192.168.1." + std::to_string(i % 255);
    record["status"] = 1;
    record["ssl"] = i % 2 == 0;
    record["up_time"] = 1700000000 + i;
    record["config"] = standin::Json{{"php", "8.1"}, {"path", "/www/wwwroot/site" + n}, {"ratio", 0.25 * i}};
    record["desc"] = std::string(760, 'x');
    record["tags"] = standin::Json::array({"a", "b", "中文"});
    list.push_back(std::move(record));
  }
  return standin::ok({{"web_list", std::move(list)}, {"total", kLargeRecords}});
}

int serve()
{
  standin::Options options;
  options.port = 0;
  options.databasePath = QStringLiteral(":memory:");
  standin::Backend backend(options);
  // Only the client is measured: the methods below need no login.
  backend.registry().setGuard({}, {});
  backend.registry().add(QStringLiteral("bench.small"), [](standin::Call &call) {
    return standin::ok({{"echo", call.text("name").toStdString()}, {"pid", 1}});
  });
  const standin::Json large = largeAnswer();
  backend.registry().add(QStringLiteral("bench.large"), [large](standin::Call &) { return large; });
  const quint16 port = backend.start();
  std::printf("%u\n", unsigned(port));
  std::fflush(stdout);
  return port ? QCoreApplication::exec() : 1;
}

tarvik::Json smallRequest()
{
  tarvik::Json request = tarvik::apiRequest("bench.small");
  request["name"] = "测量";
  request["page"] = 1;
  request["ids"] = tarvik::Json::array({3, 5, 8});
  return request;
}

// The same exchange with nothing of the client around it: one manager, a fixed body, and the one
// JSON parse of the answer that any client must make (with the fastest reader at hand).
QCoro::Task<qsizetype> rawPost(QNetworkAccessManager *manager, const char *method)
{
  static const QByteArray boundary = "----BenchBoundary0123456789";
  QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"method\"\r\n\r\n" + method + "\r\n";
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n" + QByteArray("测量") + "\r\n";
  body += "--" + boundary + "--\r\n";
  QNetworkRequest request(QUrl(tarvik::backendBaseUrl + QStringLiteral("/api_v1")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + boundary);
  QNetworkReply *reply = manager->post(request, body);
  co_await reply;
  const QByteArray answer = reply->readAll();
  const tarvik::Json parsed = tarvik::parseJson(answer);
  reply->deleteLater();
  co_return parsed.is_object() ? answer.size() : -1;
}

int run(int smallCount)
{
  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
  if (!server.waitForReadyRead(30000)) {
    std::fprintf(stderr, "the stand-in did not start\n");
    return 1;
  }
  const uint port = server.readLine().trimmed().toUInt();
  if (port == 0) {
    std::fprintf(stderr, "the stand-in did not listen\n");
    return 1;
  }
  tarvik::backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);

  // The first request initialises the backend; it is not part of any figure.
  const tarvik::Json first = QCoro::waitFor(tarvik::callApi(smallRequest()));
  if (!tarvik::isSuccess(first)) {
    std::fprintf(stderr, "first request failed: %s\n", qPrintable(tarvik::answerMessage(first)));
    return 1;
  }

  measure("small, one after the other", smallCount, [&] {
    for (int i = 0; i < smallCount; ++i)
      QCoro::waitFor(tarvik::callApi(smallRequest()));
  });
  measure("small, all at once", kParallel, [&] {
    std::vector<QCoro::Task<tarvik::Json>> running;
    for (int i = 0; i < kParallel; ++i)
      running.push_back(tarvik::callApi(smallRequest()));
    for (auto &task : running)
      QCoro::waitFor(std::move(task));
  });
  qsizetype largeSize = 0;
  measure("large answer as a map", kLargeRounds, [&] {
    for (int i = 0; i < kLargeRounds; ++i) {
      const tarvik::Json answer = QCoro::waitFor(tarvik::callApi(tarvik::apiRequest("bench.large")));
      largeSize = qsizetype(answer["web_list"].size());
    }
  });
  measure("large answer as text", kLargeRounds, [&] {
    for (int i = 0; i < kLargeRounds; ++i) {
      QCoro::waitFor(tarvik::sendApiRequest(tarvik::apiRequest("bench.large")));
    }
  });

  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  measure("raw post, small", smallCount, [&] {
    for (int i = 0; i < smallCount; ++i)
      QCoro::waitFor(rawPost(&manager, "bench.small"));
  });
  qsizetype rawSize = 0;
  measure("raw post, large (one parse)", kLargeRounds, [&] {
    for (int i = 0; i < kLargeRounds; ++i)
      rawSize = QCoro::waitFor(rawPost(&manager, "bench.large"));
  });
  std::printf("large answer: %lld bytes, %lld records\n", static_cast<long long>(rawSize),
              static_cast<long long>(largeSize));

  server.kill();
  server.waitForFinished(3000);
  return 0;
}

} // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.contains(QStringLiteral("--serve")))
    return serve();
  const int smallCount = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 1000;
  return run(smallCount);
}

#pragma once

// The stand-in and the client of the list benches, started the same way in each.

#include "bench/bench_rounds.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QString>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace bench {

// A list bench: the application, the stand-in with its database in memory (TARVIK_BENCH_DB keeps
// the filled database at that path instead, to look at its plans by hand), and what it measures:
// `count` rows (first argument, 100,000 by default) over `rounds` timed rounds (second argument,
// 50 by default). The stand-in serves from a thread of its own, as in the application, so that its
// sockets do not wait for the client's thread.
class ListBench {
public:
  ListBench(int &argc, char *argv[]) : m_app(argc, argv), m_backend(options())
  {
    if (argc > 1)
      count = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
      rounds = std::max(1, std::atoi(argv[2]));
  }

  ~ListBench()
  {
    if (!m_serverThread.isRunning())
      return;
    // Stopped on its own thread, then handed back so that it ends where it began.
    QThread *home = m_app.thread();
    QMetaObject::invokeMethod(
        &m_backend,
        [this, home] {
          m_backend.stop();
          m_backend.moveToThread(home);
        },
        Qt::BlockingQueuedConnection);
    m_serverThread.quit();
    m_serverThread.wait();
  }

  standin::Backend &backend() { return m_backend; }

  // Starts the stand-in, fills it with `fill` (timed; `filled` says with what), then points the
  // request client at it and sends the first request, which starts the session ("api.init" once),
  // so that no figure includes it. A bench without its stand-in has nothing to measure: it ends.
  void start(const std::function<void(standin::Backend &, int)> &fill, const QString &filled)
  {
    m_serverThread.setObjectName(QStringLiteral("bench-backend"));
    m_backend.moveToThread(&m_serverThread);
    m_serverThread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        &m_backend, [this, &port] { port = m_backend.start(); }, Qt::BlockingQueuedConnection);
    if (port == 0) {
      std::fprintf(stderr, "the stand-in could not listen\n");
      std::exit(1);
    }
    const double fillMs = timedMs([&] { fill(m_backend, count); });
    std::printf("%s filled in %.0f ms\n", filled.toUtf8().constData(), fillMs);
    tarvik::backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QCoro::waitFor(tarvik::callApi(tarvik::apiRequest("api.pid.get")));
  }

  int count = 100000;
  int rounds = 50;

private:
  static standin::Options options()
  {
    standin::Options options;
    options.port = 0;
    options.databasePath = qEnvironmentVariable("TARVIK_BENCH_DB", QStringLiteral(":memory:"));
    return options;
  }

  QCoreApplication m_app;
  standin::Backend m_backend;
  QThread m_serverThread;
};

} // namespace bench

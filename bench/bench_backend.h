#pragma once

// The stand-in and the client of the list benches, started the same way in each.

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "standin_backend/standin.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

// What a list bench measures: `count` rows (first argument, 100,000 by default) over `rounds`
// timed rounds (second argument, 50 by default).
struct ListBenchArgs {
  int count = 100000;
  int rounds = 50;
};

inline ListBenchArgs listBenchArgs(int argc, char *argv[])
{
  ListBenchArgs args;
  if (argc > 1)
    args.count = std::max(1, std::atoi(argv[1]));
  if (argc > 2)
    args.rounds = std::max(1, std::atoi(argv[2]));
  return args;
}

// A stand-in on a free loopback port with its database in memory; TARVIK_BENCH_DB keeps the
// filled database at that path instead (to look at its plans by hand).
inline standin::Options backendOptions()
{
  standin::Options options;
  options.port = 0;
  options.databasePath = qEnvironmentVariable("TARVIK_BENCH_DB", QStringLiteral(":memory:"));
  return options;
}

// Starts `backend`; a bench without its stand-in has nothing to measure, so it ends there.
inline quint16 startBackend(standin::Backend &backend)
{
  const quint16 port = backend.start();
  if (port == 0) {
    std::fprintf(stderr, "the stand-in could not listen\n");
    std::exit(1);
  }
  return port;
}

// Points the request client at the stand-in on `port` and sends the first request, which starts
// the session ("api.init" once), so that no figure includes it.
inline void connectClient(quint16 port)
{
  tarvik::backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
  QCoro::waitFor(tarvik::callApi(tarvik::apiRequest("api.pid.get")));
}

} // namespace bench

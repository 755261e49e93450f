#pragma once

// The stand-in of a bench that calls its methods itself, the way the tests do.

#include "standin_backend/standin.h"

#include <memory>

namespace bench {

// A stand-in with its database in memory, listening on a free port, past its first "api.init";
// null when it cannot listen.
inline std::unique_ptr<standin::Backend> startedInMemory()
{
  standin::Options options;
  options.port = 0;
  options.databasePath = QStringLiteral(":memory:");
  auto backend = std::make_unique<standin::Backend>(options);
  if (backend->start() == 0)
    return nullptr;
  backend->handle({{"method", "api.init"}, {"agent_id", "1000"}});
  return backend;
}

} // namespace bench

#include "servers/register.h"

#include "core/shell/route_table.h"

namespace tarvik {

void registerServerPages()
{
  registerServerListRoutes();
  registerKeyAndCdnRoutes();
  registerSeoRoutes();
}

} // namespace tarvik

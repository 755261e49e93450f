#include "servers/register.h"

namespace tarvik {

void registerServerPages()
{
  registerServerListRoutes();
  registerKeyAndCdnRoutes();
}

} // namespace tarvik

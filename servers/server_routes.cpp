#include "servers/register.h"

namespace tarvik {

void registerServerListRoutes()
{
}

} // namespace tarvik

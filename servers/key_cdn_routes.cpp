#include "servers/register.h"

namespace tarvik {

void registerKeyAndCdnRoutes()
{
}

} // namespace tarvik

#include "core/accounts/register.h"

namespace tarvik {

void registerAccountPages()
{
}

} // namespace tarvik

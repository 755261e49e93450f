#include "site_packs/register.h"

namespace tarvik {

void registerSitePackPages()
{
}

} // namespace tarvik

#include "standin_backend/standin.h"

namespace standin {

void registerAllMethods(Registry &r)
{
  registerCoreMethods(r);
  registerAccountMethods(r);
  registerSitePackMethods(r);
  registerServerMethods(r);
  registerKeyCdnMethods(r);
}

} // namespace standin

#include "standin_backend/standin.h"

namespace standin {

// Migration numbers in use (take the next free one; never reuse a number):
//   1  accounts: secrets re-sealed under the own key
//   2  servers: passwords re-sealed under the own key
//   3  key pairs and Cloudflare accounts: secrets re-sealed under the own key
//   4  accounts: the table of failed logins dropped
void registerAllMethods(Registry &r)
{
  registerCoreMethods(r);
  registerAccountMethods(r);
  registerSitePackMethods(r);
  registerServerMethods(r);
  registerKeyCdnMethods(r);
  registerInstallMethods(r);
}

} // namespace standin

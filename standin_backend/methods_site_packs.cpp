#include "standin_backend/standin.h"

namespace standin {

void registerSitePackMethods(Registry &)
{
}

} // namespace standin

#include "standin_backend/standin.h"

namespace standin {

void registerKeyCdnMethods(Registry &)
{
}

} // namespace standin

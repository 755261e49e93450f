#include "standin_backend/standin.h"

namespace standin {

void registerServerMethods(Registry &)
{
}

} // namespace standin

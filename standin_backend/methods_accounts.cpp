#include "standin_backend/standin.h"

namespace standin {

void registerAccountMethods(Registry &)
{
}

} // namespace standin

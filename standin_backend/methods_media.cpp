#include "standin_backend/standin.h"

namespace standin {

// Image albums and images, code-snippet groups and snippets, publish tasks.
void registerMediaMethods(Registry &)
{
}

} // namespace standin

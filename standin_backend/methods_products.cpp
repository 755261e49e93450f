#include "standin_backend/standin.h"

namespace standin {

// Products, their categories and tags, and the import and publish tasks.
void registerProductMethods(Registry &)
{
}

} // namespace standin

#pragma once

#include "core/base/json.h"

#include <QString>

namespace tarvik {

// "A > B > C": the names of a category's ancestors from its `path`, then its own name (article
// and product categories alike).
QString categoryChipLabel(const Json &entry);

} // namespace tarvik

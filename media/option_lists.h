#pragma once

#include "core/base/json.h"

// The id lists of the insert options ("group_ids", "album_ids"): ticks kept in the order given.
namespace tarvik {

bool listHolds(const Json &list, qint64 id);
// Appends `id` when `holds` and it is missing; removes it when not `holds`.
void setListHolds(Json &list, qint64 id, bool holds);
// A field's number as the options keep it: whole numbers as integers.
Json wholeNumberValue(double value);

} // namespace tarvik

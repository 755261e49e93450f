#pragma once

#include "core/base/json.h"

#include <QString>

// How a keywords field is read and shown, the same in every form that takes keywords.
namespace tarvik {

// The field's text as a list: full-width commas count as commas, and every piece is trimmed;
// empty and repeated pieces are dropped (the first of a repeat stays).
Json parseKeywordText(const QString &text);
// The list as the field shows it, joined by ",".
QString keywordText(const Json &keywords);

} // namespace tarvik

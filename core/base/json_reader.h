#pragma once

// Reading outside JSON text into a map, a few times faster than the library's own reader: a large
// answer (a thousand server records, 300 KB) is read on the interface thread while the page waits.
// It gives exactly what the library's reader gives for every text, the same value or a refusal.

#include "core/base/json.h"

#include <string_view>

namespace tarvik {

struct JsonRead {
  Json value; // discarded (`is_discarded()`) when the text is not JSON or nests too deep
  // True when the text is exactly what `value.dump()` writes: no blanks, strings escaped only where
  // the writer escapes and as it does, numbers written as it writes them, no key given twice.
  bool compact = false;
};

// One value and nothing after it but blanks; containers nested at most `maxDepth` deep. A leading
// byte-order mark is skipped, as the library does. Never throws.
JsonRead readJson(std::string_view text, int maxDepth = kMaxJsonDepth);

} // namespace tarvik

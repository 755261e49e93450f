#pragma once

#include "standin_backend/standin.h"

// How the website list's requests read a selection of websites, a flag and search words, shared
// with the other areas that read them so (ad code, link groups, SQL and TDK runs, publishing, the
// media and keyword lists).
namespace standin {

// The websites a selection names (`check_all`, `check_ids`, `uncheck_ids` under the list's
// filters, with `tap` when `withTap`), in id order: exactly what "web.search" lists under the same
// filters, everything the filters list minus the unticked ones, or the ticked ids. A selection
// that names nothing, or nothing that exists, is refused rather than read as "everything".
QList<qint64> selectedWebsiteIds(const Call &call, bool withTap);

// A flag sent as "true"/"false" (or 1/0); missing gives the fallback, anything else is refused.
bool requestFlag(const Call &call, const char *key, bool fallback);

// The search words of `keywords`: trimmed, blank and repeated ones left out. The product dialogs
// send one search text under the singular `keyword`, which counts word by word.
QStringList requestWords(const Call &call);

} // namespace standin

#pragma once

#include "standin_backend/clock.h"
#include "standin_backend/standin.h"

namespace standin {

// The articles a bulk request of the article list names: the ticked ids (`check_ids`), or, with
// `check_all`, every article that its filters (`status`, `keyword_id`, `cate_id`, `keywords`)
// match but the unticked ones (`uncheck_ids`). Refuses an empty tick list and more than 100,000.
QList<qint64> selectedArticles(const Call &call);

// Timed article tasks (配图, 改写) end, and an article queued for AI writing is written, when the
// stand-in's clock (clock.h) passes their time; a test moves that clock instead of waiting.
constexpr qint64 kArticleTaskMs = 3000;
constexpr qint64 kArticleWritingDelayMs = 3000;

} // namespace standin

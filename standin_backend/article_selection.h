#pragma once

#include "standin_backend/standin.h"

namespace standin {

// The articles a bulk request of the article list names: the ticked ids (`check_ids`), or, with
// `check_all`, every article that its filters (`status`, `keyword_id`, `cate_id`, `keywords`)
// match but the unticked ones (`uncheck_ids`). Refuses an empty tick list and more than 100,000.
QList<qint64> selectedArticles(const Call &call);

// Timed article tasks (配图, 改写) end when the clock passes their end; the clock is the wall clock
// moved on by what tests add, so a test makes a task end at once instead of waiting for it.
qint64 articleTaskNow();
void advanceArticleTaskClock(qint64 ms);
constexpr qint64 kArticleTaskMs = 3000;

} // namespace standin

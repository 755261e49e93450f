#pragma once

#include "standin_backend/clock.h"
#include "standin_backend/list_copy.h"
#include "standin_backend/standin.h"

namespace standin {

// The articles a bulk request of the article list names: the ticked ids (`check_ids`), or, with
// `check_all`, every article that its filters (`status`, `keyword_id`, `cate_id`, `keywords`)
// match but the unticked ones (`uncheck_ids`). Refuses an empty tick list and more than 100,000.
QList<qint64> selectedArticles(const Call &call);

// The article list's filters, as "article.search" and the selections of the bulk requests read
// them. Empty lists and zero ids filter nothing.
struct ArticleFilter {
  QList<qint64> statuses; // one of these statuses
  bool running = false;   // only articles with running work (being written, or with a message)
  qint64 keywordId = 0;
  qint64 cateId = 0;      // that category and every category below it
  QStringList words;      // each in the title, as LIKE '%word%' finds it
  QList<qint64> ids;      // only these
  QList<qint64> excluded; // none of these
};

// The articles the filter matches, newest first: their total and the ids from `offset`, at most
// `limit`. Served by the list's in-memory copy, so that neither words nor categories nor the depth
// of the page cost a scan; by SQL (findArticlesWithSql) where the copy cannot answer.
CopyPage findArticles(const Call &call, const ArticleFilter &filter, qint64 offset, qint64 limit);
CopyPage findArticlesWithSql(const Call &call, const ArticleFilter &filter, qint64 offset, qint64 limit);

// Timed article tasks (配图, 改写) end, and an article queued for AI writing is written, when the
// stand-in's clock (clock.h) passes their time; a test moves that clock instead of waiting.
constexpr qint64 kArticleTaskMs = 3000;
constexpr qint64 kArticleWritingDelayMs = 3000;

} // namespace standin

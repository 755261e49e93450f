#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

// The dialogs the article list opens for its operations. Several belong to the AI writing and
// media areas, which sit below this one; the list reaches them through here, and tests put fakes
// in their place. Each resolves to the dialog's result, or nothing when the operator closed it.
namespace tarvik {

struct ArticleListDialogs {
  using Opener = std::function<QCoro::Task<std::optional<Json>>()>;
  Opener aiWrite;       // the list of article maps it queued
  Opener insertCode;    // {"group_ids", "every", "max"}
  Opener insertImage;   // {"album_ids", "every", "replace", "align"}
  Opener rewrite;       // {"api_id", "script", "publish", "rewrite", "cate_keys", "cate_list"}
  Opener setCategory;   // {"reset", "cate_keys", "cate_list"}
  Opener exportOptions; // {"ext", "field", "clear_html", "prefix"}
  Opener publish;       // the publish setting map
  std::function<QCoro::Task<bool>()> importArticles; // true after an import
};

ArticleListDialogs &articleListDialogs();
// The dialogs as the application starts with them (tests restore these).
ArticleListDialogs defaultArticleListDialogs();

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

// The dialogs of the AI writing area that other areas open.
namespace tarvik {

// "GPT写文章": one writing job per row of titles and keywords. `start` may hold "keyword_list" (one
// row per keyword group) or "keywords" (one row). The article maps queued with
// "article.write.add", or nothing when closed without queueing.
QCoro::Task<std::optional<Json>> showAiWriteDialog(Json start);

// How a writing job is to be done. The title selects the mode: "智能改写", "智能辅写", "写作设置" or
// "关键词写文章". Closes with {"api_id", "script", "publish", "rewrite", "cate_keys", "cate_list"},
// or nothing.
struct AiWritingOptionsArgs {
  qint64 apiId = 0;
  Json cateKeys = nullptr;
  QString script;
};
QCoro::Task<std::optional<Json>> showAiWritingOptionsDialog(QString title, AiWritingOptionsArgs args = {});

} // namespace tarvik

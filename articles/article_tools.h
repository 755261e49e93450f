#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

// The eight tools of the article editor. Each reads the editor's article map, asks for its
// options where it needs them, sends one request (translation: one per text) under the spinner and
// writes the answer into the map; the editor then shows the new text. The tools never save.
namespace tarvik {

class ArticleEditPage;

enum class ArticleTool {
  Title,         // 生成标题
  Summary,       // 提取摘要
  AiKeywords,    // 智能提取
  LocalKeywords, // 本地提取
  Writing,       // 智能辅写
  Translation,   // 翻译
  Images,        // 图库配图
  Code,          // 插入代码
};

// Where the tools get their options from. Each resolves to the dialog's result map, or nothing
// when the operator closed it.
struct ArticleToolDialogs {
  std::function<QCoro::Task<std::optional<Json>>()> gptAccount;     // {"api_id"}
  std::function<QCoro::Task<std::optional<Json>>()> writingOptions; // {"api_id", "script"}
  std::function<QCoro::Task<std::optional<Json>>()> translation;    // {"api_name", "lan_from", "lan_to"}
  std::function<QCoro::Task<std::optional<Json>>()> insertImage;    // {"album_ids", "every", "replace", "align"}
  std::function<QCoro::Task<std::optional<Json>>()> insertCode;     // {"group_ids", "every", "max"}
  std::function<QCoro::Task<bool>()> confirmLocalKeywords;
};
// The dialogs in use: the writing options, the insertion options and the translation choice of the
// AI writing and media areas.
ArticleToolDialogs &articleToolDialogs();
// The dialogs as the application starts with them (tests restore these).
ArticleToolDialogs defaultArticleToolDialogs();

QCoro::Task<void> runArticleTool(QPointer<ArticleEditPage> page, ArticleTool tool);

} // namespace tarvik

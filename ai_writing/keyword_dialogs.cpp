#include "ai_writing/keyword_dialogs.h"

#include "ai_writing/ai_writing_dialogs.h"

namespace tarvik {

KeywordPageDialogs defaultKeywordPageDialogs()
{
  KeywordPageDialogs dialogs;
  dialogs.writingOptions = [](QString title, qint64 apiId, Json cateKeys, QString script) {
    return showAiWritingOptionsDialog(std::move(title), {.apiId = apiId, .cateKeys = std::move(cateKeys), .script = std::move(script)});
  };
  dialogs.publishToSites = [](Json, bool) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
  dialogs.aiWrite = [](Json start) -> QCoro::Task<void> { co_await showAiWriteDialog(std::move(start)); };
  return dialogs;
}

KeywordPageDialogs &keywordPageDialogs()
{
  static KeywordPageDialogs dialogs = defaultKeywordPageDialogs();
  return dialogs;
}

} // namespace tarvik

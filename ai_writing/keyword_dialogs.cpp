#include "ai_writing/keyword_dialogs.h"

namespace tarvik {

KeywordPageDialogs defaultKeywordPageDialogs()
{
  KeywordPageDialogs dialogs;
  dialogs.writingOptions = [](QString, qint64, Json, QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
  dialogs.publishToSites = [](Json, bool) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
  dialogs.aiWrite = [](Json) -> QCoro::Task<void> { co_return; };
  return dialogs;
}

KeywordPageDialogs &keywordPageDialogs()
{
  static KeywordPageDialogs dialogs = defaultKeywordPageDialogs();
  return dialogs;
}

} // namespace tarvik

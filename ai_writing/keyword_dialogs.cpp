/*
 * Supplies the default dialog openers for the keyword pages and keeps one shared, replaceable set
 * of them. Each field forwards its arguments to the matching dialog. aiWrite awaits the AI write
 * dialog and discards its result.
 */
#include "ai_writing/keyword_dialogs.h"

#include "ai_writing/ai_writing_dialogs.h"
#include "media/media_dialogs.h"

namespace tarvik {

KeywordPageDialogs defaultKeywordPageDialogs()
{
  KeywordPageDialogs dialogs;
  dialogs.writingOptions = [](QString title, qint64 apiId, Json cateKeys, QString script) {
    return showAiWritingOptionsDialog(std::move(title),
                                      {.apiId = apiId, .cateKeys = std::move(cateKeys), .script = std::move(script)});
  };
  dialogs.publishToSites = [](Json setting, bool scheduleRequired) {
    return showPublishToSitesDialog(std::move(setting), scheduleRequired);
  };
  dialogs.aiWrite = [](Json start) -> QCoro::Task<void> { co_await showAiWriteDialog(std::move(start)); };
  return dialogs;
}

KeywordPageDialogs &keywordPageDialogs()
{
  // The set is built once, on first use. Callers get a reference, so assigning a field swaps that
  // opener for every later caller.
  static KeywordPageDialogs dialogs = defaultKeywordPageDialogs();
  return dialogs;
}

} // namespace tarvik

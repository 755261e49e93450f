#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The dialogs the keyword pages open: the writing options, the publish setting and the AI write
// dialog. Tests put their own in place.
namespace tarvik {

struct KeywordPageDialogs {
  // {"api_id", "script", "cate_keys", "publish"} or nothing; `title` selects the dialog's mode.
  std::function<QCoro::Task<std::optional<Json>>(QString title, qint64 apiId, Json cateKeys, QString script)>
      writingOptions;
  // The publish setting, or nothing.
  std::function<QCoro::Task<std::optional<Json>>(Json setting, bool scheduleRequired)> publishToSites;
  // The AI write dialog with a start map; its result is not used.
  std::function<QCoro::Task<void>(Json start)> aiWrite;
};

KeywordPageDialogs &keywordPageDialogs();
KeywordPageDialogs defaultKeywordPageDialogs();

} // namespace tarvik

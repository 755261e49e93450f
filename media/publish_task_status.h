#pragma once

#include "core/base/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What a publish task's status line shows, worked out from its row and the latest progress texts.
namespace tarvik {

// The key the progress texts are filed under: the first 16 hex digits of the MD5 of
// "id_title_articleId".
QString publishStatusKey(const Json &row);

struct PublishStatusLine {
  enum class Mark { None, Done, Error, Busy };
  Mark mark = Mark::None;
  QString text;
  QStringList tags;    // 翻译, 插入图片, 插入代码: shown only when there is no text
  bool failed = false; // the row offers retry, draft, delete and copying its text
};

// Takes the row's progress text from `progress` when there is one, marks a due task as being
// published and a published one as done (writing `msg` into the row, where it stays until a retry
// clears it), then says what the line shows.
PublishStatusLine publishStatusLine(Json &row, const Json &progress, const QDateTime &now);

// A task whose text reports a failure, in whatever case or language, or whose status says so.
bool isFailedPublishTask(const Json &row);

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <optional>

// The link group detail page's rules without widgets: the rows of the batch input, and where the
// answers of a save put each row.
namespace tarvik {

// A link as the page edits and sends it; `error` is the backend's message after a failed save.
struct LinkRow {
  qint64 id = 0;
  qint64 gid = 0;
  QString txt;
  QString href;
  QString error;
};

// The batch text with every "\r\n" and "\r" made "\n" and every full-width bar "｜" made "|".
QString normalizeBatchText(QString text);

// The rows of a batch text: one per non-empty line, the keyword before the line's first "|" and
// the address after it (further bars belong to the address). A non-empty line without a bar is
// refused with a notice that names it.
struct BatchLinks {
  QList<LinkRow> rows;
  std::optional<QString> error;
};
BatchLinks parseBatchLinks(const QString &text, qint64 gid);

// After a save: the group's links as the backend now holds them, followed by the rows whose save
// failed, each with its message, so nothing typed is lost and nothing saved is shown twice.
QList<LinkRow> rowsAfterSave(const Json &savedLinks, const QList<LinkRow> &failed);

LinkRow linkRowFromJson(const Json &link);

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of the workbook road of the article import: which dropped file is taken, which
// article field each column holds, and when the import may start. Widget-free.
namespace tarvik {

// The choices of every column's drop-down, {"id", "name"} in their order: -1 (not imported),
// then title 0, summary 1, content 2, thumbnail 3, category 4, keywords 5, source 6, website 7
// and publishing time 8.
const Json &importFieldOptions();

// A refusal of the items dropped on the workbook area: more than one item, or a file that is not
// a workbook (its name must end in .xlsx or .csv, in any case). Nothing when it is taken.
std::optional<QString> checkWorkbookDrop(const QStringList &paths);

// The marks a header starts with: for each column, the last option whose name contains the
// column's name and whose field no earlier column took; -1 when none. Empty names match nothing.
QList<qint64> preselectMarks(const QStringList &head);

// A pick of field `id` for `column`: refused with "字段标记重复" (the column then unmarked) when
// another column carries that field; -1 unmarks the column.
std::optional<QString> pickMark(QList<qint64> &marks, int column, qint64 id);

// The import needs a title and a content column.
std::optional<QString> checkMarks(const QList<qint64> &marks);

} // namespace tarvik

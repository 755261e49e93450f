#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>

// The rows of the AI write dialog ({"title", "keywords"}, one article each), the text form in which
// the batch title dialog edits them, and the id ranges that start publishing the queued articles.
namespace tarvik {

// The rows a start map gives: one row per "keyword_list" entry (its keywords separated by ","),
// else one row with "keywords", else one empty row.
Json rowsFromStart(const Json &start);
// An empty row {"title": "", "keywords": []}.
Json emptyRow();
// A row is queued when it has a title or keywords.
bool isFilledRow(const Json &row);

// "title｜｜｜a,b\n" per row with a title, in order; rows without a title are left out.
QString batchTitleText(const Json &rows);
// The rows of a batch titles text: line ends made uniform, full-width bars read as plain ones,
// empty lines skipped; a line is split at its first "|||": the title before it (as typed), the
// keywords after it (parsed as a keywords field, further separators counting as commas). A line
// without a separator is a title alone.
Json rowsFromBatchText(const QString &text);

// One "article.publish.start" request: the ids from `minId` to `maxId` but `excludeIds`.
struct PublishRange {
  qint64 minId = 0;
  qint64 maxId = 0;
  QList<qint64> excludeIds;
  bool operator==(const PublishRange &) const = default;
};
// The fewest ranges that cover exactly `ids`, in ascending order: one start lists every id between
// the queued ones as excluded, unless that passes what the backend takes in one start (at most
// kMaxExcludedIds excluded, a span under kMaxPublishSpan); then the ids go in as few starts as fit.
inline constexpr qsizetype kMaxExcludedIds = 10000;
inline constexpr qint64 kMaxPublishSpan = 100000;
QList<PublishRange> publishRanges(QList<qint64> ids);
// The ids a range starts publishing.
qint64 publishedCount(const PublishRange &range);
// The notice when a start failed with `message` after `started` of `queued` articles were started:
// nothing started says so, a part started says it is a part.
QString publishStartFailure(qint64 started, qint64 queued, const QString &message);

} // namespace tarvik

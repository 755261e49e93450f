/*
 * Converts between the write dialog's rows, the start map and the batch title text, and groups
 * article ids into publish ranges. Keyword lists pass through parseKeywordText and keywordText on
 * the way in and out.
 */
#include "ai_writing/write_rows.h"

#include "ai_writing/keyword_text.h"

#include <QStringList>
#include <algorithm>

namespace tarvik {

Json emptyRow()
{
  return Json{{"title", ""}, {"keywords", Json::array()}};
}

Json rowsFromStart(const Json &start)
{
  Json rows = Json::array();
  const Json &groups = jsonAt(start, "keyword_list");
  if (groups.is_array()) {
    for (const Json &group : groups)
      rows.push_back(Json{{"title", ""}, {"keywords", parseKeywordText(jsonText(group))}});
    // A keyword_list array with no entries falls through to the single row below.
    if (!rows.empty())
      return rows;
  }
  Json row = emptyRow();
  const Json &keywords = jsonAt(start, "keywords");
  if (keywords.is_array())
    row["keywords"] = parseKeywordText(keywordText(keywords));
  rows.push_back(row);
  return rows;
}

bool isFilledRow(const Json &row)
{
  const Json &keywords = jsonAt(row, "keywords");
  return !jsonText(jsonAt(row, "title")).isEmpty() || (keywords.is_array() && !keywords.empty());
}

QString batchTitleText(const Json &rows)
{
  QString text;
  for (const Json &row : rows) {
    const QString title = jsonText(jsonAt(row, "title"));
    if (title.isEmpty())
      continue;
    text += title;
    const Json &keywords = jsonAt(row, "keywords");
    if (keywords.is_array() && !keywords.empty())
      text += QStringLiteral("｜｜｜") + keywordText(keywords);
    text += u'\n';
  }
  return text;
}

Json rowsFromBatchText(const QString &text)
{
  QString uniform = text;
  uniform.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  uniform.replace(u'\r', u'\n');
  // Full-width bars become plain ones before the split, so "｜｜｜" and "|||" both act as the
  // separator.
  uniform.replace(u'｜', u'|');
  const QString separator = QStringLiteral("|||");
  Json rows = Json::array();
  for (const QString &line : uniform.split(u'\n')) {
    if (line.isEmpty())
      continue;
    const qsizetype at = line.indexOf(separator);
    Json row = emptyRow();
    row["title"] = toStd(at < 0 ? line : line.left(at));
    // Further separators on the line part keywords as commas do.
    if (at >= 0)
      row["keywords"] = parseKeywordText(line.mid(at + separator.size()).replace(separator, QStringLiteral(",")));
    rows.push_back(row);
  }
  return rows;
}

QList<PublishRange> publishRanges(QList<qint64> ids)
{
  std::sort(ids.begin(), ids.end());
  // Sorting and removing duplicates first means each id can only extend the last range or start a
  // new one.
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  QList<PublishRange> ranges;
  for (const qint64 id : std::as_const(ids)) {
    // A new id joins the last range when the gap ids it adds keep the excluded count at most
    // kMaxExcludedIds and the span stays under kMaxPublishSpan. For example, ids 1, 2 and 5 give
    // one range from 1 to 5 that excludes 3 and 4.
    if (!ranges.isEmpty() && ranges.last().excludeIds.size() + (id - ranges.last().maxId - 1) <= kMaxExcludedIds &&
        id - ranges.last().minId < kMaxPublishSpan) {
      PublishRange &range = ranges.last();
      for (qint64 left = range.maxId + 1; left < id; ++left)
        range.excludeIds << left;
      range.maxId = id;
      continue;
    }
    ranges << PublishRange{id, id, {}};
  }
  return ranges;
}

qint64 publishedCount(const PublishRange &range)
{
  // For example, the range 1 to 5 excluding 3 and 4 publishes 5 - 1 + 1 - 2 = 3 articles.
  return range.maxId - range.minId + 1 - qint64(range.excludeIds.size());
}

QString publishStartFailure(qint64 started, qint64 queued, const QString &message)
{
  if (started <= 0)
    return QStringLiteral("自动发布未能开始：") + message;
  return QStringLiteral("自动发布只开始了一部分（%1/%2篇）：").arg(started).arg(queued) + message;
}

} // namespace tarvik

/*
 * Widget-free helpers behind the link group page: batch text turned into rows, and JSON links
 * turned into rows.
 */
#include "websites/link_group_logic.h"

namespace tarvik {

QString normalizeBatchText(QString text)
{
  // "\r\n" goes first; done after the lone "\r", it would become two breaks, and the extra empty
  // line would shift the line numbers in parse errors.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  text.replace(QChar(0xFF5C), u'|');
  return text;
}

BatchLinks parseBatchLinks(const QString &text, qint64 gid)
{
  BatchLinks result;
  const QStringList lines = normalizeBatchText(text).split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QString &line = lines[i];
    if (line.isEmpty())
      continue;
    const qsizetype bar = line.indexOf(u'|');
    if (bar < 0) {
      // Rows already parsed are dropped, so a bad line yields no rows at all; i + 1 counts the
      // skipped empty lines too, so it matches the line as typed.
      result.rows.clear();
      result.error = QStringLiteral("第%1行缺少“|”与链接地址：%2").arg(i + 1).arg(line.left(60));
      return result;
    }
    result.rows.append({0, gid, line.left(bar), line.mid(bar + 1), {}});
  }
  return result;
}

LinkRow linkRowFromJson(const Json &link)
{
  return {jsonInt(jsonAt(link, "id")),
          jsonInt(jsonAt(link, "gid")),
          jsonText(jsonAt(link, "txt")),
          jsonText(jsonAt(link, "href")),
          {}};
}

QList<LinkRow> rowsAfterSave(const Json &savedLinks, const QList<LinkRow> &failed)
{
  QList<LinkRow> rows;
  if (savedLinks.is_array())
    for (const Json &link : savedLinks)
      rows.append(linkRowFromJson(link));
  rows.append(failed);
  return rows;
}

} // namespace tarvik

/*
 * Converts a keywords field between text and a JSON array of strings: full-width commas become
 * commas, pieces are trimmed, and empty or repeated pieces are dropped. "a， b,a,," parses to
 * ["a","b"], which formats back as "a,b".
 */
#include "ai_writing/keyword_text.h"

#include <QSet>
#include <QStringList>

namespace tarvik {

Json parseKeywordText(const QString &text)
{
  Json keywords = Json::array();
  QSet<QString> seen;
  QString normalised = text;
  normalised.replace(QStringLiteral("，"), QStringLiteral(","));
  for (const QString &piece : normalised.split(u',')) {
    const QString keyword = piece.trimmed();
    if (keyword.isEmpty() || seen.contains(keyword))
      continue;
    seen.insert(keyword);
    keywords.push_back(toStd(keyword));
  }
  return keywords;
}

QString keywordText(const Json &keywords)
{
  QStringList parts;
  if (keywords.is_array())
    for (const Json &keyword : keywords)
      parts << jsonText(keyword);
  return parts.join(u',');
}

} // namespace tarvik

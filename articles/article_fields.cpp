#include "articles/article_fields.h"

#include <QSet>

namespace tarvik {

Json newArticle()
{
  return Json{{"id", 0},         {"status", 1},           {"title", ""}, {"content", ""},
              {"description", ""}, {"keywords", Json::array()}, {"album_id", 0}};
}

bool namesStoredArticle(const Json &arguments)
{
  return jsonInt(jsonAt(arguments, "article_id")) > 0;
}

Json articleFromArguments(const Json &arguments)
{
  Json article = newArticle();
  if (!arguments.is_object())
    return article;
  for (const char *key : {"language", "title", "keywords", "album_id"})
    if (arguments.contains(key))
      article[key] = arguments.at(key);
  return article;
}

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

Json saveAsNewCopy(const Json &article)
{
  Json copy = article;
  copy["parent_id"] = jsonInt(jsonAt(article, "id"));
  copy["id"] = 0;
  return copy;
}

} // namespace tarvik

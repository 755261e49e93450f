/*
 * Builds, copies and compares the plain JSON article maps the editor works on; none of these
 * functions touch widgets or the backend.
 */
#include "articles/article_fields.h"

namespace tarvik {

Json newArticle()
{
  return Json{{"id", 0},       {"status", 1},       {"title", ""},
              {"content", ""}, {"description", ""}, {"keywords", Json::array()},
              {"album_id", 0}};
}

bool namesStoredArticle(const Json &arguments)
{
  return jsonInt(jsonAt(arguments, "article_id")) > 0;
}

Json articleFromArguments(const Json &arguments)
{
  Json article = newArticle();
  // Arguments that are not a map give the plain new article.
  if (!arguments.is_object())
    return article;
  for (const char *key : {"language", "title", "keywords", "album_id", "cate_keys", "cate_list"})
    if (arguments.contains(key))
      article[key] = arguments.at(key);
  return article;
}

namespace {
// A null value, whether absent or stored as null, becomes [], so a kept map without keywords
// equals one with an empty list.
Json listAt(const Json &map, const char *key)
{
  const Json &value = jsonAt(map, key);
  return value.is_null() ? Json::array() : value;
}
} // namespace

bool articleEditsDiffer(const Json &kept, const Json &now)
{
  for (const char *key : {"title", "content", "description"})
    if (jsonText(jsonAt(kept, key)) != jsonText(jsonAt(now, key)))
      return true;
  // cate_list is not compared: only the keys decide whether the categories changed.
  for (const char *key : {"keywords", "cate_keys"})
    if (listAt(kept, key) != listAt(now, key))
      return true;
  return false;
}

Json saveAsNewCopy(const Json &article)
{
  Json copy = article;
  copy["parent_id"] = jsonInt(jsonAt(article, "id"));
  copy["id"] = 0;
  return copy;
}

} // namespace tarvik

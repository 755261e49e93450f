#include "articles/article_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

namespace {

// A value of an options map, or `fallback` when the map lacks it.
Json optionOr(const Json &options, const char *key, Json fallback)
{
  const Json &value = jsonAt(options, key);
  return value.is_null() ? fallback : value;
}

Json listOr(const Json &value)
{
  return value.is_array() ? value : Json::array();
}

} // namespace

QCoro::Task<Json> saveArticleCategory(qint64 id, QString name, qint64 parentId)
{
  Json map = apiRequest("article.cate.save");
  map["id"] = id;
  map["name"] = toStd(name);
  map["parent_id"] = parentId;
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> deleteArticleCategory(qint64 cateId)
{
  Json map = apiRequest("article.cate.delete");
  map["cate_id"] = cateId;
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> getArticle(qint64 articleId)
{
  Json map = apiRequest("article.get");
  map["article_id"] = articleId;
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> saveArticle(Json article)
{
  Json map = article.is_object() ? std::move(article) : Json::object();
  map.erase("method");
  map["method"] = "article.save";
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> deleteArticle(qint64 articleId)
{
  Json map = apiRequest("article.delete");
  map["check_ids"] = Json::array({articleId});
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> exportArticles(Json options, ArticleScope scope)
{
  // Only the two formats there are: the method name is never made from anything else.
  const bool excel = jsonText(jsonAt(options, "ext")) == u"excel";
  Json map = apiRequest(excel ? "article.export.excel" : "article.export.txt");
  map["field"] = listOr(optionOr(options, "field", Json::array({"title", "keywords", "description", "content"})));
  map["clear_html"] = jsonBool(jsonAt(options, "clear_html"), false);
  map["prefix"] = jsonBool(jsonAt(options, "prefix"), true);
  map["status"] = scope.status;
  scope.selection.writeTo(map);
  map["cate_id"] = scope.cateId;
  map["keyword_id"] = scope.keywordId;
  Json words = Json::array();
  for (const QString &word : scope.searchText.split(u' '))
    words.push_back(toStd(word));
  map["keywords"] = words;
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> extractTitleWithAi(qint64 apiId, QString content)
{
  Json map = apiRequest("article.title.take");
  map["api_id"] = apiId;
  map["content"] = toStd(content);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> extractDescriptionWithAi(qint64 apiId, QString content)
{
  Json map = apiRequest("article.desc.take");
  map["api_id"] = apiId;
  map["content"] = toStd(content);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> extractKeywords(QString content)
{
  Json map = apiRequest("article.keyword.take");
  map["content"] = toStd(content);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> writeArticleWithAi(qint64 apiId, QString title, Json keywords, QString script)
{
  Json map = apiRequest("article.write");
  map["api_id"] = apiId;
  map["title"] = toStd(title);
  if (keywords.is_array() && !keywords.empty())
    map["keywords"] = std::move(keywords);
  map["script"] = toStd(script);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> translateText(QString transName, QString query, QString from, QString to)
{
  if (query.isEmpty())
    co_return Json{{"code", 0}, {"res", ""}};
  Json map = apiRequest("ai.trans");
  map["trans_name"] = toStd(transName);
  map["query"] = toStd(query);
  map["from"] = toStd(from);
  map["to"] = toStd(to);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> insertImagesIntoArticle(QString content, Json options, Json keywords)
{
  Json map = apiRequest("article.img.insert");
  map["content"] = toStd(content);
  map["album_ids"] = listOr(jsonAt(options, "album_ids"));
  map["keywords"] = listOr(keywords);
  map["every"] = jsonInt(jsonAt(options, "every"), 0);
  map["replace"] = jsonBool(jsonAt(options, "replace"), false);
  map["align"] = toStd(jsonText(jsonAt(options, "align")));
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> insertSnippetsIntoArticle(QString content, Json options)
{
  Json map = apiRequest("article.code.insert");
  map["content"] = toStd(content);
  map["gid_list"] = listOr(jsonAt(options, "group_ids"));
  map["every"] = jsonInt(jsonAt(options, "every"), 100);
  map["max"] = jsonInt(jsonAt(options, "max"), 1);
  co_return co_await callApi(std::move(map));
}

} // namespace tarvik

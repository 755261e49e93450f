/*
 * Builds the JSON request maps for the backend's article, category, file, AI and translation
 * methods, sends each through callApi and hands back the answer as it came. Each request starts
 * from apiRequest with its method name and then gets its fields from the arguments. The bulk
 * requests (export, task add, category set, publish, delete) share one shape: the tab's status,
 * the selection written by SelectionSnapshot::writeTo, and the category, keyword library and
 * search words from writeFilters. The code insertion sends its filters differently, and the task
 * stop sends the selection alone. Missing or malformed options fall back to the defaults set in
 * each function.
 */
#include "articles/article_requests.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"

#include <QRegularExpression>

namespace tarvik {

namespace {

// A value of an options map, or `fallback` when the map lacks it.
Json optionOr(const Json &options, const char *key, Json fallback)
{
  // A key present with an explicit null value also yields the fallback, since only is_null is
  // checked.
  const Json &value = jsonAt(options, key);
  return value.is_null() ? fallback : value;
}

// Anything that is not an array, including null, a string or an object, becomes an empty array, so
// the list fields always send an array.
Json listOr(const Json &value)
{
  return value.is_array() ? value : Json::array();
}

// `cate_id`, `keyword_id` and `keywords` of a bulk request: the same words as the list load, and
// one empty word for an empty search text.
void writeFilters(Json &map, const ArticleScope &scope)
{
  map["cate_id"] = scope.cateId;
  map["keyword_id"] = scope.keywordId;
  // Example: "" gives [] here and so [""] after the push; "seo tips" gives ["seo", "tips"].
  Json words = articleSearchWords(scope.searchText);
  if (words.empty())
    words.push_back("");
  map["keywords"] = words;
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
  co_return co_await callApi(apiRequest("article.cate.delete", "cate_id", cateId));
}

QCoro::Task<Json> getArticle(qint64 articleId)
{
  co_return co_await callApi(apiRequest("article.get", "article_id", articleId));
}

QCoro::Task<Json> saveArticle(Json article)
{
  // A record that is not an object is sent as an empty object; any "method" key in the record is
  // replaced, so the call always goes to article.save.
  Json map = article.is_object() ? std::move(article) : Json::object();
  map.erase("method");
  map["method"] = "article.save";
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> exportArticles(Json options, ArticleScope scope)
{
  // Only the two formats there are: the method name is never made from anything else.
  const bool excel = jsonText(jsonAt(options, "ext")) == u"excel";
  Json map = apiRequest(excel ? "article.export.excel" : "article.export.txt");
  // When "field" is absent the four fields are exported; when it holds a non-array, such as a
  // single string, an empty list is sent instead.
  map["field"] = listOr(optionOr(options, "field", Json::array({"title", "keywords", "description", "content"})));
  // clear_html defaults to false and prefix to true when the options omit them.
  map["clear_html"] = jsonBool(jsonAt(options, "clear_html"), false);
  map["prefix"] = jsonBool(jsonAt(options, "prefix"), true);
  map["status"] = scope.status;
  scope.selection.writeTo(map);
  writeFilters(map, scope);
  co_return co_await callApi(std::move(map));
}

Json articleSearchWords(const QString &text)
{
  Json words = Json::array();
  if (text.isEmpty())
    return words;
  // QString::split keeps empty parts, so "a  b" with two spaces gives ["a", "", "b"].
  for (const QString &word : text.split(u' '))
    words.push_back(toStd(word));
  return words;
}

QCoro::Task<Json> searchArticles(ArticleSearch search)
{
  Json map = apiRequest("article.search");
  map["page"] = search.page;
  map["limit"] = search.limit;
  map["keyword_id"] = search.keywordId;
  map["cate_id"] = search.cateId;
  // The 草稿 tab sends two statuses, the others one each, as searchFor sets them.
  map["status"] = jsonIdList(search.statuses);
  map["keywords"] = articleSearchWords(search.searchText);
  map["ids"] = jsonIdList(search.ids);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> searchArticleTasks()
{
  co_return co_await callApi(apiRequest("article.task.search"));
}

QCoro::Task<Json> insertSnippetsIntoArticles(Json options, ArticleScope scope)
{
  Json map = apiRequest("article.code.insert.all");
  map["status"] = scope.status;
  scope.selection.writeTo(map);
  map["keyword_id"] = scope.keywordId;
  map["cate_id"] = scope.cateId;
  // Unlike writeFilters, an empty search text sends no "keywords" key at all rather than one empty
  // word.
  if (!scope.searchText.isEmpty())
    map["keywords"] = articleSearchWords(scope.searchText);
  map["gid_list"] = listOr(jsonAt(options, "group_ids"));
  // Defaults when the options lack them: every 100, at most 1.
  map["every"] = jsonInt(jsonAt(options, "every"), 100);
  map["max"] = jsonInt(jsonAt(options, "max"), 1);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> addArticleTask(QString name, QString arg, ArticleScope scope)
{
  Json map = apiRequest("article.task.add");
  map["name"] = toStd(name);
  map["arg"] = toStd(arg);
  map["status"] = scope.status;
  scope.selection.writeTo(map);
  writeFilters(map, scope);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> setArticlesCategory(bool reset, Json cateKeys, ArticleScope scope)
{
  Json map = apiRequest("article.cate.set");
  map["reset"] = reset;
  map["cate_keys"] = listOr(cateKeys);
  map["status"] = scope.status;
  scope.selection.writeTo(map);
  writeFilters(map, scope);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> addArticlePublishTask(QString publish, ArticleScope scope)
{
  Json map = apiRequest("article.publish.add");
  scope.selection.writeTo(map);
  map["status"] = scope.status;
  writeFilters(map, scope);
  map["publish"] = toStd(publish);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> deleteArticles(ArticleScope scope)
{
  Json map = apiRequest("article.delete");
  map["status"] = scope.status;
  scope.selection.writeTo(map);
  writeFilters(map, scope);
  co_return co_await callApi(std::move(map));
}

// Only the selection is sent, with no status or filters.
QCoro::Task<Json> stopArticleTasks(SelectionSnapshot selection)
{
  Json map = apiRequest("article.task.stop");
  selection.writeTo(map);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> uploadFile(QString path)
{
  Json map = apiRequest("file.upload");
  map["is_cache"] = true;
  // Named by the part after the last separator of either kind: paths may come in Windows form.
  const QString name = path.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
  map["file"] = makeFileValue(path, name);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> getExcelHeader(QString file)
{
  co_return co_await callApi(apiRequest("file.excel.head", "file", toStd(file)));
}

QCoro::Task<Json> importArticlesFromExcel(QString file, QList<qint64> marks)
{
  Json map = apiRequest("article.import.excel");
  map["file"] = toStd(file);
  map["mark"] = jsonIdList(marks);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> getArticleExcelTemplate()
{
  co_return co_await callApi(apiRequest("article.excel.demo"));
}

QCoro::Task<Json> importArticlesFromText(QStringList paths, Json cateKeys)
{
  Json map = apiRequest("article.import.txt");
  map["txt_list"] = jsonTextList(paths);
  map["cate_keys"] = listOr(cateKeys);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> extractTitleWithAi(qint64 apiId, QString content)
{
  co_return co_await takeWithAi("article.title.take", apiId, std::move(content));
}

QCoro::Task<Json> extractDescriptionWithAi(qint64 apiId, QString content)
{
  co_return co_await takeWithAi("article.desc.take", apiId, std::move(content));
}

QCoro::Task<Json> extractKeywords(QString content)
{
  co_return co_await callApi(apiRequest("article.keyword.take", "content", toStd(content)));
}

QCoro::Task<Json> writeArticleWithAi(qint64 apiId, QString title, Json keywords, QString script)
{
  Json map = apiRequest("article.write");
  map["api_id"] = apiId;
  map["title"] = toStd(title);
  // The key is left out unless there is at least one keyword.
  if (keywords.is_array() && !keywords.empty())
    map["keywords"] = std::move(keywords);
  map["script"] = toStd(script);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> translateText(QString transName, QString query, QString from, QString to)
{
  // An empty query is answered here without a request, with code 0 and an empty "res".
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
  // every defaults to 0 here, where the code insertions default to 100; replace defaults to false.
  map["every"] = jsonInt(jsonAt(options, "every"), 0);
  map["replace"] = jsonBool(jsonAt(options, "replace"), false);
  // A missing align is sent as the text jsonText gives for a missing value.
  map["align"] = toStd(jsonText(jsonAt(options, "align")));
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> insertSnippetsIntoArticle(QString content, Json options)
{
  Json map = apiRequest("article.code.insert");
  map["content"] = toStd(content);
  map["gid_list"] = listOr(jsonAt(options, "group_ids"));
  // Same defaults as the bulk code insertion: every 100, max 1.
  map["every"] = jsonInt(jsonAt(options, "every"), 100);
  map["max"] = jsonInt(jsonAt(options, "max"), 1);
  co_return co_await callApi(std::move(map));
}

} // namespace tarvik

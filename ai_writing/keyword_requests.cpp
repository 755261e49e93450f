/*
 * Builds the request map for each keyword-library and keyword endpoint, sends it through callApi
 * and returns the decoded answer. Delete and count share selectionRequest, which writes the
 * selection snapshot, the library id under gid and the search words under keywords; the write
 * request writes the same fields itself along with the writing options.
 */
#include "ai_writing/keyword_requests.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"

namespace tarvik {

namespace {

Json selectionRequest(const char *method, const SelectionSnapshot &selection, qint64 gid, const QString &searchText)
{
  Json map = apiRequest(method);
  selection.writeTo(map);
  map["gid"] = gid;
  // Here "keywords" carries the search words that scope the selection, not the selected entries.
  map["keywords"] = searchWordsAlways(searchText);
  return map;
}

} // namespace

QCoro::Task<Json> searchKeywordGroups()
{
  co_return co_await callApi(apiRequest("article.keyword.group.search"));
}

QCoro::Task<Json> getKeywordGroupTasks()
{
  co_return co_await callApi(apiRequest("article.keyword.group.task"));
}

QCoro::Task<Json> saveKeywordGroup(Json record)
{
  // A record that is not an object is replaced by an empty one so the method can be set in it.
  if (!record.is_object())
    record = Json::object();
  record["method"] = "article.keyword.group.save";
  co_return co_await callApi(std::move(record));
}

QCoro::Task<Json> deleteKeywordGroup(qint64 id)
{
  co_return co_await callApi(apiRequest("article.keyword.group.delete", "id", id));
}

QCoro::Task<Json> searchKeywordEntries(qint64 gid, QString searchText, qint64 page)
{
  Json map = apiRequest("article.keyword.search");
  map["gid"] = gid;
  map["page"] = page;
  // The same constant is the list page's page size, so pages asked for and pages shown line up.
  map["limit"] = kKeywordPageSize;
  map["keywords"] = searchWordsAlways(searchText);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> addKeywords(qint64 gid, QStringList chunk)
{
  Json map = apiRequest("article.keyword.add");
  map["gid"] = gid;
  // Callers keep each chunk within kKeywordChunkSize.
  map["keywords"] = jsonTextList(chunk);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> deleteKeywords(SelectionSnapshot selection, qint64 gid, QString searchText)
{
  co_return co_await callApi(selectionRequest("article.keyword.delete", selection, gid, searchText));
}

QCoro::Task<Json> countKeywordArticles(SelectionSnapshot selection, qint64 gid, QString searchText)
{
  co_return co_await callApi(selectionRequest("article.keyword.articles", selection, gid, searchText));
}

QCoro::Task<Json> writeArticlesForKeywords(KeywordWriting writing, SelectionSnapshot selection, qint64 gid,
                                           QString searchText)
{
  Json map = apiRequest("article.keyword.write");
  selection.writeTo(map);
  map["api_id"] = writing.apiId;
  map["script"] = toStd(writing.script);
  map["gid"] = gid;
  map["keywords"] = searchWordsAlways(searchText);
  // A cateKeys value that is not an array is sent as an empty array.
  map["cate_keys"] = writing.cateKeys.is_array() ? writing.cateKeys : Json::array();
  map["publish"] = toStd(writing.publish);
  co_return co_await callApi(std::move(map));
}

} // namespace tarvik

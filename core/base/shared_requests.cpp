/*
 * Wraps backend calls that several pages share. Each function starts a map with apiRequest, naming
 * the method and sometimes one key and value, adds its own keys and returns whatever callApi
 * answers. The search helpers turn a text into the word lists these requests carry.
 */
#include "core/base/shared_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

Json searchKeywords(const QString &searchText)
{
  Json words = Json::array();
  // This early return is the only difference from searchWordsAlways below.
  if (searchText.isEmpty())
    return words;
  // "a  b" gives ["a", "", "b"], and a trailing space adds an empty last word.
  for (const QString &word : searchText.split(QLatin1Char(' ')))
    words.push_back(toStd(word));
  return words;
}

Json searchWordsAlways(const QString &searchText)
{
  Json words = Json::array();
  for (const QString &word : searchText.split(QLatin1Char(' ')))
    words.push_back(toStd(word));
  return words;
}

QCoro::Task<Json> searchApiAccounts(QString type)
{
  co_return co_await callApi(apiRequest("api.account.search", "type", toStd(type)));
}

QCoro::Task<Json> searchArticleCategories(QString searchText)
{
  co_return co_await callApi(apiRequest("article.cate.search", "keywords", searchKeywords(searchText)));
}

QCoro::Task<Json> searchSiteGroups()
{
  co_return co_await callApi(apiRequest("web.group.search"));
}

QCoro::Task<Json> searchSites(SiteSearch search)
{
  // Every key goes out on each call, even when the caller left a field at its default.
  Json map = apiRequest("web.search");
  map["page"] = search.page;
  map["limit"] = search.limit;
  map["tap"] = toStd(search.tap);
  map["ids"] = jsonIdList(search.ids);
  map["status"] = jsonIdList(search.status);
  map["gid"] = jsonIdOrNull(search.gid);
  map["host_id"] = jsonIdOrNull(search.hostId);
  map["keywords"] = searchKeywords(search.searchText);
  // An absent order goes out as JSON null rather than being left out.
  map["order_by"] = search.orderBy ? Json(toStd(*search.orderBy)) : Json();
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> searchLanguages(QString modelName)
{
  // Only this exact text is replaced; any other model name, including an empty one, is sent as it
  // is.
  const std::string model = modelName == QStringLiteral("请选择GPT模型") ? std::string() : toStd(modelName);
  co_return co_await callApi(apiRequest("lan.search", "g_name", model));
}

QCoro::Task<Json> searchServers(QString keyword)
{
  co_return co_await callApi(apiRequest("host.search", "keyword", toStd(keyword)));
}

QCoro::Task<Json> getSite(qint64 webId, qint64 hostId, QString domain)
{
  Json map = apiRequest("web.get");
  // The zero ids and the empty domain are sent as they are when the caller leaves them out.
  map["web_id"] = webId;
  map["host_id"] = hostId;
  map["domain"] = toStd(domain);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> exitBackend()
{
  co_return co_await callApi(apiRequest("api.exit"));
}

QCoro::Task<Json> makeAiTitles(qint64 apiId, Json ask)
{
  Json map = apiRequest("ai.title.make");
  map["api_id"] = apiId;
  map["ask"] = std::move(ask);
  co_return co_await callApi(std::move(map));
}

// Not a coroutine: it returns the task of the Json overload, with the text as a single JSON
// string.
QCoro::Task<Json> makeAiTitles(qint64 apiId, const QString &ask)
{
  return makeAiTitles(apiId, Json(toStd(ask)));
}

// The list goes out as a JSON array of texts through jsonTextList.
QCoro::Task<Json> makeAiTitles(qint64 apiId, const QStringList &ask)
{
  return makeAiTitles(apiId, jsonTextList(ask));
}

QCoro::Task<Json> searchCdnAccounts()
{
  // "base" is always sent, as an empty text.
  co_return co_await callApi(apiRequest("cdn.account.search", "base", ""));
}

QCoro::Task<Json> addScriptHistory(QString name, Json script)
{
  Json map = apiRequest("script.history.add");
  map["name"] = toStd(name);
  // dump() with no indent gives compact JSON text, sent as a string value, not as a nested object.
  map["script"] = script.dump();
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> checkAiPrompt(QString prompt)
{
  co_return co_await callApi(apiRequest("ai.check", "prompt", toStd(prompt)));
}

QCoro::Task<Json> searchScriptHistory(QString name)
{
  co_return co_await callApi(apiRequest("script.history.search", "name", toStd(name)));
}

QCoro::Task<Json> deleteScriptHistory(qint64 id)
{
  co_return co_await callApi(apiRequest("script.history.delete", "id", id));
}

QCoro::Task<Json> takeWithAi(const char *method, qint64 apiId, QString content)
{
  // `method` is used only here, to start the map; the two keys are added after it.
  Json map = apiRequest(method);
  map["api_id"] = apiId;
  map["content"] = toStd(content);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> extractKeywordsWithAi(qint64 apiId, QString content)
{
  // A thin wrapper that names the method for takeWithAi.
  co_return co_await takeWithAi("article.keywords.take", apiId, std::move(content));
}

QCoro::Task<Json> saveCdnAccount(qint64 id, QString base, QString name, Json api)
{
  Json map = apiRequest("cdn.account.save");
  map["id"] = id;
  map["base"] = toStd(base);
  map["name"] = toStd(name);
  // The key map is sent as compact JSON text, the same way as the script in addScriptHistory.
  map["api"] = api.dump();
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> getServer(qint64 hostId)
{
  co_return co_await callApi(apiRequest("host.get", "host_id", hostId));
}

} // namespace tarvik

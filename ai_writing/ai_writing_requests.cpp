/*
 * Request builders for the AI writing area. Each starts from apiRequest with the method name, or
 * from a given row, adds its keys in a fixed order and awaits callApi. Only the account search and
 * lookup look inside answers.
 */
#include "ai_writing/ai_writing_requests.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"

namespace tarvik {

QCoro::Task<Json> saveApiAccount(QString name, QString type, Json api, qint64 id, std::optional<QString> alias)
{
  Json map = apiRequest("api.account.save");
  map["id"] = id;
  map["name"] = toStd(name);
  map["type"] = toStd(type);
  // A missing alias is sent as JSON null, not as an empty string.
  map["alias"] = alias ? Json(toStd(*alias)) : Json();
  map["sort"] = Json();
  // Anything but an object is sent as the text of an empty map.
  map["api"] = (api.is_object() ? api : Json::object()).dump();
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> deleteApiAccount(qint64 id)
{
  co_return co_await callApi(apiRequest("api.account.delete", "id", id));
}

QCoro::Task<Json> getTranslationLanguages(QString name, bool isFrom)
{
  Json map = apiRequest("ai.trans.lan");
  map["name"] = toStd(name);
  map["is_from"] = isFrom;
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> addArticleWriteTask(Json row)
{
  // A non-object row is replaced by an empty map, so only the method is sent.
  Json map = row.is_object() ? row : Json::object();
  map["method"] = "article.write.add";
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> startArticlePublish(QList<qint64> excludeIds, qint64 maxId, qint64 minId, QString publish)
{
  Json map = apiRequest("article.publish.start");
  map["min_id"] = minId;
  map["max_id"] = maxId;
  Json excluded = Json::array();
  for (const qint64 id : excludeIds)
    excluded.push_back(id);
  map["exclude_ids"] = excluded;
  map["publish"] = toStd(publish);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<ApiAccounts> searchApiAccountsOfType(QString type)
{
  const Json answer = co_await searchApiAccounts(type);
  ApiAccounts found;
  found.ok = isSuccess(answer);
  // On failure the account list stays empty and message carries the backend's reason.
  if (!found.ok) {
    found.message = answerMessage(answer);
    co_return found;
  }
  const Json &list = jsonAt(answer, "account_list");
  // A successful answer without an account list still counts as ok, with no accounts.
  if (!list.is_array())
    co_return found;
  for (const Json &account : list)
    if (account.is_object() && (type.isEmpty() || jsonText(jsonAt(account, "type")) == type))
      found.accounts.push_back(account);
  co_return found;
}

Json findApiAccount(const Json &accounts, qint64 id)
{
  if (accounts.is_array())
    for (const Json &account : accounts)
      if (jsonInt(jsonAt(account, "id"), -1) == id)
        return account;
  return nullptr;
}

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

// Request wrappers of the AI writing area. Each builds its map in the backend's key order, sends
// it and hands back the decoded answer.
namespace tarvik {

// "api.account.save": `id` 0 adds an account; `alias` nullopt travels without a value; `sort` is
// never set by the client; `api` goes as its JSON text.
QCoro::Task<Json> saveApiAccount(QString name, QString type, Json api, qint64 id, std::optional<QString> alias);
// "api.account.delete"
QCoro::Task<Json> deleteApiAccount(qint64 id);
// "ai.trans.lan": the source languages (`isFrom`) or target languages of translation account `name`.
QCoro::Task<Json> getTranslationLanguages(QString name, bool isFrom);

// "article.write.add": queues the writing of one article. `row` holds title, keywords, cate_keys,
// language, api_id and script in that order; a copy of it goes out with `method` after its keys,
// so the caller's map stays as it is.
QCoro::Task<Json> addArticleWriteTask(Json row);
// "article.publish.start": publishes the articles from `minId` to `maxId` but `excludeIds` by the
// publish setting `publish` (its JSON text).
QCoro::Task<Json> startArticlePublish(QList<qint64> excludeIds, qint64 maxId, qint64 minId, QString publish);

// The accounts of one kind ("text", "image", "trans", "web"; empty: every kind), from
// "api.account.search". Entries of another type in the answer are left out.
struct ApiAccounts {
  bool ok = false;
  QString message;               // the answer's msg when the search failed
  Json accounts = Json::array(); // in the backend's order
};
QCoro::Task<ApiAccounts> searchApiAccountsOfType(QString type);
// The account with `id` in `accounts`; null when it is not there.
Json findApiAccount(const Json &accounts, qint64 id);

} // namespace tarvik

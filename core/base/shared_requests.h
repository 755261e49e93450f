#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Request wrappers that pages of several areas call. Each builds its map (`method` first), sends
// it and hands back the decoded answer; none looks at `code` or shows anything.
namespace tarvik {

// A search text as the backend takes it: empty → no words; otherwise split on every single space
// (two spaces in a row give an empty word between them).
Json searchKeywords(const QString &searchText);
// The same split for the lists that send their words always: an empty text gives one empty word.
Json searchWordsAlways(const QString &searchText);

// "api.account.search"; `type` "text", "image", "trans", "web" or empty for every kind.
QCoro::Task<Json> searchApiAccounts(QString type = {});
// "article.cate.search"
QCoro::Task<Json> searchArticleCategories(QString searchText = {});
// "web.group.search"
QCoro::Task<Json> searchSiteGroups();

struct SiteSearch {
  qint64 page = 1;
  qint64 limit = 20; // 100 in the site pickers, 20 on the website list
  QString tap;       // "installed", "tip", "task" or empty
  QList<qint64> ids;
  QList<qint64> status;
  std::optional<qint64> gid;
  std::optional<qint64> hostId;
  QString searchText;
  std::optional<QString> orderBy; // callers pass "web.up_time desc"
};
// "web.search"
QCoro::Task<Json> searchSites(SiteSearch search);

// "lan.search"; the placeholder "请选择GPT模型" goes out as the empty text.
QCoro::Task<Json> searchLanguages(QString modelName);
// "host.search"; the search text is sent unsplit.
QCoro::Task<Json> searchServers(QString keyword = {});
// "web.get"
QCoro::Task<Json> getSite(qint64 webId = 0, qint64 hostId = 0, QString domain = {});
// "api.exit"
QCoro::Task<Json> exitBackend();
// "ai.title.make"; `ask` is a text or a list of texts.
QCoro::Task<Json> makeAiTitles(qint64 apiId, Json ask);
QCoro::Task<Json> makeAiTitles(qint64 apiId, const QString &ask);
QCoro::Task<Json> makeAiTitles(qint64 apiId, const QStringList &ask);
// "cdn.account.search"
QCoro::Task<Json> searchCdnAccounts();
// "script.history.add"; `script` is sent as its JSON text.
QCoro::Task<Json> addScriptHistory(QString name, Json script);
// "ai.check"
QCoro::Task<Json> checkAiPrompt(QString prompt);
// "script.history.search"
QCoro::Task<Json> searchScriptHistory(QString name);
// "script.history.delete"
QCoro::Task<Json> deleteScriptHistory(qint64 id);
// What the AI account `apiId` takes from `content`: {method, "api_id", "content"}.
QCoro::Task<Json> takeWithAi(const char *method, qint64 apiId, QString content);
// "article.keywords.take"
QCoro::Task<Json> extractKeywordsWithAi(qint64 apiId, QString content);
// "cdn.account.save"; `id` 0 adds an account; `api` (the key map) is sent as its JSON text.
QCoro::Task<Json> saveCdnAccount(qint64 id, QString base, QString name, Json api);
// "host.get"
QCoro::Task<Json> getServer(qint64 hostId);

} // namespace tarvik

#pragma once

#include "core/base/json.h"
#include "core/base/selection_model.h"

#include <QCoro/QCoroTask>
#include <QString>

// Request wrappers of the keyword libraries and their keywords. Each builds its map (`method`
// first unless said otherwise), sends it and hands back the decoded answer.
namespace tarvik {

// "article.keyword.group.search"
QCoro::Task<Json> searchKeywordGroups();
// "article.keyword.group.task": `task_list`, a map from library id (as text) to {msg, day_written}.
QCoro::Task<Json> getKeywordGroupTasks();
// "article.keyword.group.save": the whole library record with `method` set in it. The record is
// the caller's copy; what is sent never writes back into a record that is kept.
QCoro::Task<Json> saveKeywordGroup(Json record);
// "article.keyword.group.delete"
QCoro::Task<Json> deleteKeywordGroup(qint64 id);

// "article.keyword.search": 100 a page.
QCoro::Task<Json> searchKeywordEntries(qint64 gid, QString searchText, qint64 page);
// "article.keyword.add": one chunk of at most 100 entries.
QCoro::Task<Json> addKeywords(qint64 gid, QStringList chunk);
// "article.keyword.delete" and "article.keyword.articles": the selection, then the library and the
// search words.
QCoro::Task<Json> deleteKeywords(SelectionSnapshot selection, qint64 gid, QString searchText);
QCoro::Task<Json> countKeywordArticles(SelectionSnapshot selection, qint64 gid, QString searchText);

// What the writing dialog chose for writing articles from keywords.
struct KeywordWriting {
  qint64 apiId = 0;
  QString script;
  Json cateKeys = Json::array();
  QString publish;
};
// "article.keyword.write"
QCoro::Task<Json> writeArticlesForKeywords(KeywordWriting writing, SelectionSnapshot selection, qint64 gid,
                                           QString searchText);

inline constexpr qint64 kKeywordPageSize = 100;
inline constexpr int kKeywordChunkSize = 100;

} // namespace tarvik

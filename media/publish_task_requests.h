#pragma once

#include "core/base/json.h"
#include "core/base/selection_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// Request wrappers of the article publish tasks.
namespace tarvik {

inline constexpr qint64 kPublishTaskPageSize = 20;

// "article.publish.search": one page of the tasks of job `gid` (0: every job) in `statuses`.
QCoro::Task<Json> searchArticlePublishTasks(qint64 gid, QString searchText, qint64 page, QList<qint64> statuses);
// "article.publish.log": `cron_msg`, the progress texts by status key.
QCoro::Task<Json> getArticlePublishLog();
// "article.publish.retry": one task, or 0 for every failed task.
QCoro::Task<Json> retryArticlePublish(qint64 publishId);
// "article.publish.delete"; with `draft` the tasks' articles go back to draft.
QCoro::Task<Json> deleteArticlePublishTasks(SelectionSnapshot selection, QList<qint64> statuses, qint64 gid,
                                            QString searchText, bool draft);

} // namespace tarvik

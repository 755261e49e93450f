#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace tarvik {

// Request wrappers of the SEO push tasks and their logs. Each returns the decoded answer.

// "seo.search": `seo_list`.
QCoro::Task<Json> searchSeoPushTasks();
// "seo.save": `fields` in their order, then `method` and `id` (0: a new task); answers the saved `seo`.
QCoro::Task<Json> saveSeoPushTask(Json fields, qint64 id = 0);
// "seo.delete"
QCoro::Task<Json> deleteSeoPushTask(qint64 id);
// "seo.account.get": the Bing account `id` (a task's `bing_id`): `account` {username, cookies}.
QCoro::Task<Json> getSeoAccount(qint64 id);
// "seo.log.search": one page of a task's log (`base` "日志") or pushed addresses (`base` "必应"):
// `total` and `log_list` (texts). The page size is the backend's.
QCoro::Task<Json> searchSeoPushLogs(qint64 seoId, QString base, qint64 page);

} // namespace tarvik

/*
 * Builds the publish-task requests. Each starts from apiRequest with the method name, adds its
 * filters and awaits callApi. Search and delete send the same gid, keywords and status filters, so
 * a deletion can cover what a search listed.
 */
#include "media/publish_task_requests.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"

namespace tarvik {

QCoro::Task<Json> searchArticlePublishTasks(qint64 gid, QString searchText, qint64 page, QList<qint64> statuses)
{
  Json map = apiRequest("article.publish.search");
  // Every page has the fixed size kPublishTaskPageSize, 20.
  map["limit"] = kPublishTaskPageSize;
  map["page"] = page;
  map["gid"] = gid;
  map["status"] = jsonIdList(statuses);
  map["keywords"] = searchWordsAlways(searchText);
  co_return co_await callApi(std::move(map));
}

QCoro::Task<Json> getArticlePublishLog()
{
  co_return co_await callApi(apiRequest("article.publish.log"));
}

QCoro::Task<Json> retryArticlePublish(qint64 publishId)
{
  // A publish_id of 0 asks for every failed task, as the header describes.
  co_return co_await callApi(apiRequest("article.publish.retry", "publish_id", publishId));
}

QCoro::Task<Json> deleteArticlePublishTasks(SelectionSnapshot selection, QList<qint64> statuses, qint64 gid,
                                            QString searchText, bool draft)
{
  Json map = apiRequest("article.publish.delete");
  // The selection writes its own fields first; the filters below are added beside them.
  selection.writeTo(map);
  map["gid"] = gid;
  map["keywords"] = searchWordsAlways(searchText);
  map["status"] = jsonIdList(statuses);
  map["draft"] = draft;
  co_return co_await callApi(std::move(map));
}

} // namespace tarvik

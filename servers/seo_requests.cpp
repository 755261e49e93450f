/*
 * Builds each SEO push request from apiRequest or formRequest and passes it to callApi, so every
 * function returns the decoded answer as a coroutine task.
 */
#include "servers/seo_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

namespace {

// Shared by the calls whose only field besides the method name is a single id.
QCoro::Task<Json> withId(const char *method, qint64 id)
{
  Json request = apiRequest(method);
  request["id"] = id;
  return callApi(std::move(request));
}

} // namespace

QCoro::Task<Json> searchSeoPushTasks()
{
  return callApi(apiRequest("seo.search"));
}

QCoro::Task<Json> saveSeoPushTask(Json fields, qint64 id)
{
  return callApi(formRequest(fields, "seo.save", {{"id", id}}));
}

QCoro::Task<Json> deleteSeoPushTask(qint64 id)
{
  return withId("seo.delete", id);
}

QCoro::Task<Json> getSeoAccount(qint64 id)
{
  return withId("seo.account.get", id);
}

QCoro::Task<Json> searchSeoPushLogs(qint64 seoId, QString base, qint64 page)
{
  Json request = apiRequest("seo.log.search");
  request["seo_id"] = seoId;
  request["base"] = toStd(base);
  request["page"] = page;
  return callApi(std::move(request));
}

} // namespace tarvik

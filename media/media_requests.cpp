/*
 * Sends the two shared listing requests without parameters and returns the backend's answer as it
 * is.
 */
#include "media/media_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

QCoro::Task<Json> searchSnippetGroups()
{
  co_return co_await callApi(apiRequest("code.group.search"));
}

QCoro::Task<Json> searchImageAlbums()
{
  co_return co_await callApi(apiRequest("image.album.search"));
}

} // namespace tarvik

#include "media/media_requests.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"

#include <QUrl>

namespace tarvik {

QCoro::Task<Json> searchSnippetGroups()
{
  co_return co_await callApi(apiRequest("code.group.search"));
}

QCoro::Task<Json> searchImageAlbums()
{
  co_return co_await callApi(apiRequest("image.album.search"));
}

QString backendPictureUrl(const QString &path)
{
  if (!path.startsWith(u'/') || path.startsWith(QStringLiteral("//")) || path.contains(u'\\'))
    return {};
  for (const QChar c : path)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
      return {};
  const QUrl base(backendBaseUrl);
  const QUrl url(backendBaseUrl + path, QUrl::StrictMode);
  if (!base.isValid() || !url.isValid() || url.scheme() != base.scheme() || url.host() != base.host() ||
      url.port() != base.port() || !url.userInfo().isEmpty())
    return {};
  return url.toString();
}

} // namespace tarvik

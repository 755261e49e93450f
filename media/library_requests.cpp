/*
 * Each function turns its arguments into one `callApi` map whose `method` names the backend action
 * and returns the answer unread. `searchWords` splits a search text the way `searchImages` sends
 * it.
 */
#include "media/library_requests.h"

#include "core/base/api_client.h"
#include "media/media_files.h"

namespace tarvik {

namespace {

} // namespace

QCoro::Task<Json> saveSnippetGroup(QString name, qint64 id)
{
  return callApi(Json{{"method", "code.group.save"}, {"id", id}, {"name", toStd(name)}});
}

QCoro::Task<Json> deleteSnippetGroup(qint64 id)
{
  return callApi(Json{{"method", "code.group.delete"}, {"id", id}});
}

QCoro::Task<Json> searchSnippets(qint64 groupId, QString keyword, qint64 page)
{
  // `keyword` goes as typed, without splitting.
  return callApi(Json{{"method", "code.search"}, {"gid", groupId}, {"page", page}, {"keyword", toStd(keyword)}});
}

QCoro::Task<Json> updateSnippet(qint64 id, QString content, qint64 sort)
{
  return callApi(Json{{"method", "code.update"}, {"id", id}, {"content", toStd(content)}, {"sort", sort}});
}

QCoro::Task<Json> deleteSnippet(qint64 id)
{
  return callApi(Json{{"method", "code.delete"}, {"id", id}});
}

QCoro::Task<Json> addSnippets(qint64 groupId, QStringList contents)
{
  return callApi(Json{{"method", "code.add"}, {"gid", groupId}, {"content_list", jsonTextList(contents)}});
}

QCoro::Task<Json> saveImageAlbum(QString name, qint64 albumId)
{
  return callApi(Json{{"method", "image.album.save"}, {"name", toStd(name)}, {"album_id", albumId}});
}

QCoro::Task<Json> deleteImageAlbum(qint64 albumId)
{
  return callApi(Json{{"method", "image.album.delete"}, {"album_id", albumId}});
}

// `QString::split` keeps empty parts, so "a  b" gives ["a", "", "b"]. An empty text gives no words
// rather than the one empty word split would give.
QStringList searchWords(const QString &search)
{
  return search.isEmpty() ? QStringList() : search.split(QLatin1Char(' '));
}

QCoro::Task<Json> searchImages(QList<qint64> albumIds, QString search, qint64 page)
{
  // The album ids go out as a JSON array, which is empty when none are given.
  Json ids = Json::array();
  for (qint64 id : albumIds)
    ids.push_back(id);
  return callApi(Json{{"method", "image.search"},
                      {"page", page},
                      {"album_id", std::move(ids)},
                      {"keywords", jsonTextList(searchWords(search))}});
}

QCoro::Task<Json> setImageKeywords(qint64 imageId, QStringList keywords)
{
  return callApi(Json{{"method", "image.keyword.set"}, {"image_id", imageId}, {"keywords", jsonTextList(keywords)}});
}

QCoro::Task<Json> deleteImage(qint64 imageId)
{
  return callApi(Json{{"method", "image.delete"}, {"image_id", imageId}});
}

QCoro::Task<Json> uploadImage(qint64 albumId, QString path)
{
  // The file is sent under the name `uploadFileName` derives from its path.
  return callApi(
      Json{{"method", "image.upload"}, {"album_id", albumId}, {"file", makeFileValue(path, uploadFileName(path))}});
}

} // namespace tarvik

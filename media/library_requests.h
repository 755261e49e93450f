#pragma once

#include "core/base/json.h"
#include "media/media_requests.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

namespace tarvik {

// The snippet and image libraries' requests. Each returns the answer map; callers act on `code`.

// The group and album lists (searchSnippetGroups, searchImageAlbums) are in media_requests.h.
// id 0 creates a group; otherwise renames it. Answer: `group`.
QCoro::Task<Json> saveSnippetGroup(QString name, qint64 id);
// The group goes with all its snippets.
QCoro::Task<Json> deleteSnippetGroup(qint64 id);

// Snippets {id, content, sort} of one group (0: every group) matching `keyword` as typed.
// Answer: `code_list`, `total`.
QCoro::Task<Json> searchSnippets(qint64 groupId, QString keyword, qint64 page);
QCoro::Task<Json> updateSnippet(qint64 id, QString content, qint64 sort);
QCoro::Task<Json> deleteSnippet(qint64 id);
// Answer: `code_list`, the new snippets.
QCoro::Task<Json> addSnippets(qint64 groupId, QStringList contents);

// albumId 0 creates an album. Answer: `album`.
QCoro::Task<Json> saveImageAlbum(QString name, qint64 albumId);
QCoro::Task<Json> deleteImageAlbum(qint64 albumId);

// Images {id, path, keywords, keyword_list} of the albums (none: all) whose keywords match the
// words of `search` (split at single spaces). Answer: `image_list`, `total`.
QCoro::Task<Json> searchImages(QList<qint64> albumIds, QString search, qint64 page);
// Answer: `image`, the image as it is now.
QCoro::Task<Json> setImageKeywords(qint64 imageId, QStringList keywords);
QCoro::Task<Json> deleteImage(qint64 imageId);
// The file at `path` uploaded into the album under its own name. Answer: `image`.
QCoro::Task<Json> uploadImage(qint64 albumId, QString path);

// The words of a search text as the image search sends them: split at single spaces; none for
// an empty text.
QStringList searchWords(const QString &search);

} // namespace tarvik

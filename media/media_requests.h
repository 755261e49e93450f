#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

// The requests of the media area that other dialogs share, and where the backend serves pictures.
namespace tarvik {

// "code.group.search": every snippet group; answer `group_list` ({id, name}).
QCoro::Task<Json> searchSnippetGroups();
// "image.album.search": every album; answer `album_list` ({id, name, thumbnail}).
QCoro::Task<Json> searchImageAlbums();

// The address of a picture the backend serves at `path` (an album's `thumbnail`): the backend's
// address followed by the path. Empty when there is no path, or when the path is not an absolute
// path on the backend (it must start with a single "/", and the address keeps the backend's scheme,
// host and port), so that no answer can point the window at another host.
QString backendPictureUrl(const QString &path);

} // namespace tarvik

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

} // namespace tarvik

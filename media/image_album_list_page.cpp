/*
 * Fills in the album version of the library folder page. The constructor hands the base a Kind
 * with the title, search request, target route, creation form and grid geometry. The base then
 * calls back buildFolderCard for each album and folderClosed when the image list it opened
 * returns. A card stacks the thumbnail above a name of up to two lines, with an edit button in its
 * bottom right corner. A non-empty result from the image list replaces the listed album's
 * thumbnail with the returned image's path.
 */
#include "media/image_album_list_page.h"

#include "core/controls/remote_picture.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "media/library_requests.h"
#include "media/media_picture.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace tarvik {

ImageAlbumListPage::ImageAlbumListPage(QWidget *parent)
    : LibraryFolderPage(Kind{.title = QStringLiteral("图库"),
                             .listKey = "album_list",
                             .search = [] { return searchImageAlbums(); },
                             .searchHint = QStringLiteral("关键词搜索图片..."),
                             .listRoute = QStringLiteral("/article/image/list"),
                             .routeKey = "album",
                             .createTooltip = QStringLiteral("创建相册"),
                             .emptyMessage = QStringLiteral("暂无图片，点击右上角创建相册。"),
                             .form = imageAlbumForm(),
                             .geometry = {.maxCardWidth = 200,
                                          .aspect = 1.0,
                                          .cardHeight = 0,
                                          .spacing = 12,
                                          .margins = QMargins(0, 10, 10, 12)}},
                        parent)
{
  setObjectName(QStringLiteral("imageAlbumListPage"));
}

QWidget *ImageAlbumListPage::buildFolderCard(const Json &album, QWidget *parent)
{
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setSpacing(0);
  auto *column = new QVBoxLayout;
  column->setSpacing(10);
  column->addWidget(mediaPicture(jsonText(jsonAt(album, "thumbnail"))));
  TextLabel *name = titleText(jsonText(jsonAt(album, "name")), {.color = {}, .maxLines = 2, .onTap = {}});
  name->setObjectName(QStringLiteral("folderName"));
  column->addWidget(name);
  column->addStretch(1);
  // The picture and name let mouse events through, so a press on them reaches the card, which
  // opens the album; the edit button is not in this list and keeps its own clicks.
  for (QWidget *child : {column->itemAt(0)->widget(), static_cast<QWidget *>(name)})
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  grid->addLayout(column, 0, 0);
  const qint64 id = jsonInt(jsonAt(album, "id"));
  // Placed in the same grid cell as the column, so the button lies over the card's bottom right
  // corner instead of taking a row of its own.
  grid->addWidget(editButton(id, 24, 6), 0, 0, Qt::AlignBottom | Qt::AlignRight);
  auto *card = new SelectableCard(inner, 0.5, false, {}, parent);
  openOnTap(card, id);
  return card;
}

void ImageAlbumListPage::folderClosed(const Json &album, const Json &result)
{
  // The image list hands back {} when nothing was imported, so an empty or non-object result
  // leaves the thumbnail as it was.
  if (!result.is_object() || result.empty())
    return;
  // The album is looked up again as the list holds it now, so only its thumbnail changes; an album
  // no longer listed is skipped.
  Json listed = folders()->recordFor(jsonAt(album, "id"));
  if (!listed.is_object())
    return;
  listed["thumbnail"] = toStd(jsonText(jsonAt(result, "path")));
  folders()->replace(listed);
}

} // namespace tarvik

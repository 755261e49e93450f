#pragma once

#include "media/library_folder_page.h"

namespace tarvik {

// Route "/image": the image albums, each with its thumbnail.
class ImageAlbumListPage : public LibraryFolderPage {
  Q_OBJECT
public:
  explicit ImageAlbumListPage(QWidget *parent = nullptr);

protected:
  QWidget *buildFolderCard(const Json &album, QWidget *parent) override;
  // The image list hands back the last image it imported, which becomes the thumbnail.
  void folderClosed(const Json &album, const Json &result) override;
};

} // namespace tarvik

#pragma once

#include "core/base/json.h"
#include "core/shell/card_list_page.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace tarvik {

class TextInputField;

// Route "/article/image/list": the images of one album (`album` given: tagging, deleting,
// importing by drag and drop) or those of every album that match a search, a page at a time.
// The back button hands back the last image imported ({} when none was), which the albums page
// takes as the album's thumbnail.
class ImageListPage : public CardListPage {
  Q_OBJECT
public:
  ImageListPage(Json album, QString keyword, QWidget *parent = nullptr);

  bool hasAlbum() const { return !m_album.empty(); }
  qint64 albumId() const { return jsonInt(jsonAt(m_album, "id")); }
  TextInputField *searchField() const { return m_searchField; }
  PagedList *images() const { return list(); }
  QString importStatus() const { return m_importStatus; }
  const Json &lastImported() const { return m_lastImported; }

  // The search button: the images anew from page 1 for the search text (all of the album, or of
  // every album, when it is empty), superseding a load under way.
  QCoro::Task<bool> search();
  QCoro::Task<void> tagImage(qint64 id);
  QCoro::Task<void> deleteImageRow(qint64 id);
  // 导入图片: the drop dialog, the keyword dialog, then the uploads.
  QCoro::Task<void> importImages();
  // The import of files already chosen (after the drop).
  QCoro::Task<void> importFiles(QStringList paths);

private:
  QWidget *buildCard(const Json &image, QWidget *parent);
  void imageAdded(const Json &image, int index, int count);

  Json m_album;
  QString m_search;
  QString m_importStatus;
  Json m_lastImported = Json::object();
  TextInputField *m_searchField;
};

} // namespace tarvik

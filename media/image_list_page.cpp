/*
 * Shows one album's images, or search results across albums, as a paged card grid, and runs the
 * per-image actions and the import. Each card offers delete and keyword tagging; tagging replaces
 * the card's record with the image in the backend's answer. An import goes through the drop
 * dialog, file filtering and the keyword dialog, then runImageImport. Its added callback prepends
 * each new image, raises the total and keeps the image as the back result. The coroutines that
 * await dialogs or requests hold a QPointer to the page and check it after each await, since the
 * page may close meanwhile.
 */
#include "media/image_list_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/page_frame.h"
#include "media/image_import.h"
#include "media/image_import_dialog.h"
#include "media/image_keywords_dialog.h"
#include "media/library_requests.h"
#include "media/media_files.h"
#include "media/media_list_parts.h"
#include "media/media_picture.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace tarvik {

namespace {

constexpr uint kImageDeleteIcon = 0xE872;
constexpr uint kLabelIcon = 0xE892;

// Applies jsonText to each item of a JSON array; anything but an array gives an empty list, so a
// missing field reads as no entries.
QStringList textsOf(const Json &list)
{
  QStringList texts;
  if (list.is_array())
    for (const Json &item : list)
      texts << jsonText(item);
  return texts;
}

// Joins the names of the image's keyword objects with commas, e.g. [{name:a},{name:b}] gives
// "a,b"; an empty line makes the card show its untagged text.
QString keywordLine(const Json &image)
{
  QStringList names;
  const Json &list = jsonAt(image, "keyword_list");
  if (list.is_array())
    for (const Json &keyword : list)
      names << jsonText(jsonAt(keyword, "name"));
  return names.join(QLatin1Char(','));
}

// A small dark corner button for a card: a white 14 pixel icon in a 22 by 22 frame.
QToolButton *cardButton(uint icon, const QString &tooltip, const QString &name, std::function<void()> onPressed)
{
  QToolButton *button = iconButton(Icon{icon, 14, Qt::white}, std::move(onPressed), 22, tooltip);
  button->setObjectName(name);
  button->setFixedSize(22, 22);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: %1; color: white; border-radius: 5px; border: none; }")
          .arg(colorCss(Colors::black87)));
  return button;
}

} // namespace

ImageListPage::ImageListPage(Json album, QString keyword, QWidget *parent)
    : CardListPage(
          PagedList::Options{.listKey = "image_list", .pageSize = 20},
          [this](qint64 page, qint64) {
            QList<qint64> albums;
            // The album filter is sent only when the album has an id, so a page opened without an
            // album searches every album.
            if (jsonAt(m_album, "id").is_number() || jsonAt(m_album, "id").is_string())
              albums << albumId();
            return searchImages(albums, m_search, page);
          },
          CardGridView::Geometry{
              .maxCardWidth = 400, .aspect = 0, .cardHeight = 120, .spacing = 10, .margins = QMargins(0, 0, 10, 12)},
          parent),
      m_album(album.is_object() ? std::move(album) : Json::object()), m_search(std::move(keyword)),
      m_searchField(new TextInputField(QStringLiteral("关键词搜索图片...")))
{
  setObjectName(QStringLiteral("imageListPage"));
  frame()->setTitle(jsonText(jsonAt(m_album, "name")));
  // Starts as {}, so leaving without importing hands back nothing and leaves the album's thumbnail
  // as it was.
  frame()->setBackResult(m_lastImported);
  m_searchField->setObjectName(QStringLiteral("imageSearch"));
  m_searchField->setInitialValue(m_search);
  // The search text follows typing, but the list reloads only from the search button.
  m_searchField->setOnChanged([this](const QString &text) { m_search = text; });
  // Importing needs an album to upload into, so a search-only page gets no add button.
  QWidget *add = hasAlbum() ? accentAddButton(
                                  QStringLiteral("importImages"), QStringLiteral("导入图片"),
                                  [this] { importImages(); }, QStringLiteral("导入图片"))
                            : nullptr;
  frame()->setActions(mediaListActions(
      m_searchField, [this] { search(); }, add));

  // The counter reads the live total plus the import status, either the i/n progress or the final
  // count; updateCounter refreshes it.
  setCounter(QStringLiteral("imageCounter"), [this] {
    return QStringLiteral("共发现 ") + QString::number(images()->total()) + QStringLiteral(" 张图片 ") + m_importStatus;
  });
  grid()->setEmptyPlaceholder(QStringLiteral("暂无图片，点击右上角导入图片。"));
  grid()->setCardFactory([this](const Json &image, QWidget *parent) { return buildCard(image, parent); });
}

QCoro::Task<bool> ImageListPage::search()
{
  return images()->reloadQuietly();
}

QWidget *ImageListPage::buildCard(const Json &image, QWidget *parent)
{
  const qint64 id = jsonInt(jsonAt(image, "id"));
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setHorizontalSpacing(10);
  QWidget *picture = mediaPicture(jsonText(jsonAt(image, "path")));
  picture->setFixedSize(162, 108);
  grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignVCenter);
  const QString keywords = keywordLine(image);
  // An image without keywords shows a placeholder text; otherwise the comma-joined keywords, up to
  // four lines.
  TextLabel *text = keywords.isEmpty() ? bodyText(QStringLiteral("未标记关键词"))
                                       : smallText(keywords, {.color = Colors::black54, .maxLines = 4, .onTap = {}});
  text->setObjectName(QStringLiteral("imageKeywords"));
  grid->addWidget(text, 0, 1, Qt::AlignTop | Qt::AlignLeft);
  auto *buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  buttons->addStretch(1);
  buttons->addWidget(cardButton(kImageDeleteIcon, QStringLiteral("删除图片"), QStringLiteral("deleteImage"),
                                [this, id] { deleteImageRow(id); }));
  buttons->addWidget(
      cardButton(kLabelIcon, QStringLiteral("标记关键词"), QStringLiteral("tagImage"), [this, id] { tagImage(id); }));
  grid->addLayout(buttons, 1, 1, Qt::AlignBottom | Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);
  return new SelectableCard(inner, 0.5, false, {}, parent);
}

QCoro::Task<void> ImageListPage::tagImage(qint64 id)
{
  QPointer<ImageListPage> self(this);
  // The image is looked up again by id at the time of the click, so one removed meanwhile does
  // nothing.
  const Json image = images()->recordFor(Json(id));
  if (!image.is_object())
    co_return;
  // The dialog starts from the image's current keywords; a count of 0 gives its single-image form
  // without skip.
  auto *dialog = new ImageKeywordsDialog(textsOf(jsonAt(image, "keywords")), 0);
  const std::optional<Json> keywords = co_await showDialog(dialog);
  // Closing the dialog gives no value and ends here without saving; an empty array is still sent
  // as the keyword list.
  if (!self || !keywords || !keywords->is_array())
    co_return;
  const std::optional<Json> answer =
      co_await runAction(setImageKeywords(id, textsOf(*keywords)), QStringLiteral("正在保存"));
  // No answer, or an answer without an image object, leaves the card unchanged.
  if (!answer || !self || !jsonAt(*answer, "image").is_object())
    co_return;
  self->images()->replace(jsonAt(*answer, "image"));
}

QCoro::Task<void> ImageListPage::deleteImageRow(qint64 id)
{
  // The delete request sits in a lambda, so confirmAndRemove decides whether it is made after
  // asking.
  return confirmAndRemove(Json(id), QStringLiteral("删除图片"), QStringLiteral("确认删除当前图片？"),
                          [id] { return deleteImage(id); });
}

QCoro::Task<void> ImageListPage::importImages()
{
  QPointer<ImageListPage> self(this);
  auto *dialog = new ImageImportDialog;
  const std::optional<Json> dropped = co_await showDialog(dialog);
  if (!self || !dropped)
    co_return;
  // The dropped paths go on in the order the desktop gave them.
  co_await self->importFiles(textsOf(jsonAt(*dropped, "files")));
}

QCoro::Task<void> ImageListPage::importFiles(QStringList paths)
{
  QPointer<ImageListPage> self(this);
  const ImageFileChoice choice = chooseImageFiles(paths);
  // Refused files are reported together in one toast, one line each, while the accepted ones still
  // go on.
  if (!choice.refusals.isEmpty())
    showNoticeToast(choice.refusals.join(QLatin1Char('\n')));
  if (choice.accepted.isEmpty())
    co_return;
  // Passing the accepted count gives the keyword dialog its import form with the skip button.
  auto *dialog = new ImageKeywordsDialog({}, int(choice.accepted.size()));
  const std::optional<Json> keywords = co_await showDialog(dialog);
  if (!self)
    co_return;
  // Closing the keyword dialog cancels the whole upload; skip gives an empty array, and the import
  // then runs without tagging.
  if (!keywords || !keywords->is_array()) {
    showNoticeToast(QStringLiteral("已取消图片上传"));
    co_return;
  }
  // Read once before the loop, so every upload goes into the same album.
  const qint64 album = albumId();
  ImageImportSteps steps;
  steps.upload = [album](QString path) { return uploadImage(album, path); };
  steps.tag = [](qint64 imageId, QStringList words) { return setImageKeywords(imageId, words); };
  // Captures the QPointer rather than the page, since it runs after awaits inside the loop, when
  // the page may already be gone.
  steps.added = [self](const Json &image, int index, int count) {
    if (self)
      self->imageAdded(image, index, count);
  };
  steps.failed = [](const QString &message) { showErrorToast(message); };
  ImageImportResult result;
  {
    // The busy scope covers only the loop; its block ends before the final counter update.
    BusyScope busy(QStringLiteral("正在导入图片"));
    result =
        co_await runImageImport(choice.accepted, textsOf(*keywords), std::move(steps), QPointer<QObject>(self.data()));
  }
  if (!self)
    co_return;
  // Replaces the last i/n progress with the final count, e.g. four files with one failed upload
  // give 已导入3张图片.
  self->m_importStatus = importDoneText(result.imported);
  self->updateCounter();
}

void ImageListPage::imageAdded(const Json &image, int index, int count)
{
  if (!image.is_object())
    return;
  // The total is read before the prepend and written back one higher afterwards, e.g. 20 becomes
  // 21 for each image that arrives.
  const qint64 total = images()->total();
  images()->prepend(image);
  images()->setTotal(total + 1);
  m_lastImported = image;
  // Each arrival updates the back result, so leaving during an import still hands back the newest
  // image.
  frame()->setBackResult(m_lastImported);
  m_importStatus = importProgressText(index, count);
  updateCounter();
}

} // namespace tarvik

/*
 * Builds the drop-only import dialog: a fixed 320 by 200 dashed area holding an upload icon and a
 * hint. The icon darkens while files hover over the area. The first drop with any paths closes the
 * dialog with those paths.
 */
#include "media/image_import_dialog.h"

#include "core/controls/file_drop_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr uint kUploadIcon = 0xE2C6; // file_upload
} // namespace

ImageImportDialog::ImageImportDialog(QWidget *parent)
    : FormDialog(QStringLiteral("导入图片"), Json::object(), parent), m_area(new FileDropArea), m_icon(new QLabel)
{
  setObjectName(QStringLiteral("imageImportDialog"));
  m_area->setObjectName(QStringLiteral("imageDropArea"));
  m_area->setFixedSize(320, 200);
  m_area->setStyleSheet(
      QStringLiteral("#imageDropArea { background: #F7F8FA; border: 1px dashed #C5CAD3; border-radius: 6px; }"));
  auto *column = new QVBoxLayout(m_area);
  column->setSpacing(10);
  column->addStretch(1);
  m_icon->setFont(iconFont(48));
  m_icon->setText(iconGlyph(kUploadIcon));
  m_icon->setAlignment(Qt::AlignCenter);
  // The icon and the hint let mouse events through to the drop area beneath them.
  m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(m_icon);
  TextLabel *hint = bodyText(QStringLiteral("请将图片拖到此处"));
  hint->setAlignment(Qt::AlignCenter);
  hint->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(hint);
  column->addStretch(1);
  // Sets the idle grey before any hover signal arrives.
  showHover(false);
  connect(m_area, &FileDropArea::hoverChanged, this, &ImageImportDialog::showHover);
  connect(m_area, &FileDropArea::filesDropped, this, &ImageImportDialog::takeFiles);
  contentLayout()->addWidget(m_area);
}

void ImageImportDialog::showHover(bool hovered)
{
  m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(hovered ? Colors::black87 : Colors::grey)));
}

void ImageImportDialog::takeFiles(const QStringList &paths)
{
  // A drop after the dialog has finished, or one with no paths, is ignored, so done is not called
  // a second time.
  if (isDone() || paths.isEmpty())
    return;
  done(Json{{"files", jsonTextList(paths)}});
}

} // namespace tarvik

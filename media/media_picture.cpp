/*
 * Makes the picture box for a library path. A valid backend address gives a remote picture that
 * fills a 3:2 box. Any other path gives a grey placeholder face that keeps the same proportions.
 */
#include "media/media_picture.h"

#include "core/controls/remote_picture.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "media/media_files.h"

namespace tarvik {

namespace {

// The grey face in place of a picture, in a box that keeps the picture's proportions.
class NoPicture : public QWidget {
public:
  NoPicture()
  {
    auto *face = plainText(QStringLiteral("(>_<)"), Colors::grey, 24);
    face->setParent(this);
    face->setAlignment(Qt::AlignCenter);
    m_face = face;
    setObjectName(QStringLiteral("noPicture"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  bool hasHeightForWidth() const override { return true; }
  // 3:2 like the remote picture's 1.5 ratio; for example, a width of 150 gives a height of 100.
  int heightForWidth(int width) const override { return int(width / 1.5); }
  QSize sizeHint() const override { return {150, 100}; }

protected:
  // The face covers the whole box, so its centre alignment keeps it in the middle at any size.
  void resizeEvent(QResizeEvent *) override { m_face->setGeometry(rect()); }

private:
  QWidget *m_face;
};

} // namespace

QWidget *mediaPicture(const QString &path)
{
  const QString url = mediaUrl(path);
  // mediaUrl is empty for an empty path or one that would leave the backend, so both cases show
  // the placeholder.
  if (url.isEmpty())
    return new NoPicture;
  // Cover fit with ratio 1.5 fills the 3:2 box and crops the overflow.
  auto *picture = new RemotePicture(url, RemotePicture::Fit::Cover, 1.5);
  picture->setObjectName(QStringLiteral("mediaPicture"));
  return picture;
}

} // namespace tarvik

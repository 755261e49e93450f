#include "core/controls/site_picture.h"

#include "core/controls/image_cache.h"
#include "core/controls/theme.h"

#include <QPainter>
#include <QPointer>
#include <cmath>

namespace tarvik {

namespace {
constexpr double kAspect = 1.33;
const QColor kNoPicture = QColor::fromRgba(0xFF9E9E9E);
const QColor kBox = QColor::fromRgba(0xFFF3F4F6);
} // namespace

SitePicture::SitePicture(QWidget *parent) : QWidget(parent)
{
  setFixedSize(kWidth, int(std::lround(kWidth / kAspect)));
}

void SitePicture::setSources(const QString &imageUrl, const QString &logoUrl)
{
  if (imageUrl != m_imageUrl) {
    m_imageUrl = imageUrl;
    m_image = QImage();
    load(imageUrl, &m_image);
  }
  if (logoUrl != m_logoUrl) {
    m_logoUrl = logoUrl;
    m_logo = QImage();
    load(logoUrl, &m_logo);
  }
  update();
}

void SitePicture::load(const QString &url, QImage *target)
{
  if (url.isEmpty())
    return;
  if (const std::optional<QImage> cached = ImageCache::instance()->cached(url)) {
    *target = *cached;
    return;
  }
  // The address may change before the picture comes: only the picture still wanted is kept.
  QString *wanted = target == &m_image ? &m_imageUrl : &m_logoUrl;
  ImageCache::instance()->fetch(url, this, [this, url, target, wanted](const QImage &image) {
    if (*wanted != url)
      return;
    *target = image;
    update();
  });
}

void SitePicture::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRect box = rect();
  p.fillRect(box, kBox);
  if (m_imageUrl.isEmpty()) {
    p.setPen(kNoPicture);
    p.setFont(textFont(24));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("(>_<)"));
  } else if (!m_image.isNull()) {
    p.drawImage(box, m_image);
  }
  if (!m_logo.isNull())
    p.drawImage(QRect(box.right() - kLogoSide + 1, box.bottom() - kLogoSide + 1, kLogoSide, kLogoSide), m_logo);
}

} // namespace tarvik

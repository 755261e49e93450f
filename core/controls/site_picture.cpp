/*
 * Stacks two RemotePicture children on a grey box: the preview fills the widget and the logo sits
 * in its bottom right corner. setSources forwards both addresses, and the has methods report
 * whether each picture is Ready.
 */
#include "core/controls/site_picture.h"

#include "core/controls/remote_picture.h"

#include <QPainter>
#include <cmath>

namespace tarvik {

namespace {
constexpr double kAspect = 1.33;
const QColor kBox = QColor::fromRgba(0xFFF3F4F6);
} // namespace

SitePicture::SitePicture(QWidget *parent)
    : QWidget(parent), m_image(new RemotePicture(QString(), RemotePicture::Fit::Stretch, 0, this)),
      m_logo(new RemotePicture(QString(), RemotePicture::Fit::Stretch, 0, this))
{
  // 80 / 1.33 = 60.15 rounds to 60, so the box is 80x60.
  setFixedSize(kWidth, int(std::lround(kWidth / kAspect)));
  m_image->setLook({.fill = Qt::transparent, .brokenIcon = false, .emptyText = QStringLiteral("(>_<)")});
  m_image->setGeometry(rect());
  m_logo->setLook({.fill = Qt::transparent, .brokenIcon = false, .emptyText = {}});
  // With an 80x60 box and a 20 px logo, the logo sits at (60, 40).
  m_logo->setGeometry(width() - kLogoSide, height() - kLogoSide, kLogoSide, kLogoSide);
}

void SitePicture::setSources(const QString &imageUrl, const QString &logoUrl)
{
  m_image->setUrl(imageUrl);
  m_logo->setUrl(logoUrl);
}

QString SitePicture::imageUrl() const
{
  return m_image->url();
}

bool SitePicture::hasImage() const
{
  return m_image->state() == RemotePicture::State::Ready;
}

bool SitePicture::hasLogo() const
{
  return m_logo->state() == RemotePicture::State::Ready;
}

void SitePicture::paintEvent(QPaintEvent *)
{
  // The box colour shows behind both pictures, because both looks have a transparent fill.
  QPainter(this).fillRect(rect(), kBox);
}

} // namespace tarvik

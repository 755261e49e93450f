#include "core/shell/logo_badge.h"

#include "core/controls/image_cache.h"
#include "core/controls/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tarvik {

LogoBadge::LogoBadge(const QString &imageUrl, QWidget *parent) : QWidget(parent)
{
  setFixedSize(38, 38);
  if (imageUrl.isEmpty())
    return;
  ImageCache *cache = ImageCache::instance();
  if (const std::optional<QImage> image = cache->cached(imageUrl)) {
    m_image = QPixmap::fromImage(*image);
    return;
  }
  cache->fetch(imageUrl, this, [this](const QImage &image) {
    if (image.isNull())
      return; // the application's own mark stays
    m_image = QPixmap::fromImage(image);
    update();
  });
}

void LogoBadge::setOnTap(std::function<void()> onTap)
{
  m_onTap = std::move(onTap);
  setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LogoBadge::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath disc;
  disc.addEllipse(QRectF(rect()));
  p.fillPath(disc, Qt::white);
  if (!m_image.isNull()) {
    p.setClipPath(disc);
    p.drawPixmap(rect(), m_image);
    return;
  }
  // The application's own mark.
  p.setPen(Colors::primary);
  p.setFont(textFont(22, QFont::Bold));
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("T"));
}

void LogoBadge::mouseReleaseEvent(QMouseEvent *event)
{
  if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    m_onTap();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

} // namespace tarvik

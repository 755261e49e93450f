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
  // The application's own mark: a bold "T" drawn as its outline (the glyph of the 22 px bold text
  // face, centred in the 38 px disc). Drawing it as text would page in the whole bold CJK face
  // (several MB) on every page only for this one letter.
  static const QPainterPath mark = [] {
    QPainterPath t;
    t.moveTo(12.73, 13);
    t.lineTo(25.06, 13);
    t.lineTo(25.06, 15.65);
    t.lineTo(20.39, 15.65);
    t.lineTo(20.39, 29);
    t.lineTo(17.32, 29);
    t.lineTo(17.32, 15.65);
    t.lineTo(12.73, 15.65);
    t.closeSubpath();
    return t;
  }();
  p.scale(width() / 38.0, height() / 38.0);
  p.fillPath(mark, Colors::primary);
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

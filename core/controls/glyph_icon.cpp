#include "core/controls/glyph_icon.h"

#include "core/controls/theme.h"

#include <QPainter>
#include <QPixmap>

namespace tarvik {

QIcon glyphIcon(uint codePoint, int pixelSize, const QColor &color)
{
  QIcon icon;
  // Drawn for both common pixel ratios, so the icon stays sharp on a scaled screen.
  for (const qreal ratio : {1.0, 2.0}) {
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconGlyph(codePoint));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

} // namespace tarvik

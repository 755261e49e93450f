/*
 * Keeps one process-wide table of icons keyed by string and fills it on first request through a
 * maker callback. glyphIcon builds its key from code point, size and colour, and draws the glyph
 * into the pixmaps the table stores.
 */
#include "core/controls/glyph_icon.h"

#include "core/controls/theme.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace tarvik {

namespace {

// Emptied when the application object goes: its pixmaps must not outlive it.
QHash<QString, QIcon> &sharedIcons()
{
  static QHash<QString, QIcon> icons;
  static const bool clearedAtExit = [] {
    qAddPostRoutine([] { sharedIcons().clear(); });
    return true;
  }();
  Q_UNUSED(clearedAtExit);
  return icons;
}

} // namespace

QIcon sharedIcon(const QString &key, const std::function<QIcon()> &make)
{
  QHash<QString, QIcon> &icons = sharedIcons();
  if (const auto found = icons.constFind(key); found != icons.constEnd())
    return *found;
  // At the bound the whole table goes, not one entry: a 257th distinct key empties all 256 and
  // leaves the table holding only itself.
  if (icons.size() >= kMaxSharedIcons)
    icons.clear();
  const QIcon icon = make();
  icons.insert(key, icon);
  return icon;
}

QIcon glyphIcon(uint codePoint, int pixelSize, const QColor &color)
{
  // The colour goes in as ARGB, so the same hue at another alpha is a separate entry.
  const QString key = QStringLiteral("glyph:%1:%2:%3").arg(codePoint).arg(pixelSize).arg(color.rgba());
  return sharedIcon(key, [codePoint, pixelSize, color] {
    QIcon icon;
    // Drawn for both common pixel ratios, so the icon stays sharp on a scaled screen.
    for (const qreal ratio : {1.0, 2.0}) {
      // At ratio 2 a 16 px icon gets a 32×32 pixmap that still reports 16 logical pixels, so the
      // text rect below stays in logical units.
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
  });
}

} // namespace tarvik

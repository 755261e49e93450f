#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace tarvik {

namespace Colors {
inline const QColor primary = QColor::fromRgba(0xFF3F51B5); // indigo
inline const QColor accent = QColor::fromRgba(0xFF536DFE);  // indigo accent
inline const QColor redAccent = QColor::fromRgba(0xFFFF5252);
inline const QColor red = QColor::fromRgba(0xFFF44336);
inline const QColor grey = QColor::fromRgba(0xFF9E9E9E);
inline const QColor black45 = QColor::fromRgba(0x73000000);
inline const QColor faintBorder = QColor::fromRgba(0x28424242);
inline const QColor black54 = QColor::fromRgba(0x8A000000);
inline const QColor black87 = QColor::fromRgba(0xDD000000);
inline const QColor divider = QColor::fromRgba(0xFFE3E7EB);
inline const QColor rail = QColor::fromRgba(0xFF2B2B2B);
inline const QColor subMenu = QColor::fromRgba(0xFFF1F2F5);
inline const QColor subMenuSelected = QColor::fromRgba(0xFFE5E7EC);
inline const QColor subMenuText = QColor::fromRgba(0xFF3C3F48);
inline const QColor focusRing = QColor::fromRgba(0xFF1A237E); // deep indigo: the mark of the control with the keys
} // namespace Colors

// The icon font's family ("Material Icons"), loaded by loadAppFonts().
QString iconFontFamily();
QFont iconFont(int pixelSize);
// The glyph for a Material icon code point as the toolkit-wide icon set numbers it; the installed
// font numbers icons differently, so known code points are translated to the font's icon of the
// same meaning. The font also knows every icon by its name ("close", "delete"): a QLabel or
// button with iconFont() and the name as its text shows that icon.
QString iconGlyph(uint codePoint);
// The text font with a pixel size and weight.
QFont textFont(int pixelSize, int weight = QFont::Normal);
QString colorCss(const QColor &color); // rgba(...) for style sheets

} // namespace tarvik

namespace tarvik {
struct AppColors {
  // The outline of a card that is not selected.
  static inline const QColor faintBorderColor = QColor::fromRgba(0x28424242);
};
} // namespace tarvik

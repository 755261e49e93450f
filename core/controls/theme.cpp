#include "core/controls/theme.h"

#include <QFontDatabase>
#include <QHash>

namespace tarvik {

namespace {

QString &loadedIconFamily()
{
  static QString family = QStringLiteral("Material Icons");
  return family;
}

// The application names its icons by the toolkit-wide Material code points; the installed font
// numbers its icons by Google's own list. This table translates each code point the interface
// uses to the font's icon of the same meaning.
QHash<uint, uint> &substitutes()
{
  static QHash<uint, uint> table{
      {0xE516, 0xE15B},  // remove (a dash): minimise, list bullets
      {0xE158, 0xE3C6},  // crop square: maximise
      {0xE190, 0xE3E0},  // two squares: restore
      {0xE16A, 0xE5CD},  // close
      {0xE238, 0xE001},  // error outline
      {0xE33D, 0xE88F},  // info outline
      {0xE1F6, 0xE876},  // done
      {0xE3B3, 0xE9BA},  // log out
      {0xF63A, 0xE2EA},  // back arrow
      {0xF4C7, 0xEB9B},  // rocket launch: the start section
      {0xF02B3, 0xE894}, // globe: websites
      {0xF580, 0xE02F},  // library books: the article library
      {0xF01E0, 0xEA12}, // storefront: products
      {0xF07A8, 0xEF3D}, // administrator set-up
      {0xF53F, 0xE5CC},  // sub-menu entry arrow
      {0xF537, 0xE7FE},  // add a person
      {0xF889, 0xE88F},  // notice
  };
  return table;
}

} // namespace

QString iconFontFamily()
{
  return loadedIconFamily();
}

void setIconFontFamily(const QString &family)
{
  loadedIconFamily() = family;
}

QFont iconFont(int pixelSize)
{
  QFont font(iconFontFamily());
  font.setPixelSize(pixelSize);
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

QString iconGlyph(uint codePoint)
{
  const char32_t ch = substitutes().value(codePoint, codePoint);
  return QString::fromUcs4(&ch, 1);
}

QFont textFont(int pixelSize, int weight)
{
  QFont font;
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Weight(weight));
  return font;
}

QString colorCss(const QColor &color)
{
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

} // namespace tarvik

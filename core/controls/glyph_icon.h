#pragma once

#include <QColor>
#include <QIcon>

namespace tarvik {

// An icon of the icon font drawn at `pixelSize` in `color`, for views that take a QIcon.
QIcon glyphIcon(uint codePoint, int pixelSize, const QColor &color);

} // namespace tarvik

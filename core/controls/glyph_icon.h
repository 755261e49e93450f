#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <functional>

namespace tarvik {

// An icon of the icon font drawn at `pixelSize` in `color`, for views that take a QIcon.
//
// One icon per code point, size and colour, shared by every caller: the toolkit keeps the
// pixmaps it derives from an icon (scaled, disabled) in its pixmap cache under the icon's
// identity, so a fresh icon for every widget would leave new entries behind with every page.
// At most kMaxSharedIcons are kept (the interface uses a few dozen).
QIcon glyphIcon(uint codePoint, int pixelSize, const QColor &color);
inline constexpr int kMaxSharedIcons = 256;

// The shared icon for `key` (an icon's code point, size, colour and drawing), made by `make` the
// first time; the same bound as glyphIcon.
QIcon sharedIcon(const QString &key, const std::function<QIcon()> &make);

} // namespace tarvik

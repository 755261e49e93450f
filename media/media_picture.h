#pragma once

#include <QString>

class QWidget;

namespace tarvik {

// A library picture in a box of 3 to 2: the picture the backend serves at `path`, scaled to fill
// the box, or the grey "(>_<)" when there is none (no path, or one that is not on the backend).
QWidget *mediaPicture(const QString &path);

} // namespace tarvik

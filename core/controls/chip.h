#pragma once

#include "core/controls/button_builders.h"

#include <QString>
#include <functional>

class QWidget;

namespace tarvik {

// A tappable chip: a leading icon and a small black label on a light rounded background, without
// a border (a category or tag to open).
QWidget *chip(const Icon &icon, const QString &label, std::function<void()> onTap);
// The label a chip shows.
QString chipLabel(const QWidget *chip);

} // namespace tarvik

#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <functional>

class QWidget;

namespace tarvik {

class TextInputField;

// How a search box sits in its title row; the defaults are the list pages' own.
struct SearchFieldLook {
  int width = 270; // 0: as wide as its layout makes it
  QMargins padding = QMargins(12, 10, 12, 10);
  int iconSize = 22;
  QColor iconColor = {}; // invalid: the theme's icon colour
};

// Makes `field` a search box (a page's title row, a dialog's, a panel's): font 13, the search button
// inside its right end (named "searchButton"), the text stopping before it. The button, or Enter in
// the field, runs `onSearch`; typing only keeps the text (the caller's `setOnChanged`).
TextInputField *searchField(TextInputField *field, std::function<void()> onSearch, const SearchFieldLook &look = {});

} // namespace tarvik

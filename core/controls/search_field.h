#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tarvik {

class TextInputField;

// The search field of a page's title row: a single-line field with the search button inside its
// right end. Typing only keeps the text (`onChanged`); the button, or Enter in the field, runs
// `onSearch`.
TextInputField *searchField(const QString &hint, int width, std::function<void(const QString &)> onChanged,
                            std::function<void()> onSearch);
// The search button of a field made by searchField (tests press it).
QWidget *searchButtonOf(TextInputField *field);

} // namespace tarvik

#pragma once

#include <QList>
#include <functional>

class QWidget;

namespace tarvik {

class TextInputField;

// The title row of the media library's pages: `search` as their 240 px search box (its button or
// Enter runs `onSearch`) and, when given, `add` 20 px after it.
QList<QWidget *> mediaListActions(TextInputField *search, std::function<void()> onSearch, QWidget *add = nullptr);

} // namespace tarvik

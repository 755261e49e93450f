#pragma once

#include <QString>
#include <functional>

class QHBoxLayout;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;
class QWidget;
class QMargins;

namespace tarvik {

class TextInputField;

// Pieces the pages of this folder share.

inline constexpr int pageBottomBarHeight = 55;

// The white bar at the page's foot (thin top border), lying over the body's last 55 px; its items
// go into `row`.
QWidget *pageBottomBar(const QString &objectName, QHBoxLayout **row);
// The search box of a list page's header: a one-line field 270 px wide (font 13, `padding`) with
// the search button inside at its right end, which runs `onSearch`. The button is named
// "searchButton".
TextInputField *pageSearchField(const QString &hint, const QMargins &padding, int iconSize, std::function<void()> onSearch);
// A vertical scroll area with a transparent background around `content`.
QScrollArea *pageScrollArea(QWidget *content);
// A column for a page's scrolling content.
QVBoxLayout *pageColumn(QWidget *content);
// The white tile at the end of a grid that adds one more: a plus and `label` in bold indigo.
QWidget *addTile(const QString &label, std::function<void()> onTapped);
// A search field for a page's title row, `width` px wide, with a search button at its right end;
// the button and Enter run `onSearch`.
QWidget *pageSearchField(TextInputField *field, int width, std::function<void()> onSearch);
// The accent button of a title row: an add icon and a bold white label.
QWidget *addActionButton(const QString &label, const QString &tooltip, std::function<void()> onPressed);
// A line of text above a scrolling list (a count): it keeps its height while `label` is hidden,
// so the list below does not move.
QWidget *counterLine(QWidget *label);
// Scrolls `bar` to `target` over a second on the standard ease curve.
void animateScroll(QScrollBar *bar, int target);

} // namespace tarvik

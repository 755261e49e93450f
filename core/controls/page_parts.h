#pragma once

#include <QString>
#include <functional>

class QHBoxLayout;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;
class QWidget;

namespace tarvik {

// Pieces the pages of this folder share.

inline constexpr int pageBottomBarHeight = 55;

// The white bar at the page's foot (thin top border), lying over the body's last 55 px; its items
// go into `row`.
QWidget *pageBottomBar(const QString &objectName, QHBoxLayout **row);
// A vertical scroll area with a transparent background around `content`.
QScrollArea *pageScrollArea(QWidget *content);
// A column for a page's scrolling content.
QVBoxLayout *pageColumn(QWidget *content);
// The white tile at the end of a grid that adds one more: a plus and `label` in bold indigo.
QWidget *addTile(const QString &label, std::function<void()> onTapped);
// A line of text above a scrolling list (a count): it keeps its height while `label` is hidden,
// so the list below does not move.
QWidget *counterLine(QWidget *label);
// Scrolls `bar` to `target` over a second on the standard ease curve.
void animateScroll(QScrollBar *bar, int target);

} // namespace tarvik

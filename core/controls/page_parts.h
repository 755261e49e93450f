#pragma once

#include "core/controls/labeled_checkbox.h"

#include <QString>
#include <functional>

class QColor;
class QHBoxLayout;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;
class QWidget;

namespace tarvik {

class SelectionModel;
class TextLabel;

// Pieces the pages of this folder share.

inline constexpr int pageBottomBarHeight = 55;

// The white bar at the page's foot (thin top border), lying over the body's last 55 px; its items
// go into `row`.
QWidget *pageBottomBar(const QString &objectName, QHBoxLayout **row);
// A vertical scroll area with a transparent background around `content`.
QScrollArea *pageScrollArea(QWidget *content);
// Sizes `area`'s content for what it holds now and shows or hides its bar at once, so that the next
// frame shows the content in its final place. Left to itself the area does it on a queued layout
// request, and a frame painted before that shows the new content squeezed into the old size. For a
// page that shows many parts at once after a load.
void settleScrollArea(QScrollArea *area);
// A column for a page's scrolling content.
QVBoxLayout *pageColumn(QWidget *content);
// The white tile at the end of a grid that adds one more: a plus and `label` in bold indigo.
QWidget *addTile(const QString &label, std::function<void()> onTapped);
// A line of text above a scrolling list (a count): it keeps its height while `label` is hidden,
// so the list below does not move.
QWidget *counterLine(QWidget *label);
// The head of a list page's body, 10 px above its grid: `left` (the list's tabs) and, at the right
// end, the count in `countColor`, named `countName`, handed back in `*count`.
QWidget *listHeaderRow(QWidget *left, const QString &countName, TextLabel **count, const QColor &countColor);
// The 全选 box of a list, bound to `selection`: a refused select-all shows its reason and only
// flips the box back, leaving the selection as it was. `ask`, when given, is asked first; anything
// but nothing from it refuses the change.
struct SelectAllLook {
  bool boldLabel = false;
  bool labelFirst = false; // 全选 before the box, 8 px from it (a search row's end)
};
LabeledCheckbox *selectAllBox(SelectionModel *selection, SelectAllLook look = {}, LabeledCheckbox::AsyncCheck ask = {});
// An entry of a list's bottom bar: an accent icon and label, named `label`. It keeps its whole
// label: the bar's stretch gives way first.
QWidget *bottomBarButton(uint icon, const QString &label, const QString &tooltip, std::function<void()> onTap);
// Scrolls `bar` to `target` over a second on the standard ease curve.
void animateScroll(QScrollBar *bar, int target);

} // namespace tarvik

#pragma once

#include <QString>
#include <functional>

class QAbstractButton;
class QColor;
class QPushButton;
class QWidget;

namespace tarvik {

// Named looks that pages share, so that one kind of control looks the same on every page.

// The accent "新增" button of a page's title row: a white plus and label on the indigo accent,
// corners rounded 4 px. `objectName` names it for tests and for its style.
QWidget *accentAddButton(const QString &objectName, const QString &tooltip, std::function<void()> onPressed,
                         const QString &label = QStringLiteral("新增"));

// The filled pill of a list page's main action (建站, 写文章): an icon glyph and bold white
// text of `pixelSize` on the accent, fully rounded ends.
QPushButton *accentPillButton(uint glyph, const QString &label, int pixelSize);

// An accent chip of an editor's header (保存, 运行): bold white text, then a white icon, on the
// accent with round ends. `objectName` names it for tests and for its style.
struct AccentChipSize {
  int textPx = 14;
  int iconPx = 16;
  int gap = 3;
};
QWidget *accentChip(const QString &objectName, const QString &label, uint icon, const QString &tooltip,
                    std::function<void()> onTap, AccentChipSize size = {});

// A filled segment of a row of adjoining tabs: indigo with bold white text while `active`, white
// with dark text otherwise, one indigo border; only the outer corners of the row are rounded.
void styleSegmentTab(QAbstractButton *button, bool active, bool first, bool last);

// Plain colours through the palette, for widgets that need no more than a ground or a text
// colour: a style sheet would give the widget (and everything placed in it later) a style-sheet
// style and a polish of its own, which a page pays for on every switch.
void fillBackground(QWidget *widget, const QColor &color);
void setTextColor(QWidget *widget, const QColor &color);

} // namespace tarvik

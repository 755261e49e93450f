#pragma once

#include <QColor>
#include <QMargins>
#include <functional>
#include <optional>

class QAbstractButton;
class QPushButton;
class QToolButton;
class QWidget;

namespace tarvik {

// An icon of the icon font: a code point with a size of its own (0 = none) and a colour.
struct Icon {
  uint codePoint = 0;
  int size = 0;
  QColor color; // invalid = the theme's icon colour (indigo accent)
};

// A compact icon button without inner margin. Its icon size is `size` when given, else the icon's
// own size plus 1, else 25.
QToolButton *iconButton(const Icon &icon, std::function<void()> onPressed, std::optional<int> size = std::nullopt,
                        const QString &tooltip = {});
// A tappable row of two views with a transparent highlight.
QWidget *iconTextButton(QWidget *leading, std::function<void()> onTap, QWidget *trailing,
                        const QMargins &innerMargin = {}, const QString &tooltip = {}, int gap = 0);
// A tappable row of an icon and a small label sharing one colour (indigo accent when active).
QWidget *iconLabelLink(const Icon &icon, std::function<void()> onTap, const QString &label, const QColor &color = {},
                       int gap = 0, bool active = false);
// A raised button with a text label (10 px left and right, 8 px top and bottom).
QPushButton *actionButton(const QString &label, std::function<void()> onPressed);
// A block button with a coloured background and a white 14 px label (form dialogs' buttons).
QPushButton *filledButton(const QString &label, const QColor &background);
// A flat text button (no background) in `color` (indigo accent when invalid).
QPushButton *flatTextButton(const QString &label, std::function<void()> onPressed, const QColor &color = {});
// An icon glyph as a label.
QWidget *iconLabel(const Icon &icon);

// The colour iconLabelLink draws with.
QColor iconLabelLinkColor(const QColor &color, bool active);
// The size iconButton draws at.
int iconButtonSize(const Icon &icon, std::optional<int> size);

} // namespace tarvik

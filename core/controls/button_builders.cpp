/*
 * Builds the themed buttons, icon labels and tappable rows the pages use, each a new widget
 * without a parent that the caller places. Colours fall back to the accent when an icon's colour
 * or a given colour is invalid. iconButtonSize and iconLabelLinkColor expose the size and colour
 * the builders draw with, and iconLabelLink combines iconLabel, smallText and iconTextButton.
 * Callbacks are moved into lambdas connected with the widget itself as context, so they stop with
 * it.
 */
#include "core/controls/button_builders.h"

#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tarvik {

namespace {
QColor iconColor(const Icon &icon)
{
  // An invalid colour means the theme's accent.
  return icon.color.isValid() ? icon.color : Colors::accent;
}
} // namespace

int iconButtonSize(const Icon &icon, std::optional<int> size)
{
  if (size)
    return *size;
  // With no size given, an icon of size 20 draws at 21, and an icon with no size of its own (0)
  // draws at 25.
  return icon.size > 0 ? icon.size + 1 : 25;
}

QColor iconLabelLinkColor(const QColor &color, bool active)
{
  if (active)
    return Colors::accent;
  return color.isValid() ? color : Colors::grey;
}

QWidget *iconLabel(const Icon &icon)
{
  auto *label = new QLabel(iconGlyph(icon.codePoint));
  // An icon with no size of its own draws at 24 here, not the 25 that iconButton uses.
  label->setFont(iconFont(icon.size > 0 ? icon.size : 24));
  // The glyph colour comes through the style sheet, with a transparent background so that whatever
  // lies behind shows through.
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorCss(iconColor(icon))));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QToolButton *iconButton(const Icon &icon, std::function<void()> onPressed, std::optional<int> size,
                        const QString &tooltip)
{
  const int px = iconButtonSize(icon, size);
  auto *button = new QToolButton;
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(iconFont(px));
  button->setText(iconGlyph(icon.codePoint));
  // Two pixels of room around the glyph: a 21 px icon sits in a 25 by 25 button, and the hover
  // background is rounded by half of that, 12 px, which gives a near circle.
  button->setFixedSize(px + 4, px + 4);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; color: %1; background: transparent; }"
                                       "QToolButton:hover { background: rgba(0,0,0,0.06); border-radius: %2px; }")
                            .arg(colorCss(iconColor(icon)))
                            .arg((px + 4) / 2));
  if (!tooltip.isEmpty())
    button->setToolTip(tooltip);
  // An empty callback leaves the button unconnected, so a click does nothing.
  if (onPressed)
    QObject::connect(button, &QToolButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
  return button;
}

QWidget *iconTextButton(QWidget *leading, std::function<void()> onTap, QWidget *trailing, const QMargins &innerMargin,
                        const QString &tooltip, int gap)
{
  auto *area = new TapArea;
  area->setTransparentHighlight(true);
  auto *row = new QHBoxLayout(area);
  row->setContentsMargins(innerMargin);
  row->setSpacing(gap);
  if (leading)
    row->addWidget(leading, 0, Qt::AlignVCenter);
  if (trailing)
    row->addWidget(trailing, 0, Qt::AlignVCenter);
  // Both views let the mouse through, so presses on them land on the TapArea itself.
  for (QWidget *w : {leading, trailing})
    if (w)
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (!tooltip.isEmpty())
    area->setToolTip(tooltip);
  if (onTap)
    QObject::connect(area, &TapArea::clicked, area, [onTap = std::move(onTap)] { onTap(); });
  return area;
}

QWidget *iconLabelLink(const Icon &icon, std::function<void()> onTap, const QString &label, const QColor &color,
                       int gap, bool active)
{
  // One colour serves both glyph and text: the accent when active, else `color`, else grey.
  const QColor shared = iconLabelLinkColor(color, active);
  Icon tinted = icon;
  tinted.color = shared;
  TextLabel *text = smallText(label, {.color = shared, .maxLines = 0, .onTap = {}});
  text->setObjectName(QStringLiteral("linkLabel"));
  QWidget *link = iconTextButton(iconLabel(tinted), std::move(onTap), text, {}, {}, gap);
  // The shared colour also rides on the row as its linkColor property.
  link->setProperty("linkColor", shared);
  return link;
}

QPushButton *actionButton(const QString &label, std::function<void()> onPressed)
{
  auto *button = new QPushButton(label);
  button->setCursor(Qt::PointingHandCursor);
  // At least 88 by 36, however short the label.
  button->setMinimumSize(88, 36);
  button->setFont(textFont(14));
  // Hover and pressed backgrounds are the accent darkened by factors 108 and 120, and a disabled
  // button turns translucent grey.
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 4px;"
                     " padding: 8px 10px; }"
                     "QPushButton:hover { background: %2; }"
                     "QPushButton:pressed { background: %3; }"
                     "QPushButton:disabled { background: rgba(0,0,0,0.12); color: rgba(0,0,0,0.38); }")
          .arg(Colors::accent.name(), Colors::accent.darker(108).name(), Colors::accent.darker(120).name()));
  if (onPressed)
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
  return button;
}

QPushButton *flatTextButton(const QString &label, std::function<void()> onPressed, const QColor &color)
{
  auto *button = new QPushButton(label);
  button->setCursor(Qt::PointingHandCursor);
  button->setFlat(true);
  button->setFont(textFont(14));
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 4px;"
                     " padding: 8px 10px; }"
                     "QPushButton:hover { background: rgba(0,0,0,0.05); }")
          .arg((color.isValid() ? color : Colors::accent).name()));
  if (onPressed)
    QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
  return button;
}

QPushButton *filledButton(const QString &label, const QColor &background)
{
  auto *button = new QPushButton(label);
  button->setCursor(Qt::PointingHandCursor);
  // This builder takes no callback and sets the font size through the style sheet, so the caller
  // connects its own clicked handler.
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-size: 14px; border: none;"
                                       " border-radius: 4px; padding: 8px 14px; }")
                            .arg(colorCss(background)));
  return button;
}

} // namespace tarvik

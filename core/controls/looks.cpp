/*
 * Builds the shared accent buttons and chips from the icon and text builders, each styled by a
 * sheet keyed to its own object name. It also styles adjoining segment tabs by their position and
 * sets plain ground and text colours through the palette.
 */
#include "core/controls/looks.h"

#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QAbstractButton>
#include <QMargins>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace tarvik {

QWidget *accentAddButton(const QString &objectName, const QString &tooltip, std::function<void()> onPressed,
                         const QString &label)
{
  QWidget *add = iconTextButton(iconLabel(Icon{Icons::add, 18, Qt::white}), std::move(onPressed),
                                plainText(label, Qt::white, 14), QMargins(10, 6, 12, 6), tooltip, 4);
  add->setObjectName(objectName);
  // The #name selector limits the rule to this one widget, so the icon and text labels inside it
  // keep their own looks.
  add->setStyleSheet(
      QStringLiteral("#%1 { background: %2; border-radius: 4px; }").arg(objectName, colorCss(Colors::accent)));
  // A plain QWidget paints a style-sheet background only with WA_StyledBackground set; without it
  // the accent fill would not show.
  add->setAttribute(Qt::WA_StyledBackground, true);
  return add;
}

QPushButton *accentPillButton(uint glyph, const QString &label, int pixelSize)
{
  auto *button = new QPushButton(iconGlyph(glyph) + QLatin1Char(' ') + label);
  button->setCursor(Qt::PointingHandCursor);
  // The first arg call fills %1 to %3 with three strings and the second fills %4 with the size, so
  // a size of 14 yields font-size: 14px. The icon font is listed first so the glyph comes from it,
  // and the label's characters fall back to the text font.
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; font-size: %4px; font-weight: bold;"
                     " border: none; border-radius: 16px; padding: 6px 16px; font-family: '%2', '%3'; }")
          .arg(Colors::accent.name(), iconFontFamily(), textFont(pixelSize).family())
          .arg(pixelSize));
  return button;
}

QWidget *accentChip(const QString &objectName, const QString &label, uint icon, const QString &tooltip,
                    std::function<void()> onTap, AccentChipSize size)
{
  // Here the text comes before the icon, the reverse of accentAddButton, with 12 px padding on the
  // left and 8 px on the right.
  QWidget *chip =
      iconTextButton(plainText(label, Qt::white, size.textPx, QFont::Bold), std::move(onTap),
                     iconLabel(Icon{icon, size.iconPx, Qt::white}), QMargins(12, 5, 8, 5), tooltip, size.gap);
  chip->setObjectName(objectName);
  // Exactly twice the corner radius: on a lower chip the style drops corners that do not fit and
  // draws it square.
  chip->setFixedHeight(28);
  chip->setStyleSheet(
      QStringLiteral("#%1 { background: %2; border-radius: 14px; }").arg(objectName, colorCss(Colors::accent)));
  chip->setAttribute(Qt::WA_StyledBackground, true);
  return chip;
}

void styleSegmentTab(QAbstractButton *button, bool active, bool first, bool last)
{
  // A lone tab (first and last) gets all four corners at 4 px, and a middle one gets none.
  const QString radius = QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px;"
                                        "border-top-right-radius: %2px; border-bottom-right-radius: %2px;")
                             .arg(first ? 4 : 0)
                             .arg(last ? 4 : 0);
  button->setProperty("selected", active);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; font-size: 13px; font-weight: %3;"
                                       " border: 1px solid %4; padding: 5px 16px; %5 }")
                            .arg(active ? Colors::primary.name() : QStringLiteral("white"),
                                 active ? QStringLiteral("white") : colorCss(Colors::black87),
                                 active ? QStringLiteral("bold") : QStringLiteral("normal"), Colors::primary.name(),
                                 radius));
}

void fillBackground(QWidget *widget, const QColor &color)
{
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  // Without autoFillBackground the palette's Window colour is not painted behind a child widget.
  widget->setAutoFillBackground(true);
}

void setTextColor(QWidget *widget, const QColor &color)
{
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
  // Inside a button a label would draw with the button's text role instead.
  widget->setForegroundRole(QPalette::WindowText);
}

} // namespace tarvik

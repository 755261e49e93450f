/*
 * Builds the close button that cards place in a corner: a fixed square QToolButton showing the
 * close glyph from the icon font, coloured by its own style sheet, with the callback run on each
 * click.
 */
#include "core/controls/corner_button.h"

#include "core/controls/icons.h"
#include "core/controls/theme.h"

#include <QToolButton>

namespace tarvik {

namespace {
// Width and height of the button, in pixels.
constexpr int Side = 22;
} // namespace

QToolButton *cornerCloseButton(const QString &tooltip, std::function<void()> onPressed, QWidget *parent)
{
  auto *button = new QToolButton(parent);
  button->setFont(iconFont(14));
  button->setText(iconGlyph(Icons::close));
  button->setToolTip(tooltip);
  button->setFixedSize(Side, Side);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(
      QStringLiteral("QToolButton { background: #9E9E9E; color: white; border: none; border-radius: 4px; }"
                     "QToolButton:disabled { background: #D0D0D0; }"));
  // The button is the connection's context, so the callback goes away with the button; a null
  // callback does nothing.
  QObject::connect(button, &QToolButton::clicked, button, [onPressed = std::move(onPressed)] {
    if (onPressed)
      onPressed();
  });
  return button;
}

} // namespace tarvik

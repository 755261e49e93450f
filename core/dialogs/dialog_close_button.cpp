/*
 * Builds the grey icon-font close button and marks it with a dynamic property, so
 * isDialogCloseButton knows it by that mark, not by object name. A press runs the given callback;
 * without one, it cancels whichever dialog layer is on top at that moment.
 */
#include "core/dialogs/dialog_close_button.h"

#include "core/controls/icons.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_host.h"

#include <QToolButton>

namespace tarvik {

namespace {
const char *const kCloseButtonProperty = "dialogCloseButton";
}

QToolButton *dialogCloseButton(std::function<void()> onPressed)
{
  auto *button = new QToolButton;
  button->setObjectName(QStringLiteral("dialogClose"));
  button->setProperty(kCloseButtonProperty, true);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(iconFont(25));
  button->setText(iconGlyph(Icons::closeSmall));
  button->setToolTip(QStringLiteral("关闭"));
  button->setFixedSize(25, 25);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; color: %1; background: transparent; }"
                                       "QToolButton:hover { color: %2; }")
                            .arg(Colors::grey.name(), Colors::grey.darker(130).name()));
  // The button is the connection's context, so the callback goes with the button.
  QObject::connect(button, &QToolButton::clicked, button, [onPressed = std::move(onPressed)] {
    if (onPressed) {
      onPressed();
      return;
    }
    // The top dialog at press time, which need not be the one holding this button.
    if (auto *top = qobject_cast<DialogBase *>(topDialogLayer()))
      top->done(std::nullopt);
  });
  return button;
}

bool isDialogCloseButton(const QWidget *widget)
{
  return widget && widget->property(kCloseButtonProperty).toBool();
}

} // namespace tarvik

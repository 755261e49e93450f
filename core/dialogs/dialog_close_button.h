#pragma once

#include <functional>

class QToolButton;
class QWidget;

namespace tarvik {

// The grey 25 px close icon at the right end of dialog title rows; by default closes the top
// dialog layer.
QToolButton *dialogCloseButton(std::function<void()> onPressed = {});
// Whether `widget` is such a close button (whatever it was named since).
bool isDialogCloseButton(const QWidget *widget);

} // namespace tarvik

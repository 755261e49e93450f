#pragma once

#include <functional>

class QToolButton;

namespace tarvik {

// The grey 25 px close icon at the right end of dialog title rows; by default closes the top
// dialog layer.
QToolButton *dialogCloseButton(std::function<void()> onPressed = {});

} // namespace tarvik

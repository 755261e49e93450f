#pragma once

#include <QString>
#include <functional>

class QToolButton;
class QWidget;

namespace tarvik {

// A small grey square with rounded corners and a white close mark, placed by its card in a corner
// (closing a task, stopping a running import). Greyer while disabled.
QToolButton *cornerCloseButton(const QString &tooltip, std::function<void()> onPressed, QWidget *parent);

} // namespace tarvik

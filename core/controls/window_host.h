#pragma once

class QWidget;

namespace tarvik {

// The application's one window as the layers below the shell see it: the overlay and the dialog
// layers live inside it. The shell's window registers itself when it is made, so nothing below
// the shell names the window's class.
QWidget *hostWindow(); // nullptr while no window exists
// The host window; when none exists yet, a plain window of the application's size is made and
// shown (a dialog or toast opened without the shell, as tests do).
QWidget *ensureHostWindow();
void setHostWindow(QWidget *window);

} // namespace tarvik

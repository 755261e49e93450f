#pragma once

class QKeyEvent;
class QWidget;

namespace tarvik {

// The keys of the window's buttons, wherever they lie (a page, the rail, a dialog's box).
//
// A button (any QAbstractButton of the host window) that has the keys takes Enter, and the keypad's
// Enter, itself, as it takes Space: a press clicks it once, the repeats of a held key press nothing
// more, and a disabled one does nothing. Qt leaves Enter to the parents of a push button outside a
// QDialog (and of every tool button), where on a page nothing would take it. The button sees only
// the keys that reach it: what the overlay or an open box holds back never does.
//
// The button with the keys shows the focus mark (focus_mark.h) while it has them, when they got
// there by the keyboard: by Tab or Backtab, or moved there by the program after the last thing
// the operator did was a key (a box closed by Escape hands them back to the page's button that
// opened it). Keys a click gave show no mark: whoever clicked knows where they are, and a ring
// after every click on a page would only be noise. Inside a scope named by markEveryFocusWithin()
// the mark shows however the keys came. A window that loses and regains activation keeps the mark
// as it was.
//
// Made once for the application when the host window is set (window_host.cpp); calling it again
// does nothing.
void watchButtonKeys();

// Within `scope` a button with the keys always shows the mark: in a dialog's box that button is what
// Enter presses, also as the box opens with the keys on its main button.
void markEveryFocusWithin(QWidget *scope);

// Enter on the main keyboard or on the keypad.
bool isEnterKey(const QKeyEvent *event);

} // namespace tarvik

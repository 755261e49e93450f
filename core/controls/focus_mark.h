#pragma once

class QWidget;

namespace tarvik {

// The mark of the control that has the keys: a dark ring just inside its edge, with a white line
// inside the ring so that it stands out on a filled button as well as on a flat one (on a dark
// surface such as the rail, a white ring with a dark line). Buttons carry
// style sheets of their own, which draw no focus rectangle (a tool button's none at all), so the
// mark is drawn over whatever the button's own look draws rather than in each style sheet. The ring
// is rounded as the control's own style sheet rounds its corners (its first border-radius); a
// control may set the property "focusMarkRadius" (int) instead.

// Shows the mark on `control`; it is made on first use as a child of the control and goes with it.
void showFocusMark(QWidget *control);
void hideFocusMark(QWidget *control);
// The mark of `control` while it shows; nullptr otherwise.
QWidget *shownFocusMark(const QWidget *control);

} // namespace tarvik

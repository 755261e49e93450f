#pragma once

#include <QList>
#include <QMargins>
#include <QString>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

class QColor;
class QScrollArea;

namespace tarvik {

class TextInputField;

// Small pieces the forms of every area share: labelled rows, columns, choice buttons, the buttons
// of the footer, reveal and field actions, clipboard copy.

// `holder` laid out as a column (a row) without margins, its items `spacing` apart.
QVBoxLayout *columnOf(QWidget *holder, int spacing);
QHBoxLayout *rowOf(QWidget *holder, int spacing);
// `inner` alone in a holder, `margins` around it.
QWidget *inset(QWidget *inner, const QMargins &margins);

// A row with a fixed-width label on the left and `control` filling the rest; `labelAlignment`
// places the label beside a tall control (centred by default).
QWidget *labeledRow(const QString &label, QWidget *control, int labelWidth = 70, Qt::Alignment labelAlignment = {});

// One of two adjoining choices: filled indigo with white text while `selected`, else plain.
QPushButton *choiceButton(const QString &text, bool selected, std::function<void()> onPressed);
void setChoiceSelected(QPushButton *button, bool selected);
// An outlined button that is on or off: indigo border and label while `on`, grey otherwise.
QPushButton *outlinedToggle(const QString &text, bool on, std::function<void()> onPressed);
void setOutlinedOn(QPushButton *button, bool on);

// The flat "取消" and raised "提交"-style buttons at the foot of a form dialog.
QPushButton *flatButton(const QString &text, std::function<void()> onPressed, const QString &color = {});
QPushButton *raisedButton(const QString &text, std::function<void()> onPressed);

// An eye button that shows or hides what a masked field holds; `onToggled` gets whether the
// text is now shown. Starts hidden.
QToolButton *revealButton(std::function<void(bool shown)> onToggled);
// `field` switched to masked input with a reveal button beside it; returns the row.
QWidget *withRevealButton(TextInputField *field);
// A show/hide icon inside one-line `field`, at its right end, for a masked text that starts
// shown when `shown`; `onToggled` hears each change.
void addRevealAction(TextInputField *field, bool shown, std::function<void(bool shown)> onToggled);

// An icon button inside one-line `field`, at its right end (a search field's search button).
void addFieldAction(TextInputField *field, uint iconCodePoint, const QString &tooltip,
                    std::function<void()> onTriggered);

// The visible background of a scrolling list that lies on a coloured panel (after setWidget).
void setScrollAreaColor(QScrollArea *area, const QColor &color);

// Puts `text` on the clipboard and confirms with a success toast.
void copyToClipboard(const QString &text, const QString &toast);

} // namespace tarvik

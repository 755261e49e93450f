/*
 * Builds small form pieces: layouts without margins, labelled rows, two-state buttons, footer
 * buttons, reveal controls for masked fields, line-edit icon actions drawn from the icon font, a
 * coloured scroll-area viewport, and clipboard copy with a toast. Two-state buttons get their look
 * from a style sheet that is rebuilt in full each time their state is set. Widget builders return
 * new widgets without a parent, and the layout a caller adds them to gives them one.
 */
#include "core/controls/form_parts.h"

#include "core/controls/button_builders.h"
#include "core/controls/glyph_icon.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

QVBoxLayout *columnOf(QWidget *holder, int spacing)
{
  // Passing holder installs the layout on it; zero margins keep nested layouts from adding
  // borders.
  auto *column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

QWidget *inset(QWidget *inner, const QMargins &margins)
{
  auto *holder = new QWidget;
  auto *column = new QVBoxLayout(holder);
  column->setContentsMargins(margins);
  column->addWidget(inner);
  return holder;
}

QHBoxLayout *rowOf(QWidget *holder, int spacing)
{
  auto *row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

QWidget *labeledRow(const QString &label, QWidget *control, int labelWidth, Qt::Alignment labelAlignment)
{
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto *name = new QLabel(label);
  // Plain text, so a label with markup-like characters shows as typed.
  name->setTextFormat(Qt::PlainText);
  name->setFont(textFont(14));
  // With the same labelWidth, the controls of stacked rows start at the same x.
  name->setFixedWidth(labelWidth);
  layout->addWidget(name, 0, labelAlignment);
  // Stretch 1 gives the control all the width the label leaves.
  layout->addWidget(control, 1);
  return row;
}

void setChoiceSelected(QPushButton *button, bool selected)
{
  // The property records the state for code and selectors, and the style sheet below is what
  // changes the look.
  button->setProperty("selected", selected);
  const QString fill = selected ? colorCss(Colors::primary) : QStringLiteral("white");
  const QString ink = selected ? QStringLiteral("white") : colorCss(Colors::black87);
  const QString border = selected ? colorCss(Colors::primary) : colorCss(Colors::black45);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                       " padding: 6px 14px; border-radius: 2px; }")
                            .arg(fill, ink, border));
}

// A click does not change the selection: the caller decides and calls setChoiceSelected.
QPushButton *choiceButton(const QString &text, bool selected, std::function<void()> onPressed)
{
  auto *button = new QPushButton(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(textFont(13));
  setChoiceSelected(button, selected);
  // The button is the connection's context, so the connection ends with it; an empty onPressed
  // makes the click do nothing.
  QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] {
    if (onPressed)
      onPressed();
  });
  return button;
}

void setOutlinedOn(QPushButton *button, bool on)
{
  button->setProperty("on", on);
  const QString ink = colorCss(on ? Colors::primary : Colors::grey);
  // %1 appears twice so text and border share one ink; the border is 1.5 px while on and 1 px
  // while off.
  button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: %2px solid %1;"
                                       " padding: 6px 10px; border-radius: 4px; }")
                            .arg(ink, on ? QStringLiteral("1.5") : QStringLiteral("1")));
}

QPushButton *outlinedToggle(const QString &text, bool on, std::function<void()> onPressed)
{
  auto *button = new QPushButton(text);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(textFont(13));
  setOutlinedOn(button, on);
  QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] {
    if (onPressed)
      onPressed();
  });
  return button;
}

QPushButton *flatButton(const QString &text, std::function<void()> onPressed, const QString &color)
{
  auto *button = new QPushButton(text);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(textFont(14));
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 8px 10px; border: none; }"
                                       "QPushButton:hover { background: rgba(0,0,0,0.05); }")
                            .arg(color.isEmpty() ? colorCss(Colors::primary) : color));
  QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] {
    if (onPressed)
      onPressed();
  });
  return button;
}

QPushButton *raisedButton(const QString &text, std::function<void()> onPressed)
{
  return actionButton(text, std::move(onPressed));
}

QToolButton *revealButton(std::function<void(bool shown)> onToggled)
{
  auto *button = new QToolButton;
  // Checkable so toggled carries the state: checked means the text is shown.
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(iconFont(20));
  button->setStyleSheet(
      QStringLiteral("QToolButton { color: %1; border: none; padding: 2px; }").arg(colorCss(Colors::grey)));
  const auto apply = [button](bool shown) {
    button->setText(iconGlyph(shown ? Icons::visibilityOff : Icons::visibility));
    button->setToolTip(shown ? QStringLiteral("隐藏") : QStringLiteral("显示"));
    // The accessible name follows the tooltip.
    button->setAccessibleName(button->toolTip());
  };
  // Sets the unchecked look by hand, because toggled fires only on a change and the button starts
  // unchecked.
  apply(false);
  QObject::connect(button, &QToolButton::toggled, button, [apply, onToggled = std::move(onToggled)](bool shown) {
    apply(shown);
    if (onToggled)
      onToggled(shown);
  });
  return button;
}

QWidget *withRevealButton(TextInputField *field)
{
  // Masked first, matching the reveal button's unchecked start.
  field->setObscureText(true);
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(field, 1);
  // shown true means unmasked, hence the negation.
  QToolButton *reveal = revealButton([field](bool shown) { field->setObscureText(!shown); });
  reveal->setObjectName(QStringLiteral("revealButton"));
  layout->addWidget(reveal);
  return row;
}

namespace {

// An icon of the icon font as a QIcon (line-edit actions take icons, not glyphs).
QIcon glyphIcon(uint codePoint, const QColor &color, int px)
{
  // Code point, size and colour all go into the key, so icons that differ in any of them never
  // share a key.
  const QString key = QStringLiteral("field:%1:%2:%3").arg(codePoint).arg(px).arg(color.rgba());
  return sharedIcon(key, [codePoint, color, px] {
    // Drawn at twice the size with device pixel ratio 2, so it stays sharp on dense screens while
    // laid out at px by px: 20 px gives a 40x40 pixmap.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(px, px) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(color);
    p.setFont(iconFont(px));
    // Logical coordinates; the painter scales them by the pixmap's ratio.
    p.drawText(QRect(0, 0, px, px), Qt::AlignCenter, iconGlyph(codePoint));
    p.end();
    return QIcon(pixmap);
  });
}

} // namespace

void addRevealAction(TextInputField *field, bool shown, std::function<void(bool shown)> onToggled)
{
  auto *edit = qobject_cast<QLineEdit *>(field->editor());
  // Only a one-line editor takes actions, so for any other editor the call does nothing.
  if (!edit)
    return;
  QAction *action = edit->addAction(glyphIcon(Icons::visibility, Colors::grey, 20), QLineEdit::TrailingPosition);
  action->setObjectName(QStringLiteral("revealAction"));
  action->setCheckable(true);
  const auto apply = [field, action](bool on) {
    field->setObscureText(!on);
    action->setIcon(glyphIcon(on ? Icons::visibilityOff : Icons::visibility, Colors::grey, 20));
    action->setToolTip(on ? QStringLiteral("隐藏") : QStringLiteral("显示"));
  };
  // setChecked runs before the connection, so its toggled signal reaches nobody. apply then sets
  // the mask, icon and tooltip for the start state by hand, and onToggled does not hear of it.
  action->setChecked(shown);
  apply(shown);
  QObject::connect(action, &QAction::toggled, edit, [apply, onToggled = std::move(onToggled)](bool on) {
    apply(on);
    if (onToggled)
      onToggled(on);
  });
}

void addFieldAction(TextInputField *field, uint iconCodePoint, const QString &tooltip,
                    std::function<void()> onTriggered)
{
  auto *edit = qobject_cast<QLineEdit *>(field->editor());
  if (!edit)
    return;
  QAction *action = edit->addAction(glyphIcon(iconCodePoint, Colors::grey, 16), QLineEdit::TrailingPosition);
  action->setToolTip(tooltip);
  // The action is added to the edit, and the edit is also the connection's context, so both go
  // with the editor.
  QObject::connect(action, &QAction::triggered, edit, [onTriggered = std::move(onTriggered)] { onTriggered(); });
}

void setScrollAreaColor(QScrollArea *area, const QColor &color)
{
  // A style sheet, not a palette: the pages' own style sheets would override a palette. The rule
  // names the viewport alone so that the rows keep their own backgrounds.
  QWidget *viewport = area->viewport();
  // The object name lets the id selector match the viewport alone and not its children.
  viewport->setObjectName(QStringLiteral("colouredViewport"));
  // A plain QWidget paints a style sheet background only with this attribute.
  viewport->setAttribute(Qt::WA_StyledBackground, true);
  viewport->setStyleSheet(QStringLiteral("#colouredViewport { background: %1; }").arg(color.name()));
  // QScrollArea::setWidget made the list paint its own (white) background over it.
  if (area->widget())
    area->widget()->setAutoFillBackground(false);
}

void copyToClipboard(const QString &text, const QString &toast)
{
  // Replaces the clipboard's text, then confirms with a toast.
  QGuiApplication::clipboard()->setText(text);
  showSuccessToast(toast);
}

} // namespace tarvik

/*
 * Builds the outline style sheet shared by input editors, and flips an editor's "invalid" property
 * so the sheet's [invalid="true"] rule turns its border red.
 */
#include "core/controls/field_style.h"

#include "core/controls/theme.h"

#include <QStyle>
#include <QWidget>

namespace tarvik {

QString fieldStyleSheet(const QString &selector, const QMargins &padding, int fontPx)
{
  // Padding follows CSS order, top right bottom left: QMargins(15, 13, 15, 13) gives "13px 15px
  // 13px 15px".
  return QStringLiteral("%1 { border: 1px solid %2; border-radius: 4px; background: white;"
                        " padding: %3px %4px %5px %6px; font-size: %7px; color: %8; }"
                        "%1:focus { border: 1px solid %9; }"
                        "%1[invalid=\"true\"] { border: 1px solid %10; }"
                        "%1:disabled { color: rgba(0,0,0,0.38); }")
      .arg(selector, colorCss(Colors::black45))
      .arg(padding.top())
      .arg(padding.right())
      .arg(padding.bottom())
      .arg(padding.left())
      .arg(fontPx)
      .arg(colorCss(Colors::black87), Colors::primary.name(), Colors::redAccent.name());
}

void setFieldInvalid(QWidget *editor, bool invalid)
{
  // A null editor, or one already in the asked state, is left alone, which spares a re-polish.
  if (!editor || editor->property("invalid").toBool() == invalid)
    return;
  editor->setProperty("invalid", invalid);
  // Property selectors are matched at polish time, so unpolish then polish makes the sheet see the
  // new property value.
  editor->style()->unpolish(editor);
  editor->style()->polish(editor);
  editor->update();
}

} // namespace tarvik

/*
 * Turns a given text field into a search box by laying a search button inside the right end of the
 * field's own line edit. The button and Enter in the field both run the same search callback.
 */
#include "core/controls/search_field.h"

#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/text_input_field.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace tarvik {

TextInputField *searchField(TextInputField *field, std::function<void()> onSearch, const SearchFieldLook &look)
{
  // What is searched for is not typed work a dialog keeps.
  field->setReportsEdits(false);
  field->setFontSize(13);
  field->setContentPadding(look.padding);
  if (look.width > 0)
    field->setFixedWidth(look.width);
  // onSearch is copied here before being moved into the button below, so this call has to come
  // first.
  field->setOnSubmitted(onSearch);
  QWidget *search = iconButton(Icon{Icons::search, look.iconSize, look.iconColor}, std::move(onSearch), std::nullopt,
                               QStringLiteral("搜索"));
  search->setObjectName(QStringLiteral("searchButton"));
  if (auto *edit = qobject_cast<QLineEdit *>(field->editor())) {
    // The right margin, the button's width plus 4 px, keeps typed text from running under the
    // button.
    edit->setTextMargins(0, 0, search->sizeHint().width() + 4, 0);
    auto *inside = new QHBoxLayout(edit);
    inside->setContentsMargins(0, 0, 6, 0);
    inside->addStretch(1);
    inside->addWidget(search, 0, Qt::AlignVCenter);
  }
  return field;
}

} // namespace tarvik

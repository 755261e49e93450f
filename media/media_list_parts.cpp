/*
 * Builds the title-row widgets of the media library pages: the shared search field, then an
 * optional add widget after a fixed gap.
 */
#include "media/media_list_parts.h"

#include "core/controls/search_field.h"
#include "core/controls/text_input_field.h"

#include <QWidget>

namespace tarvik {

QList<QWidget *> mediaListActions(TextInputField *search, std::function<void()> onSearch, QWidget *add)
{
  QList<QWidget *> actions{
      searchField(search, std::move(onSearch), {.width = 240, .padding = QMargins(10, 6, 10, 6), .iconSize = 18})};
  if (add) {
    // The gap and the other widgets have no parent yet; whoever lays out the returned list takes
    // them over.
    auto *gap = new QWidget;
    gap->setFixedWidth(20);
    actions << gap << add;
  }
  return actions;
}

} // namespace tarvik

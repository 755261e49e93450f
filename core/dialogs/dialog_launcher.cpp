/*
 * Builds the list picker and name edit dialogs and returns the task that showDialog makes for each
 * new dialog. The shorter overloads only fill in defaults: a default-constructed ListPickerOptions
 * (320 by 260, no preselected value, no onDelete) or an empty starting name.
 */
#include "core/dialogs/dialog_launcher.h"

#include "core/dialogs/list_picker_dialog.h"
#include "core/dialogs/name_edit_dialog.h"

namespace tarvik {

QCoro::Task<std::optional<Json>> DialogLauncher::showListPickerDialog(const QString &title, QWidget *emptyPlaceholder,
                                                                      const Json &items, ListPickerOptions options)
{
  return showDialog(new ListPickerDialog(title, emptyPlaceholder, items, std::move(options)));
}

QCoro::Task<std::optional<Json>> DialogLauncher::showListPickerDialog(const QString &title, QWidget *emptyPlaceholder,
                                                                      const Json &items)
{
  // The default options give a box with no row preselected, and without onDelete a single tap
  // picks at once.
  return showListPickerDialog(title, emptyPlaceholder, items, ListPickerOptions());
}

QCoro::Task<std::optional<Json>> DialogLauncher::showNameEditDialog(const QString &kind)
{
  // An empty QString is the starting value when there is no name to edit yet.
  return showNameEditDialog(kind, QString());
}

QCoro::Task<std::optional<Json>> DialogLauncher::showNameEditDialog(const QString &kind, const QString &value)
{
  return showDialog(new NameEditDialog(kind, value));
}

} // namespace tarvik

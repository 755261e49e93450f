/*
 * Opens the dialog's layer, then starts its loading, and completes with the result of the dialog's
 * completion.
 */
#include "core/dialogs/dialog_opener.h"

#include "core/dialogs/dialog_host.h"

namespace tarvik {

QCoro::Task<std::optional<Json>> showDialogAndLoad(DialogBase *dialog, std::function<void()> startLoad)
{
  Completion<std::optional<Json>> closed = dialog->completion();
  openDialogLayer(dialog);
  if (startLoad)
    startLoad();
  // The result is awaited only after startLoad has returned, so startLoad must not block.
  const std::optional<Json> result = co_await closed;
  co_return result;
}

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace tarvik {

class DialogBase;

// The opener of a dialog that fills itself from the backend: shows `dialog` over the current page,
// then calls `startLoad` (which starts the dialog's requests and returns at once), and completes
// with what the dialog closes with.
QCoro::Task<std::optional<Json>> showDialogAndLoad(DialogBase *dialog, std::function<void()> startLoad);

} // namespace tarvik

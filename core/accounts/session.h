#pragma once

#include "core/shell/log_out.h"

#include <QCoro/QCoroTask>

namespace tarvik {

// Opens the form that creates the first administrator (offered while none exists) and returns at
// once; the form stays until it is saved or closed.
QCoro::Task<void> showFirstAdminAlert();

} // namespace tarvik

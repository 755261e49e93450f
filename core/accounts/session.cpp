#include "core/accounts/session.h"

namespace tarvik {

// Placeholders until the accounts pages land.
void logOut() {}
QCoro::Task<void> showFirstAdminAlert() { co_return; }

} // namespace tarvik

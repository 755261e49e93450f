/*
 * Opens the first-administrator form on the dialog layer and returns without waiting for it.
 */
#include "core/accounts/session.h"

#include "core/accounts/first_admin_alert.h"
#include "core/dialogs/dialog_host.h"

namespace tarvik {

QCoro::Task<void> showFirstAdminAlert()
{
  openDialogLayer(new FirstAdminAlert);
  co_return;
}

} // namespace tarvik

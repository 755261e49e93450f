#include "core/accounts/session.h"

#include "core/accounts/first_admin_alert.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/navigator.h"

namespace tarvik {

void logOut()
{
  GlobalState::currentAdmin = Json{{"id", 0}};
  sessionKey.clear();
  if (GlobalState::settingsStore)
    GlobalState::settingsStore->remove(QStringLiteral("access_token"));
  selectedMenuSection = 0;
  selectedMenuEntry = 0;
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/"), std::nullopt, keepNoRoute);
}

QCoro::Task<void> showFirstAdminAlert()
{
  openDialogLayer(new FirstAdminAlert);
  co_return;
}

} // namespace tarvik

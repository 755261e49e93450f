#include "core/shell/log_out.h"

#include "core/base/app_state.h"
#include "core/base/settings_store.h"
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

} // namespace tarvik

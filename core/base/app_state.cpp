#include "core/base/app_state.h"

namespace tarvik {

Json GlobalState::backendConfig = Json::object();
Json GlobalState::currentAdmin = Json{{"id", 0}};
SettingsStore *GlobalState::settingsStore = nullptr;
Json GlobalState::startupStatus = Json{{"status", false}, {"time", 0}};

QString backendBaseUrl = QStringLiteral("http://127.0.0.1:16898");
const QString currentVersion = QStringLiteral("26.07.05");
// Until the first successful authentication says otherwise, the running build is the latest known.
QString latestVersion = QStringLiteral("26.07.05");
QString startupErrorText;
QString sessionKey;
int selectedMenuSection = 0;
int selectedMenuEntry = 0;

void resetGlobalState()
{
  GlobalState::backendConfig = Json::object();
  GlobalState::currentAdmin = Json{{"id", 0}};
  GlobalState::startupStatus = Json{{"status", false}, {"time", 0}};
  // The store itself is owned by whoever opened it; only the pointer is forgotten here.
  GlobalState::settingsStore = nullptr;
  backendBaseUrl = QStringLiteral("http://127.0.0.1:16898");
  latestVersion = currentVersion;
  startupErrorText.clear();
  sessionKey.clear();
  selectedMenuSection = 0;
  selectedMenuEntry = 0;
}

} // namespace tarvik

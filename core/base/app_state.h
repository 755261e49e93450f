#pragma once

#include "core/base/json.h"

#include <QString>

namespace tarvik {

class SettingsStore;

// Values that live for the whole run. Only the UI event loop touches them.
struct GlobalState {
  static Json backendConfig;           // replaced whole by the `config` of an "api.init" answer
  static Json currentAdmin;            // {"id": 0} while nobody is logged in
  static SettingsStore *settingsStore; // set once the store has loaded
  static Json startupStatus;           // {"status": false, "time": 0}
};

// Program-wide values beside GlobalState.
extern QString backendBaseUrl;       // "http://127.0.0.1:16898" (tests point it at a free port)
extern const QString currentVersion; // "26.07.05"
extern QString latestVersion;
extern QString startupErrorText;
extern QString sessionKey;
extern int selectedMenuSection;
extern int selectedMenuEntry;

// Puts every run-wide value back to its initial state (tests; log-out resets its own subset).
void resetGlobalState();

} // namespace tarvik

#pragma once

#include "core/base/json.h"

namespace tarvik {

class SettingsStore;

// The panel vendor account remembered under the setting "bt_account". The JSON text keeps the
// user name and the `cache` flag; the password lives in the secret store. A password that an
// earlier build left in the JSON text is still read, and moved into the secret store on reading.

// {"username", "password", "cache"}; the defaults (empty, empty, true) when nothing usable is stored.
Json loadBtAccount(SettingsStore *store);
// Remembers `account`; the password only while `cache` is true (else any stored one is dropped).
void rememberBtAccount(SettingsStore *store, const Json &account);

inline constexpr auto btAccountKey = "bt_account";
inline constexpr auto btAccountSecretName = "bt_account.password";

} // namespace tarvik

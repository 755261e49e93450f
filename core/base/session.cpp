/*
 * Holds the login state in one process-wide object. start() checks the answer's token, derives the
 * session key, stores the token, takes the administrator and emits started(). clear() undoes these
 * and emits cleared(). Token reads and the settings-clear both go through the store in
 * GlobalState.
 */
#include "core/base/session.h"

#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "core/base/settings_store.h"

namespace tarvik {

namespace {

const QString kTokenKey = QStringLiteral("access_token");

} // namespace

Session *Session::instance()
{
  // A function-local static, built on the first call and shared by every caller.
  static Session session;
  return &session;
}

bool Session::start(const Json &answer)
{
  const Json &token = jsonAt(answer, "access_token");
  if (!token.is_string() || token.get<std::string>().empty())
    return false;
  // Comes before the token write and the administrator change, so a key that fails leaves both as
  // they were.
  if (!applySessionKey(jsonText(jsonAt(answer, "uni_key"))))
    return false;
  if (SettingsStore *store = GlobalState::settingsStore)
    store->writeText(kTokenKey, toQString(token.get<std::string>()));
  const Json &admin = jsonAt(answer, "admin");
  if (jsonInt(jsonAt(admin, "id")) > 0)
    GlobalState::currentAdmin = admin;
  emit started();
  return true;
}

void Session::clear()
{
  // A map with id 0 rather than null, so readers of "id" still find a number.
  GlobalState::currentAdmin = Json{{"id", 0}};
  sessionKey.clear();
  if (SettingsStore *store = GlobalState::settingsStore)
    store->remove(kTokenKey);
  emit cleared();
}

std::optional<QString> Session::token() const
{
  const SettingsStore *store = GlobalState::settingsStore;
  return store ? store->readText(kTokenKey) : std::nullopt;
}

bool Session::clearSettingsKeepingToken()
{
  SettingsStore *store = GlobalState::settingsStore;
  if (!store)
    return false;
  // Written back even when none was stored: the empty token then goes with every request.
  const QString kept = store->readText(kTokenKey).value_or(QString());
  // Read before the clear, because the clear also drops the cached secrets.
  if (!store->clear())
    return false;
  store->writeText(kTokenKey, kept);
  return true;
}

} // namespace tarvik

/*
 * Saves and restores which provider account was picked, keeping only its id and display name in
 * the settings store. loadRememberedAccount then turns a remembered id back into the record the
 * backend lists now. With no settings store, nothing is written and every read returns its
 * fallback.
 */
#include "ai_writing/account_choice.h"

#include "ai_writing/account_display.h"
#include "ai_writing/ai_writing_requests.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"

namespace tarvik {

Json accountChoice(const Json &account)
{
  return Json{{"id", jsonInt(jsonAt(account, "id"))}, {"name", toStd(accountDisplayName(account))}};
}

void rememberAccountChoice(const QString &settingsKey, const Json &account)
{
  if (SettingsStore *store = GlobalState::settingsStore)
    store->writeJson(settingsKey, accountChoice(account));
}

Json rememberedAccountChoice(const QString &settingsKey, const Json &fallback)
{
  SettingsStore *store = GlobalState::settingsStore;
  if (!store)
    return fallback;
  const Json kept = store->readJson(settingsKey, Json());
  // A missing object, or an id that converts to zero, counts as nothing kept, and the fallback is
  // returned.
  if (!kept.is_object() || !jsonNumberToInt(jsonAt(kept, "id")))
    return fallback;
  // Only id and name are rebuilt, so any other stored field is dropped here.
  return Json{{"id", jsonInt(jsonAt(kept, "id"))}, {"name", toStd(jsonText(jsonAt(kept, "name")))}};
}

QCoro::Task<Json> loadRememberedAccount(QString settingsKey, QString type)
{
  const qint64 id = jsonInt(jsonAt(rememberedAccountChoice(settingsKey, Json::object()), "id"));
  // An id of zero or below ends here, before any search is made.
  if (id <= 0)
    co_return Json();
  const ApiAccounts found = co_await searchApiAccountsOfType(type);
  // A failed search and an id that is no longer listed both give null.
  co_return found.ok ? findApiAccount(found.accounts, id) : Json();
}

} // namespace tarvik

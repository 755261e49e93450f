#include "servers/bt_account_memory.h"

#include "core/base/settings_store.h"

namespace tarvik {

namespace {
Json defaultAccount()
{
  return Json{{"username", ""}, {"password", ""}, {"cache", true}};
}
} // namespace

Json loadBtAccount(SettingsStore *store)
{
  Json account = defaultAccount();
  if (!store)
    return account;
  const Json stored = store->readJson(btAccountKey, Json());
  if (!stored.is_object())
    return account; // absent, or text that is not a JSON object: start from the defaults
  account["username"] = toStd(jsonText(jsonAt(stored, "username")));
  account["cache"] = jsonBool(jsonAt(stored, "cache"), true);

  const QString plain = jsonText(jsonAt(stored, "password"));
  if (!plain.isEmpty()) {
    // Written in the clear by an earlier build: use it, then keep it only in the secret store.
    account["password"] = toStd(plain);
    if (account["cache"].get<bool>())
      store->writeSecret(btAccountSecretName, plain);
    Json cleaned = stored;
    cleaned["password"] = "";
    store->writeJson(btAccountKey, cleaned);
  } else if (account["cache"].get<bool>()) {
    account["password"] = toStd(store->readSecret(btAccountSecretName).value_or(QString()));
  }
  return account;
}

void rememberBtAccount(SettingsStore *store, const Json &account)
{
  if (!store)
    return;
  const bool cache = jsonBool(jsonAt(account, "cache"), true);
  store->writeJson(
      btAccountKey,
      Json{{"username", toStd(jsonText(jsonAt(account, "username")))}, {"password", ""}, {"cache", cache}});
  if (cache)
    store->writeSecret(btAccountSecretName, jsonText(jsonAt(account, "password")));
  else
    store->removeSecret(btAccountSecretName);
}

} // namespace tarvik

/*
 * Stores and restores the install page's state in a SettingsStore. Per-pack keys, prefixed with
 * `packCacheKey`, hold the ticked server ids and the site rows for each server. Global keys hold
 * the tip flag, the last HTTPS mode and the admin account. On restore, stored JSON is checked for
 * shape and filtered against the current server list. The admin account is split: user, e-mail and
 * cache flag go to the JSON key, and the password goes to the secret store. Every function does
 * nothing, or returns its default, when `store` is null.
 */
#include "site_packs/install_settings.h"

#include "core/base/crypto.h"
#include "core/base/settings_store.h"

namespace tarvik {

namespace {

const QString selectHostSuffix = QStringLiteral("_select_host");
const QString webListSuffix = QStringLiteral("_web_list");
const QString tipKey = QStringLiteral("toast_install_web_button");
const QString sslKey = QStringLiteral("web_install_ssl");
// The mode `initialHttpsChoice` falls back to when no mode was ever saved.
constexpr qint64 zeroSslMode = -2;

QString idText(qint64 id)
{
  return QString::number(id);
}

// Anything that is not an array gives an empty list. Items `jsonNumberToInt` cannot turn into an
// integer are skipped, and the rest keep their stored order.
QList<qint64> rememberedIds(const Json &stored)
{
  QList<qint64> ids;
  if (stored.is_array())
    for (const Json &item : stored)
      if (const std::optional<qint64> id = jsonNumberToInt(item))
        ids.append(*id);
  return ids;
}

// Each member's array of row maps; a member of any other shape is an empty list.
Json rememberedLists(const Json &stored)
{
  // Every key is kept, even with zero rows; for example {"7": 5} becomes {"7": []}.
  Json lists = Json::object();
  if (!stored.is_object())
    return lists;
  for (auto it = stored.begin(); it != stored.end(); ++it) {
    Json rows = Json::array();
    if (it.value().is_array())
      for (const Json &row : it.value())
        if (row.is_object())
          rows.push_back(row);
    lists[it.key()] = std::move(rows);
  }
  return lists;
}

Json defaultAdminAccount()
{
  return Json{{"a_user", ""}, {"a_pwd", ""}, {"a_email", ""}, {"a_cache", true}};
}

} // namespace

QString packCacheKey(const Json &pack)
{
  // The dump is compact (indent -1) with non-ASCII characters written as themselves. Invalid UTF-8
  // is replaced rather than thrown on. Any change to the pack's content gives a different key, so
  // choices remembered for the old content are no longer found.
  const std::string text = pack.dump(-1, ' ', false, Json::error_handler_t::replace);
  return md5Hex(QString::fromStdString(text)).left(8);
}

InstallChoices restoreInstallChoices(const SettingsStore *store, const QString &cacheKey, const Json &servers)
{
  InstallChoices choices;
  if (!store || !servers.is_array())
    return choices;
  // A missing key reads as an empty array, so nothing is ticked.
  const QList<qint64> ticked = rememberedIds(store->readJson(cacheKey + selectHostSuffix, Json::array()));
  const Json lists = rememberedLists(store->readJson(cacheKey + webListSuffix, Json()));
  for (const Json &server : servers) {
    const qint64 id = jsonInt(jsonAt(server, "id"));
    // Order follows `servers`, not the stored order, and each id is taken once. For example,
    // stored [5, 2] with servers [2, 5, 9] gives [2, 5]. Stored ids that are not in the list are
    // dropped.
    if (!ticked.contains(id) || choices.selectedServerIds.contains(id))
      continue;
    choices.selectedServerIds.append(id);
    // Site lists are keyed by the id as decimal text, so id 42 looks up "42". A ticked server with
    // no stored list gets no entry.
    const std::string key = toStd(idText(id));
    if (lists.contains(key))
      choices.siteLists[key] = lists.at(key);
  }
  return choices;
}

void rememberInstallChoices(SettingsStore *store, const QString &cacheKey, const InstallChoices &choices)
{
  if (!store)
    return;
  rememberSelectedServers(store, cacheKey, choices.selectedServerIds);
  // `siteLists` is written whole, including rows of servers that are no longer ticked. Restore and
  // `tickedSiteLists` filter those out later.
  store->writeJson(cacheKey + webListSuffix, choices.siteLists);
}

void rememberSelectedServers(SettingsStore *store, const QString &cacheKey, const QList<qint64> &ids)
{
  if (store)
    store->writeJson(cacheKey + selectHostSuffix, jsonIdList(ids));
}

void forgetInstallChoices(SettingsStore *store, const QString &cacheKey)
{
  if (!store)
    return;
  store->remove(cacheKey + selectHostSuffix);
  store->remove(cacheKey + webListSuffix);
}

Json tickedSiteLists(const Json &siteLists, const QList<qint64> &selectedServerIds)
{
  Json ticked = Json::object();
  if (!siteLists.is_object())
    return ticked;
  for (auto it = siteLists.begin(); it != siteLists.end(); ++it) {
    bool isNumber = false;
    // Keys that are not whole numbers are skipped. For example, with ids [12], "12" is kept while
    // "12a" and "9" are not.
    const qint64 id = QString::fromStdString(it.key()).toLongLong(&isNumber);
    if (isNumber && selectedServerIds.contains(id))
      ticked[it.key()] = it.value();
  }
  return ticked;
}

bool readInstallTipShown(const SettingsStore *store)
{
  // Only the presence of the key counts, not its value.
  return store && store->readBool(tipKey).has_value();
}

void markInstallTipShown(SettingsStore *store)
{
  if (store)
    store->writeBool(tipKey, true);
}

std::optional<qint64> readWebInstallSsl(const SettingsStore *store)
{
  return store ? store->readInt(sslKey) : std::nullopt;
}

void saveWebInstallSsl(SettingsStore *store, qint64 mode)
{
  if (store)
    store->writeInt(sslKey, mode);
}

qint64 initialHttpsChoice(const SettingsStore *store)
{
  return readWebInstallSsl(store).value_or(zeroSslMode);
}

Json loadInstallAdminAccount(SettingsStore *store)
{
  Json account = defaultAdminAccount();
  if (!store)
    return account;
  // A missing key, a non-object or an empty object leaves every default in place, including an
  // empty password.
  const Json stored = store->readJson(installAdminKey, Json());
  if (!stored.is_object() || stored.empty())
    return account;
  account["a_user"] = toStd(jsonText(jsonAt(stored, "a_user")));
  account["a_email"] = toStd(jsonText(jsonAt(stored, "a_email")));
  // An absent `a_cache` counts as true, so the password is cached by default.
  const bool cache = jsonBool(jsonAt(stored, "a_cache"), true);
  account["a_cache"] = cache;
  const QString plain = jsonText(jsonAt(stored, "a_pwd"));
  if (!plain.isEmpty()) {
    // Left in the clear by an earlier build: used, then kept only in the secret store.
    account["a_pwd"] = toStd(plain);
    // Re-saving writes the JSON without `a_pwd`. The password goes to the secret store only while
    // `a_cache` is true; otherwise it is used this once and not kept.
    rememberInstallAdminAccount(store, account);
  } else if (cache) {
    // With `a_cache` false and no password in the text, the password stays empty.
    account["a_pwd"] = toStd(store->readSecret(installAdminSecretName).value_or(QString()));
  }
  return account;
}

void rememberInstallAdminAccount(SettingsStore *store, const Json &account)
{
  if (!store)
    return;
  const bool cache = jsonBool(jsonAt(account, "a_cache"), true);
  // The JSON text never gets `a_pwd`; that field only goes to the secret store below.
  store->writeJson(installAdminKey, Json{{"a_user", toStd(jsonText(jsonAt(account, "a_user")))},
                                         {"a_email", toStd(jsonText(jsonAt(account, "a_email")))},
                                         {"a_cache", cache}});
  if (cache)
    store->writeSecret(installAdminSecretName, jsonText(jsonAt(account, "a_pwd")));
  else
    store->removeSecret(installAdminSecretName);
}

} // namespace tarvik

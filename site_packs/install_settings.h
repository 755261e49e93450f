#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace tarvik {

class SettingsStore;

// What an installation remembers in the settings store. Widget-free.

// The pack key: the first 8 characters of the MD5 of the pack map's compact JSON text, keys in the
// map's order, non-ASCII characters as themselves. It prefixes the keys of the choices below.
QString packCacheKey(const Json &pack);

// The servers ticked for a pack (in tick order) and the websites laid out per server: an object
// from server id as decimal text to an array of site rows.
struct InstallChoices {
  QList<qint64> selectedServerIds;
  Json siteLists = Json::object();
};

// The remembered choices of `cacheKey`, kept only for servers that still exist, in the order of
// `servers` (the "host.search" list); unticked servers' rows are dropped. Text that is not of the
// expected shape counts as absent.
InstallChoices restoreInstallChoices(const SettingsStore *store, const QString &cacheKey, const Json &servers);
// Writes both remembered keys.
void rememberInstallChoices(SettingsStore *store, const QString &cacheKey, const InstallChoices &choices);
// Writes only the ticked servers.
void rememberSelectedServers(SettingsStore *store, const QString &cacheKey, const QList<qint64> &ids);
// Removes both keys (after the pack's websites were created).
void forgetInstallChoices(SettingsStore *store, const QString &cacheKey);

// The rows to create: the entries of `siteLists`, in its order, whose server is ticked.
Json tickedSiteLists(const Json &siteLists, const QList<qint64> &selectedServerIds);

// "toast_install_web_button": whether the install button was pressed once.
bool readInstallTipShown(const SettingsStore *store);
void markInstallTipShown(SettingsStore *store);

// "web_install_ssl": the HTTPS mode confirmed last; nothing when never written.
std::optional<qint64> readWebInstallSsl(const SettingsStore *store);
void saveWebInstallSsl(SettingsStore *store, qint64 mode);
// What a dialog that holds the HTTPS choice starts with: the remembered mode, else ZeroSSL.
qint64 initialHttpsChoice(const SettingsStore *store);

// "web_install_config": the websites' administrator account {a_user, a_pwd, a_email, a_cache}.
// The JSON text keeps the user, e-mail and flag; the password lives in the secret store, and only
// while `a_cache` is true. A password an earlier build left in the text is still read, and moved.
Json loadInstallAdminAccount(SettingsStore *store);
void rememberInstallAdminAccount(SettingsStore *store, const Json &account);

inline constexpr auto installAdminKey = "web_install_config";
inline constexpr auto installAdminSecretName = "web_install_config.a_pwd";

} // namespace tarvik

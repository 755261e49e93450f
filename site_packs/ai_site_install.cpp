/*
 * Turns generated AI rows into websites one at a time through addSite, and keeps the install
 * page's remembered server list and site lists in step with what has been created.
 * pruneInstallCache reads the two settings keys `cacheKey + "_select_host"` and `cacheKey +
 * "_web_list"`, drops the given domains, and rewrites both or removes both. createAiBuiltSites
 * calls it right after each successful addition, so the remembered lists only ever hold sites not
 * yet created. showAiInstallOptionsDialog returns the confirmation dialog's map, or an empty
 * object.
 */
#include "site_packs/ai_site_install.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/dialogs/dialog_host.h"
#include "site_packs/install_confirm_dialog.h"
#include "site_packs/site_pack_requests.h"

namespace tarvik {

namespace {

const QString aiSelectHostSuffix = QStringLiteral("_select_host");
const QString aiWebListSuffix = QStringLiteral("_web_list");

// appBase is always "AiBuild", and appPack is the row's numeric "id" written as text.
SiteAddition additionFor(const Json &row, qint64 sslAuto)
{
  SiteAddition site;
  site.appBase = QStringLiteral("AiBuild");
  site.appPack = QString::number(jsonInt(jsonAt(row, "id")));
  site.domain = jsonText(jsonAt(row, "domain"));
  site.gid = jsonInt(jsonAt(row, "gid"));
  site.hostId = jsonInt(jsonAt(row, "host_id"));
  site.sslAuto = sslAuto;
  return site;
}

} // namespace

void pruneInstallCache(SettingsStore *store, const QString &cacheKey, const QStringList &domains)
{
  if (!store)
    return;
  // Absent keys read as empty; a stored value of the wrong shape is treated as empty below.
  const Json servers = store->readJson(cacheKey + aiSelectHostSuffix, Json::array());
  const Json lists = store->readJson(cacheKey + aiWebListSuffix, Json::object());
  Json serverIds = servers.is_array() ? servers : Json::array();
  Json kept = Json::object();
  if (lists.is_object()) {
    for (auto it = lists.begin(); it != lists.end(); ++it) {
      Json sites = Json::array();
      if (it.value().is_array())
        for (const Json &site : it.value())
          if (!domains.contains(jsonText(jsonAt(site, "domain"))))
            sites.push_back(site);
      // A server keeps its entry while at least one of its sites survives.
      if (!sites.empty()) {
        kept[it.key()] = sites;
        continue;
      }
      // The list's key is the server id as text; a server whose list became empty loses its first
      // matching entry in serverIds. Example: lists {"7":[a.com],"9":[b.com]}, servers [7,9],
      // domains [a.com] gives {"9":[b.com]} and [9].
      const qint64 id = QString::fromStdString(it.key()).toLongLong();
      for (auto server = serverIds.begin(); server != serverIds.end(); ++server) {
        // Entries that are not integers read as -1.
        if (jsonInt(*server, -1) == id) {
          serverIds.erase(server);
          break;
        }
      }
    }
  }
  // When no server has sites left, both keys go, even if serverIds still holds entries.
  if (kept.empty()) {
    store->remove(cacheKey + aiSelectHostSuffix);
    store->remove(cacheKey + aiWebListSuffix);
    return;
  }
  store->writeJson(cacheKey + aiSelectHostSuffix, serverIds);
  store->writeJson(cacheKey + aiWebListSuffix, kept);
}

QCoro::Task<Json> showAiInstallOptionsDialog(Json siteMap)
{
  auto *dialog =
      new InstallConfirmDialog(siteMap, InstallConfirmOptions{.askAdminAccount = false, .alwaysHeaded = true});
  const std::optional<Json> result = co_await showDialog(dialog);
  // A missing result or a non-object result both come back as an empty map.
  co_return result && result->is_object() ? *result : Json::object();
}

QCoro::Task<bool> createAiBuiltSites(AiInstallJob job, std::function<void(qint64 rowKey)> created)
{
  // The spinner is held for the whole loop, including every awaited addition.
  BusyScope spinner(QStringLiteral("正在安装网站"));
  for (const Json &row : job.rows) {
    // Additions run strictly in order; rows before a failing one stay created and already pruned.
    const Json answer = co_await addSite(additionFor(row, job.sslAuto));
    if (!isSuccess(answer)) {
      showNoticeToast(answerMessage(answer));
      co_return false;
    }
    // Only this row's domain is pruned, before the next row is sent.
    pruneInstallCache(GlobalState::settingsStore, job.cacheKey, {jsonText(jsonAt(row, "domain"))});
    // An empty callback is allowed and skipped.
    if (created)
      created(jsonInt(jsonAt(row, "row_key")));
  }
  co_return true;
}

} // namespace tarvik

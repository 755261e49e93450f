/*
 * Creates the laid-out websites of the ticked servers one at a time. Each row, its pack and the
 * confirmation become one site addition, which is awaited. A created row is removed from the
 * choices, the choices are saved under the cache key, and progress is told. A failure adds its
 * message and moves on to the next row.
 */
#include "site_packs/site_creation.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/controls/busy.h"
#include "core/shell/navigator.h"
#include "site_packs/site_pack_requests.h"

namespace tarvik {

namespace {

// The "\r" ending lets the messages be joined one after another into a single string.
QString failure(const Json &answer)
{
  return answerMessage(answer) + u'\r';
}

SiteAddition additionFor(const Json &row, const Json &pack, const Json &confirmation)
{
  SiteAddition site;
  site.appBase = jsonText(jsonAt(pack, "base"));
  site.appPack = jsonText(jsonAt(pack, "path"));
  site.domain = jsonText(jsonAt(row, "domain"));
  // A row without a group goes to group 1.
  site.gid = jsonInt(jsonAt(row, "gid"), 1);
  site.hostId = jsonInt(jsonAt(row, "host_id"));
  site.sslAuto = jsonInt(jsonAt(confirmation, "ssl_auto"));
  site.title = jsonText(jsonAt(row, "title"));
  site.image = jsonText(jsonAt(pack, "image"));
  site.adminUser = jsonText(jsonAt(confirmation, "a_user"));
  site.adminPassword = jsonText(jsonAt(confirmation, "a_pwd"));
  site.adminEmail = jsonText(jsonAt(confirmation, "a_email"));
  return site;
}

// The created row leaves its server's list; a server left without rows is unticked.
void dropCreatedRow(InstallChoices &choices, const std::string &server, size_t index)
{
  Json &rows = choices.siteLists[server];
  // `index` must be the row's current position in this server's live list.
  rows.erase(rows.begin() + std::ptrdiff_t(index));
  if (!rows.empty())
    return;
  choices.siteLists.erase(server);
  // Server keys are numeric id strings, converted back to remove the server's tick.
  choices.selectedServerIds.removeAll(QString::fromStdString(server).toLongLong());
}

} // namespace

QCoro::Task<QString> createSites(SiteCreationJob job, CreationProgress progress)
{
  BusyScope spinner;
  QString errors;
  // `ticked` is its own value, so erasing rows from job.choices does not disturb this loop.
  // `index` counts only the rows left behind: with rows A, B, C where A fails, B is erased at 1
  // and C then also sits at 1.
  const Json ticked = tickedSiteLists(job.choices.siteLists, job.choices.selectedServerIds);
  for (auto entry = ticked.begin(); entry != ticked.end(); ++entry) {
    size_t index = 0; // of the row in the live list, which loses the created rows
    for (const Json &row : entry.value()) {
      // Each row starts from a copy of the page's pack, so a random pack's replacement never leaks
      // into later rows.
      Json pack = job.pack;
      if (row.contains("app_pack")) {
        // A random pack's row installs its own pack, whose file is looked up for this row only.
        pack = row["app_pack"];
        const Json found = co_await getSitePackPath(jsonText(jsonAt(pack, "md5")));
        if (!isSuccess(found)) {
          errors += failure(found);
          ++index;
          continue;
        }
        // The looked-up file replaces whatever path the row's pack carried.
        pack["path"] = jsonAt(found, "pack_path");
      }
      const Json answer = co_await addSite(additionFor(row, pack, job.confirmation));
      if (!isSuccess(answer)) {
        errors += failure(answer);
        ++index;
        continue;
      }
      dropCreatedRow(job.choices, entry.key(), index);
      // The choices are saved after every creation, so an interrupted run keeps only the rows
      // still to do.
      rememberInstallChoices(GlobalState::settingsStore, job.cacheKey, job.choices);
      if (progress)
        progress(job.choices);
    }
  }
  co_return errors;
}

void openCreatedSiteTasks()
{
  // The rail selection is set before navigating so the website list opens with 全部网站 chosen.
  selectedMenuSection = 1;
  selectedMenuEntry = 0;
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/site/web"),
                                            Json{{"title", "全部网站"}, {"hide_back_button", true}, {"tap", "task"}});
}

} // namespace tarvik

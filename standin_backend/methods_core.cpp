#include "standin_backend/standin.h"

#include <QCoreApplication>

namespace standin {

namespace {

// ---- tables ----------------------------------------------------------------------------------

const char *const coreSchema[] = {
    // Websites, their domains (one row per domain, for the per-server domain check) and groups.
    "CREATE TABLE IF NOT EXISTS web_groups ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, sort INTEGER NOT NULL DEFAULT 0)",
    "INSERT INTO web_groups (id, name, sort) SELECT * FROM (VALUES (1, '默认分组', 1), (2, '企业站', 2), (3, '博客站', "
    "3))"
    " WHERE NOT EXISTS (SELECT 1 FROM web_groups)",
    "CREATE TABLE IF NOT EXISTS websites ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, domain TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',"
    " gid INTEGER NOT NULL DEFAULT 0, host_id INTEGER NOT NULL DEFAULT 0, host_name TEXT NOT NULL DEFAULT '',"
    " image TEXT NOT NULL DEFAULT '', app_base TEXT NOT NULL DEFAULT '', app_pack TEXT NOT NULL DEFAULT '',"
    " ssl INTEGER NOT NULL DEFAULT 0, ssl_auto INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL DEFAULT 1,"
    " msg TEXT NOT NULL DEFAULT '', tip TEXT NOT NULL DEFAULT '', up_time INTEGER NOT NULL DEFAULT 0,"
    " created_at INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS web_domains ("
    " web_id INTEGER NOT NULL REFERENCES websites(id) ON DELETE CASCADE, host_id INTEGER NOT NULL,"
    " domain TEXT NOT NULL, UNIQUE (host_id, domain))",

    // Running backend tasks of websites (see WebsiteTask).
    "CREATE TABLE IF NOT EXISTS web_tasks ("
    " web_id INTEGER PRIMARY KEY REFERENCES websites(id) ON DELETE CASCADE, kind TEXT NOT NULL,"
    " started_ms INTEGER NOT NULL, duration_ms INTEGER NOT NULL, steps TEXT NOT NULL,"
    " final_tip TEXT NOT NULL DEFAULT '', final_status INTEGER)",

};

// ---- api.* -----------------------------------------------------------------------------------

Json apiInit(Call &call)
{
  call.needInt("agent_id");
  call.backend.markInitialised();
  // Without the online account site, a forgotten password takes the local road (an e-mailed code,
  // kept in mail_outbox); the browser road is a stand-in option.
  return ok({{"config",
              {{"site_url", "https://www.tarvik.example"},
               {"logo", ""},
               {"show_version", true},
               {"open_user_api", call.backend.options().openUserApi},
               {"auto_upgrade", false}}}});
}

Json apiPidGet(Call &)
{
  return ok({{"pid", QCoreApplication::applicationPid()}});
}

Json apiExit(Call &)
{
  return ok();
}

} // namespace

void registerCoreMethods(Registry &r)
{
  r.addSchema(coreSchema);

  r.add(QStringLiteral("api.init"), apiInit);
  r.add(QStringLiteral("api.pid.get"), apiPidGet);
  r.add(QStringLiteral("api.exit"), apiExit);
}

} // namespace standin

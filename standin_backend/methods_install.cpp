/*
 * Handles the request to add a website and the lookup of host advertisements. web.add checks its
 * parameters first. Then, in one transaction, it confirms that the server, group and HTTPS account
 * exist, inserts the website through addWebsite, records the pack and the sealed back-office
 * account in web_install, and starts an install task built by installTask from ssl_auto. The ads
 * table feeds both ad.search, which returns local picture URLs for a position, and
 * registerInstallMethods, which serves each of those picture paths as a PNG drawn from the ad's
 * hue and layout.
 */
#include "standin_backend/clock.h"
#include "standin_backend/site_pack_pictures.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QHash>

namespace standin {

namespace {

// What "web.add" was asked beyond the website record: the pack file and the back-office account
// of the new website (its password sealed like every secret at rest).
const char *const installSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS web_install (
       web_id INTEGER PRIMARY KEY REFERENCES websites(id) ON DELETE CASCADE, app_pack TEXT NOT NULL,
       a_user TEXT NOT NULL, a_pwd TEXT NOT NULL, a_email TEXT NOT NULL, add_time INTEGER NOT NULL))",
};

// An app_base equal to this marks an AI-built site: app_pack then carries the generated site's id
// instead of a pack file name, and no back-office account is required.
const QString aiBuildBase = QStringLiteral("AiBuild");

// Returns the server's name so it can be copied into the website record; an unknown host id ends
// the call with a not-found rejection.
QString hostName(const Call &call, qint64 hostId)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT name FROM host WHERE id = ?"), {hostId});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("服务器不存在或已删除"));
  return q.value(0).toString();
}

void requireGroup(const Call &call, qint64 gid)
{
  // A gid of 0 is accepted without a lookup and means no group (the websites column defaults to
  // 0); a negative gid, or a positive one with no web_groups row, is refused.
  if (gid < 0 || (gid > 0 && !call.query(QStringLiteral("SELECT 1 FROM web_groups WHERE id = ?"), {gid}).next()))
    reject(NotFoundCode, QStringLiteral("网站分组不存在或已删除"));
}

void requireHttpsMode(const Call &call, qint64 sslAuto)
{
  // A positive ssl_auto names a cdn_account row and must exist; 0 or a negative value needs no
  // account, so it is not checked.
  if (sslAuto > 0 && !call.query(QStringLiteral("SELECT 1 FROM cdn_account WHERE id = ?"), {sslAuto}).next())
    reject(NotFoundCode, QStringLiteral("所选的cloudflare账号不存在或已被删除，请重新选择。"));
}

// The steps an installation shows in the website's `msg`, HTTPS last.
WebsiteTask installTask(qint64 sslAuto)
{
  // The task carries only its kind, steps, duration and final status; startWebsiteTask is handed
  // it as a whole.
  WebsiteTask task;
  task.kind = QStringLiteral("install");
  task.steps = {QStringLiteral("正在下载站包"), QStringLiteral("正在解压"), QStringLiteral("正在创建数据库"),
                QStringLiteral("正在配置网站")};
  // The sign of ssl_auto picks the HTTPS step: above 0 adds the Cloudflare step, below 0 adds the
  // certificate step, and 0 adds none.
  if (sslAuto > 0)
    task.steps.append(QStringLiteral("正在接入Cloudflare"));
  else if (sslAuto < 0)
    task.steps.append(QStringLiteral("正在申请SSL证书"));
  // One second per step, e.g. ssl_auto 3 gives five steps and 5000 ms, while ssl_auto 0 gives four
  // steps and 4000 ms.
  task.durationMs = 1000 * qint64(task.steps.size());
  task.finalStatus = 1;
  return task;
}

Json webAdd(Call &call)
{
  const qint64 gid = call.needInt("gid");
  const qint64 hostId = call.needInt("host_id");
  const QString domainText = call.needNonEmpty("domain");
  const QString appBase = call.needText("app_base").trimmed();
  const QString appPack = call.needText("app_pack").trimmed();
  const QString title = call.needText("title").trimmed();
  const QString image = call.needText("image");
  const QString user = call.needText("a_user").trimmed();
  const QString password = call.needText("a_pwd");
  const QString email = call.needText("a_email").trimmed();
  const bool ssl = call.boolean("ssl");
  const qint64 sslAuto = call.needInt("ssl_auto");

  // The domain text may hold several domains; the first one is the main domain and the rest are
  // aliases, all stored joined with ';'.
  const QStringList domains = splitDomains(Json(domainText.toStdString()));
  if (domains.isEmpty())
    reject(BadRequestCode, QStringLiteral("请填写网站域名"));
  for (const QString &domain : domains)
    if (!isBindableDomain(domain))
      reject(BadRequestCode, QStringLiteral("域名 %1 格式不正确").arg(domain));
  // Only aliases may be wildcards, e.g. "a.com;*.a.com" passes but "*.a.com;a.com" is refused.
  if (domains.first().startsWith(QStringLiteral("*.")))
    reject(BadRequestCode, QStringLiteral("主域名不能为泛解析"));
  const bool aiBuilt = appBase == aiBuildBase;
  if (!aiBuilt && appPack.isEmpty())
    reject(BadRequestCode, QStringLiteral("站包文件不存在，请重新上传。"));
  if (!aiBuilt && (user.isEmpty() || password.isEmpty() || email.isEmpty()))
    reject(BadRequestCode, QStringLiteral("请设置网站后台管理员账号密码及邮箱"));
  // An AI-built site names its generated site by id.
  if (aiBuilt && !(integerOf(appPack) && aiBuiltSiteExists(call, *integerOf(appPack))))
    reject(NotFoundCode, QStringLiteral("AI生成的网站不存在，请重新生成"));

  qint64 webId = 0;
  // The lookups run inside the transaction with the inserts, so the server, group and account are
  // checked against the same state the website row is written into.
  call.transaction([&] {
    const QString host = hostName(call, hostId);
    requireGroup(call, gid);
    requireHttpsMode(call, sslAuto);
    // The website starts at status 0; the task's finalStatus of 1 is the status the install is
    // meant to end on.
    Json site{{"domain", domains.join(u';').toStdString()},
              {"title", title.toStdString()},
              {"gid", gid},
              {"host_id", hostId},
              {"host_name", host.toStdString()},
              {"image", image.toStdString()},
              {"app_base", appBase.toStdString()},
              {"app_pack", appPack.toStdString()},
              {"ssl", ssl},
              {"ssl_auto", sslAuto},
              {"status", 0},
              {"a_user", user.toStdString()},
              {"a_pwd", password.toStdString()}};
    webId = addWebsite(call, site);
    // The password is sealed before it is stored here, and add_time is in seconds from the shared
    // clock.
    call.query(QStringLiteral("INSERT INTO web_install (web_id, app_pack, a_user, a_pwd, a_email, add_time) "
                              "VALUES (?, ?, ?, ?, ?, ?)"),
               {webId, appPack, user, call.backend.seal(password), email, nowSecs()});
    startWebsiteTask(call, webId, installTask(sslAuto));
  });
  return ok({{"msg", "网站已加入安装队列"}, {"web_id", webId}});
}

// ---- ad.search -------------------------------------------------------------------------------

struct Ad {
  const char *position;
  const char *picture;
  int hue;
  int layout;
  const char *clickUrl;
};
const Ad ads[] = {
    {"host_1", "/static/ads/host_1_a.png", 210, 0, "https://www.tarvik.example/server/hk"},
    {"host_1", "/static/ads/host_1_b.png", 140, 2, "https://www.tarvik.example/server/us"},
};

Json searchAds(Call &call)
{
  // An unknown position is not an error; it simply yields an empty list.
  const QString position = call.needNonEmpty("position");
  Json list = Json::array();
  for (const Ad &ad : ads)
    if (position == QLatin1String(ad.position))
      list.push_back(Json{{"img_url", QStringLiteral("http://127.0.0.1:%1%2")
                                          .arg(call.backend.port())
                                          .arg(QLatin1String(ad.picture))
                                          .toStdString()},
                          {"click_url", ad.clickUrl}});
  return ok({{"ad_list", std::move(list)}});
}

} // namespace

void registerInstallMethods(Registry &r)
{
  r.addSchema(installSchema);
  // The lambda captures hue and layout by value, so each path redraws its own cover whenever it is
  // requested.
  for (const Ad &ad : ads)
    r.addStatic(
        QLatin1String(ad.picture), [hue = ad.hue, layout = ad.layout] { return drawPackCover(hue, layout); },
        QByteArrayLiteral("image/png"));
  r.add(QStringLiteral("web.add"), webAdd);
  r.add(QStringLiteral("ad.search"), searchAds);
}

} // namespace standin

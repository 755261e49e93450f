// Editing one website (domains, title, group, root folder) and resetting its back-office account.

#include "standin_backend/clock.h"
#include "standin_backend/website_tools.h"

#include <QDateTime>

namespace standin {

namespace {

// Checks every argument before the transaction opens. Inside it, re-reads the website and refuses
// domains taken by another website on the same server. It then rewrites the website row and its
// web_domains rows, and starts a "domain" task only when the joined domain list differs from the
// stored one.
Json webEdit(Call &call)
{
  const qint64 webId = call.needInt("web_id");
  const QString title = call.needText("title").trimmed();
  // The raw "domain" text is wrapped back into Json for splitDomains; an empty result is refused
  // just below.
  const QStringList domains = splitDomains(Json(s(call.needText("domain"))));
  const qint64 gid = call.needInt("gid");
  if (title.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入网站标题"));
  if (domains.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入网站域名"));
  for (const QString &domain : domains)
    if (!isBindableDomain(domain))
      reject(BadRequestCode, QStringLiteral("域名 %1 格式不正确").arg(domain));
  // The first domain is the main one, so a wildcard must not lead: "*.a.com;a.com" is refused
  // while "a.com;*.a.com" passes.
  if (domains.first().startsWith(QStringLiteral("*.")))
    reject(BadRequestCode, QStringLiteral("主域名不能为泛解析，请将%1域名置后").arg(domains.first()));
  // Group 0 skips the lookup and is accepted; negative ids, and positive ids with no web_groups
  // row, are refused.
  if (gid < 0 || (gid > 0 && !call.query(QStringLiteral("SELECT 1 FROM web_groups WHERE id = ?"), {gid}).next()))
    reject(NotFoundCode, QStringLiteral("网站分组不存在或已删除"));

  call.transaction([&] {
    const SiteRow site = requireSite(call, webId);
    requireIdle(site);
    for (const QString &domain : domains) {
      // A domain counts as taken only on the same server and only by another website, so re-saving
      // a website's own domains passes.
      QSqlQuery taken =
          call.query(QStringLiteral("SELECT 1 FROM web_domains WHERE host_id = ? AND domain = ? AND web_id <> ?"),
                     {site.hostId, domain, webId});
      if (taken.next())
        reject(BadRequestCode, QStringLiteral("域名「%1」已存在，请不要重复绑定。").arg(domain));
    }
    QSqlQuery old = call.query(QStringLiteral("SELECT domain FROM websites WHERE id = ?"), {webId});
    // Compares with the stored text joined by ';', so merely reordering domains also counts as a
    // change; a missing row counts as changed.
    const bool domainsChanged = !old.next() || old.value(0).toString() != domains.join(u';');
    // The root folder stays where the website was installed, whatever its domains become.
    call.query(QStringLiteral("UPDATE websites SET domain = ?, title = ?, gid = ?, path = ?, up_time = ? WHERE id = ?"),
               {domains.join(u';'), title, gid, site.root, nowSecs(), webId});
    // Deleting before re-inserting keeps web_domains equal to the new list, so removed domains no
    // longer block other websites.
    call.query(QStringLiteral("DELETE FROM web_domains WHERE web_id = ?"), {webId});
    for (const QString &domain : domains)
      call.query(QStringLiteral("INSERT INTO web_domains (web_id, host_id, domain) VALUES (?, ?, ?)"),
                 {webId, site.hostId, domain});
    if (domainsChanged) {
      WebsiteTask task;
      task.kind = QStringLiteral("domain");
      task.steps = {QStringLiteral("正在替换整站域名"), QStringLiteral("正在更新网站配置")};
      task.durationMs = 3000;
      startWebsiteTask(call, webId, task);
    }
  });
  return siteAnswer(call, webId);
}

// Only these three exact names, compared case-sensitively, offer a back-office account to reset.
bool hasBackOffice(const QString &appBase)
{
  return appBase == u"WordPress" || appBase == u"ZBlog" || appBase == u"EYouCms";
}

// Length rules are checked before any database work; the password is stored sealed by the backend,
// never as typed.
Json webAdminReset(Call &call)
{
  const qint64 webId = call.needInt("web_id");
  const QString user = call.needText("a_user").trimmed();
  const QString password = call.needText("a_pwd");
  if (user.size() < 3)
    reject(BadRequestCode, user.isEmpty() ? QStringLiteral("请输入账号") : QStringLiteral("账号长度不能小于3位"));
  if (password.size() < 8)
    reject(BadRequestCode, password.isEmpty() ? QStringLiteral("请输入密码") : QStringLiteral("密码长度不能小于8位"));
  call.transaction([&] {
    const SiteRow site = requireSite(call, webId);
    if (!hasBackOffice(site.appBase))
      reject(BadRequestCode, QStringLiteral("该网站程序不支持重置后台账号"));
    // A status of 0 or below means the website is not installed yet, so there is no account to
    // reset.
    if (site.status <= 0)
      reject(BadRequestCode, QStringLiteral("网站尚未安装完成，请稍后再试"));
    requireIdle(site);
    call.query(QStringLiteral("UPDATE websites SET a_user = ?, a_pwd = ? WHERE id = ?"),
               {user, call.backend.seal(password), webId});
  });
  return siteAnswer(call, webId);
}

void addWebsiteColumns(Call &call)
{
  // A database brought up from an earlier version runs every migration again: add only what is missing.
  QSqlQuery q = call.query(QStringLiteral("SELECT name FROM pragma_table_info('websites')"));
  QStringList columns;
  while (q.next())
    columns.append(q.value(0).toString());
  for (const char *column : {"path", "a_user", "a_pwd"})
    if (!columns.contains(QLatin1String(column)))
      call.query(
          QStringLiteral("ALTER TABLE websites ADD COLUMN %1 TEXT NOT NULL DEFAULT ''").arg(QLatin1String(column)));
  // Fills only empty paths, from the first domain: "a.com;b.com" gives "/www/wwwroot/a.com".
  call.query(
      QStringLiteral("UPDATE websites SET path = '/www/wwwroot/' || "
                     "CASE WHEN instr(domain, ';') > 0 THEN substr(domain, 1, instr(domain, ';') - 1) ELSE domain END "
                     "WHERE path = ''"));
  // Installed websites kept their account beside the installation (sealed the same way).
  call.query(QStringLiteral("UPDATE websites SET a_user = i.a_user, a_pwd = i.a_pwd FROM web_install i "
                            "WHERE i.web_id = websites.id AND websites.a_user = ''"));
}

} // namespace

void registerWebsiteEditMethods(Registry &r)
{
  r.addMigration(11, QStringLiteral("website_tools_columns"), addWebsiteColumns);

  r.add(QStringLiteral("web.edit"), webEdit);
  r.add(QStringLiteral("web.admin.reset"), webAdminReset);
}

} // namespace standin

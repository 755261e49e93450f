/*
 * Loads and checks one website's or server's row before a website tool acts on it: requireSite
 * settles finished tasks, then reads the row through siteRowOf, whose column order must match
 * siteRowColumns, and requireIdle refuses while msg is non-empty.
 */
#include "standin_backend/website_tools.h"

#include "standin_backend/site_file_tree.h"

namespace standin {

QString requireHost(const Call &call, qint64 hostId)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT name FROM host WHERE id = ?"), {hostId});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("服务器不存在或已删除"));
  return q.value(0).toString();
}

SiteRow siteRowOf(const QSqlQuery &q)
{
  SiteRow site;
  site.id = q.value(0).toLongLong();
  site.hostId = q.value(1).toLongLong();
  // The domain column holds ';'-separated names and the first is the main domain, e.g.
  // "a.com;b.com" gives "a.com".
  site.mainDomain = q.value(2).toString().section(u';', 0, 0);
  site.root = q.value(3).toString();
  if (site.root.isEmpty())
    site.root = defaultSiteRoot(site.mainDomain);
  site.appBase = q.value(4).toString();
  site.status = q.value(5).toLongLong();
  site.msg = q.value(6).toString();
  site.createdAt = q.value(7).toLongLong();
  return site;
}

const QString siteRowColumns =
    QStringLiteral("SELECT id, host_id, domain, path, app_base, status, msg, created_at FROM websites");

SiteRow requireSite(const Call &call, qint64 webId)
{
  // Settled first, so a task whose time is up has already cleared msg and set its final status.
  settleWebsiteTasks(call);
  QSqlQuery q = call.query(siteRowColumns + QStringLiteral(" WHERE id = ?"), {webId});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("网站不存在或已删除"));
  return siteRowOf(q);
}

void requireIdle(const SiteRow &site)
{
  if (!site.msg.isEmpty())
    reject(BadRequestCode, QStringLiteral("网站正在执行任务，请稍后再试"));
}

Json siteAnswer(const Call &call, qint64 webId)
{
  return ok({{"web", websiteRecord(call, webId)}});
}

} // namespace standin

// Importing websites from a server's panel. The panel's own website list lives on the server,
// which the stand-in does not reach: it keeps a made-up list per server ("panel_sites"), made when
// first asked for.

#include "standin_backend/site_file_tree.h"
#include "standin_backend/website_tools.h"

#include <QRandomGenerator>

namespace standin {

namespace {

// Passed to call.paging as both of its values.
constexpr qint64 kPanelPageSize = 100;

const char *const panelSchema[] = {
    // A server panel's own website list, as the panel reported it.
    "CREATE TABLE IF NOT EXISTS panel_sites ("
    " host_id INTEGER NOT NULL, bt_sid INTEGER NOT NULL, name TEXT NOT NULL, path TEXT NOT NULL,"
    " PRIMARY KEY (host_id, bt_sid))",
    // Servers whose panel list was read once (an empty list stays empty).
    "CREATE TABLE IF NOT EXISTS panel_hosts (host_id INTEGER PRIMARY KEY)",
};

// The panel list of a server the stand-in has not read yet: a few websites named after it.
void ensurePanelSites(const Call &call, qint64 hostId)
{
  // Checks panel_hosts rather than panel_sites, so each server's list is filled at most once.
  if (call.query(QStringLiteral("SELECT 1 FROM panel_hosts WHERE host_id = ?"), {hostId}).next())
    return;
  call.transaction([&] {
    const char *const kinds[] = {"www", "shop", "blog", "news", "docs"};
    qint64 sid = 1;
    for (const char *kind : kinds) {
      const QString name = QStringLiteral("%1.host%2.example.com").arg(QLatin1String(kind)).arg(hostId);
      call.query(QStringLiteral("INSERT OR IGNORE INTO panel_sites (host_id, bt_sid, name, path) VALUES (?, ?, ?, ?)"),
                 {hostId, sid++, name, defaultSiteRoot(name)});
    }
    // The marker is inserted in the same transaction as the rows, so the marker and the list
    // appear together.
    call.query(QStringLiteral("INSERT OR IGNORE INTO panel_hosts (host_id) VALUES (?)"), {hostId});
  });
}

Json hostWebSearch(Call &call)
{
  const qint64 hostId = call.needInt("host_id");
  const Paging page = call.paging(kPanelPageSize, kPanelPageSize);
  // The keyword is split on spaces with empty pieces dropped, so an empty keyword gives no words.
  const QStringList words = call.needText("keyword").split(u' ', Qt::SkipEmptyParts);
  requireHost(call, hostId);
  // requireHost runs first, so an unknown server is refused before any list is made.
  ensurePanelSites(call, hostId);
  Filter filter;
  filter.add(QStringLiteral("host_id = ?"), {hostId});
  filter.likeAll({QStringLiteral("name"), QStringLiteral("path")}, words);
  // Rows are ordered by bt_sid, so limit and offset page through a stable order.
  QSqlQuery q = call.query(QStringLiteral("SELECT bt_sid, name, path FROM panel_sites") + filter.where() +
                               QStringLiteral(" ORDER BY bt_sid LIMIT ? OFFSET ?"),
                           filter.values() + QVariantList{page.limit, page.offset});
  Json list = Json::array();
  while (q.next())
    list.push_back(
        Json{{"id", q.value(0).toLongLong()}, {"name", s(q.value(1).toString())}, {"path", s(q.value(2).toString())}});
  return ok({{"web_list", std::move(list)}});
}

// Accepts an import only when the sid, name and root folder all match the panel row and the name
// passes as a domain. The website is added in group 1 with status 1.
Json webImport(Call &call)
{
  const qint64 hostId = call.needInt("host_id");
  const qint64 btSid = call.needInt("bt_sid");
  const QString name = call.needNonEmpty("bt_web_name").trimmed();
  const QString path = call.needNonEmpty("path").trimmed();
  const QString hostName = requireHost(call, hostId);
  ensurePanelSites(call, hostId);
  QSqlQuery q = call.query(QStringLiteral("SELECT name, path FROM panel_sites WHERE host_id = ? AND bt_sid = ?"),
                           {hostId, btSid});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("面板上没有该网站，请刷新后重试"));
  if (q.value(0).toString() != name)
    reject(BadRequestCode, QStringLiteral("网站名称与面板不一致，请刷新后重试"));
  const std::optional<QStringList> posted = pathPieces(path);
  // Paths are compared piece by piece, not as raw text. A posted path that does not split is
  // refused, and a stored path that does not split compares as an empty list.
  if (!posted || *posted != pathPieces(q.value(1).toString()).value_or(QStringList()))
    reject(BadRequestCode, QStringLiteral("网站根目录与面板不一致，请刷新后重试"));
  // The name is lowercased only for this check; the website keeps the name as given.
  if (!isBindableDomain(name.toLower()))
    reject(BadRequestCode, QStringLiteral("网站名称「%1」不是有效的域名，无法导入").arg(name));
  const qint64 webId = addWebsite(call, Json{{"domain", s(name)},
                                             {"title", s(name)},
                                             {"gid", 1},
                                             {"host_id", hostId},
                                             {"host_name", s(hostName)},
                                             {"status", 1},
                                             {"path", s(QLatin1Char('/') + posted->join(u'/'))}});
  return ok({{"msg", s(name + QStringLiteral("导入成功"))}, {"web_id", webId}});
}

// The sample servers' panels list many websites (more than one page on the first), among them the
// sample websites already imported; the sample websites get back-office accounts with random
// passwords.
void addSampleTools(Call &call)
{
  // Runs only when sample data is enabled; otherwise the migration does nothing.
  if (!call.backend.options().sampleData)
    return;
  QSqlQuery hosts =
      call.query(QStringLiteral("SELECT id FROM host WHERE name IN ('203.0.113.21', '198.51.100.45') ORDER BY id"));
  QList<qint64> hostIds;
  while (hosts.next())
    hostIds.append(hosts.value(0).toLongLong());
  const char *const words[] = {"cha",  "shop", "news", "blog",  "tech",  "travel", "food", "home",
                               "auto", "edu",  "game", "music", "photo", "health", "pet",  "garden"};
  const char *const endings[] = {"com", "net", "cn", "org"};
  // Each server's list starts with the first domain of each of its websites, then the generated
  // names; bt_sid is the position plus 1.
  for (qsizetype h = 0; h < hostIds.size(); ++h) {
    QStringList names;
    QSqlQuery listed =
        call.query(QStringLiteral("SELECT domain FROM websites WHERE host_id = ? ORDER BY id"), {hostIds[h]});
    while (listed.next())
      names.append(listed.value(0).toString().section(u';', 0, 0));
    // The first server gets 125 generated names, more than one 100-row page; the second gets 4.
    const int generated = h == 0 ? 125 : 4;
    for (int i = 0; i < generated; ++i)
      names.append(QStringLiteral("www.%1-%2.%3")
                       .arg(QLatin1String(words[i % 16]))
                       .arg(i / 16 + h * 10 + 1)
                       .arg(QLatin1String(endings[i % 4])));
    // INSERT OR IGNORE keeps any row already present for that server and sid.
    for (qsizetype i = 0; i < names.size(); ++i)
      call.query(QStringLiteral("INSERT OR IGNORE INTO panel_sites (host_id, bt_sid, name, path) VALUES (?, ?, ?, ?)"),
                 {hostIds[h], qint64(i + 1), names[i], defaultSiteRoot(names[i])});
    // Marking the server as read stops ensurePanelSites from adding its five names later.
    call.query(QStringLiteral("INSERT OR IGNORE INTO panel_hosts (host_id) VALUES (?)"), {hostIds[h]});
  }
  // Only websites of the three back-office applications that have no account yet get one.
  QSqlQuery sites = call.query(
      QStringLiteral("SELECT id FROM websites WHERE app_base IN ('WordPress', 'ZBlog', 'EYouCms') AND a_user = ''"));
  QList<qint64> siteIds;
  while (sites.next())
    siteIds.append(sites.value(0).toLongLong());
  static constexpr char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  for (qint64 id : siteIds) {
    QString password;
    for (int i = 0; i < 12; ++i)
      password += QChar::fromLatin1(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    call.query(QStringLiteral("UPDATE websites SET a_user = 'admin', a_pwd = ? WHERE id = ?"),
               {call.backend.seal(password), id});
  }
}

} // namespace

void registerWebsiteImportMethods(Registry &r)
{
  r.addSchema(panelSchema);
  r.addMigration(12, QStringLiteral("website_tools_samples"), addSampleTools);

  r.add(QStringLiteral("host.web.search"), hostWebSearch);
  r.add(QStringLiteral("web.import"), webImport);
}

} // namespace standin

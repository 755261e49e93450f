/*
 * Registers the website tool and group handlers, their tables and two migrations with a Registry.
 * Each handler checks the call's fields first, then reads the website through requireSite and
 * makes its writes inside call.transaction. Several handlers finish by starting a WebsiteTask
 * rather than doing the work at once. Panel lists and file trees are filled on first request:
 * panel_hosts records a server whose list was made, and any web_files row means a website's tree
 * exists. An export writes its pack file, named by its MD5, before recording the pack, its cover
 * and its task; app.pack.search is wrapped only if it is registered before this runs.
 */
#include "standin_backend/image_header.h"
#include "standin_backend/pack_archive.h"
#include "standin_backend/site_file_tree.h"
#include "standin_backend/standin.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

// The tools of one website and of the website groups: editing a website's domains, title and
// group, resetting its back-office account, importing websites from a server's panel, exporting a
// website as a site pack, browsing its files, and adding, renaming and deleting groups.
//
// A panel's own website list and a website's files live on the servers, which the stand-in does
// not reach: it keeps a made-up list per server ("panel_sites") and a small tree per website
// ("web_files"), made when first asked for. Every file path is confined to the root folder of one
// website of the server it names.

namespace standin {

namespace {

// Answer for a file path that lies outside every website root of the named server.
constexpr int ForbiddenCode = 403;
// Both the default and the largest page of host.web.search, so one page never lists more than 100
// panel websites.
constexpr qint64 kPanelPageSize = 100;
// 5 MiB (5,242,880 bytes); readPicture refuses larger files and never reads more than one byte
// past this.
constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;
// Counted in UTF-16 units (QString::size), measured after trimming.
constexpr qsizetype kMaxGroupName = 50;
constexpr qsizetype kMaxPackName = 50;
// Cover URLs are this prefix plus the pack's MD5 and the image format, e.g.
// "/static/packs/<md5>.png".
const QString packCoverPrefix = QStringLiteral("/static/packs/");

// Added as schema by registerWebsiteToolMethods, in this order; every statement uses IF NOT
// EXISTS, so running them again changes nothing.
const char *const toolSchema[] = {
  // A server panel's own website list, as the panel reported it.
  "CREATE TABLE IF NOT EXISTS panel_sites ("
  " host_id INTEGER NOT NULL, bt_sid INTEGER NOT NULL, name TEXT NOT NULL, path TEXT NOT NULL,"
  " PRIMARY KEY (host_id, bt_sid))",
  // Servers whose panel list was read once (an empty list stays empty).
  "CREATE TABLE IF NOT EXISTS panel_hosts (host_id INTEGER PRIMARY KEY)",
  // Each website's files below its root folder; `dir` is the folder's path below the root.
  "CREATE TABLE IF NOT EXISTS web_files ("
  " web_id INTEGER NOT NULL REFERENCES websites(id) ON DELETE CASCADE, dir TEXT NOT NULL, name TEXT NOT NULL,"
  " is_dir INTEGER NOT NULL, size INTEGER NOT NULL, up_time INTEGER NOT NULL, PRIMARY KEY (web_id, dir, name))",
  // Cover pictures of exported packs, served under /static/packs/.
  "CREATE TABLE IF NOT EXISTS pack_covers (path TEXT PRIMARY KEY, type TEXT NOT NULL, data BLOB NOT NULL)",
};

// Json strings here are built from UTF-8 std::string.
std::string s(const QString &text)
{
  return text.toStdString();
}

// A flag sent as "true"/"false" (or 1/0); missing gives false, anything else is refused.
bool readFlag(const Call &call, const char *key)
{
  // Trimmed and lower-cased first, so " TRUE " and "1" both read as true.
  const QString text = call.text(key).trimmed().toLower();
  if (text == u"true" || text == u"1")
    return true;
  // Only the four spellings and an empty or absent value are accepted; e.g. "yes" falls through to
  // the rejection.
  if (!call.has(key) || text.isEmpty() || text == u"false" || text == u"0")
    return false;
  reject(BadRequestCode, QStringLiteral("参数格式错误: %1").arg(QLatin1String(key)));
}

// Returns the server's name, which webImport stores as the website's host_name.
QString requireHost(const Call &call, qint64 hostId)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT name FROM host WHERE id = ?"), {hostId});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("服务器不存在或已删除"));
  return q.value(0).toString();
}

// One websites row as read through siteRowColumns; a non-empty msg means a task is running on the
// website.
struct SiteRow {
  qint64 id = 0;
  qint64 hostId = 0;
  QString mainDomain;
  QString root;
  QString appBase;
  qint64 status = 0;
  QString msg;
  qint64 createdAt = 0;
};

// Indexes follow siteRowColumns; if one changes, the other must change with it.
SiteRow siteRowOf(const QSqlQuery &q)
{
  SiteRow site;
  site.id = q.value(0).toLongLong();
  site.hostId = q.value(1).toLongLong();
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

const QString siteRowColumns = QStringLiteral("SELECT id, host_id, domain, path, app_base, status, msg, created_at FROM websites");

SiteRow requireSite(const Call &call, qint64 webId)
{
  // Tasks are settled before the row is read, as selectedWebsiteIds and the list readers also do,
  // so status and msg are read after settling.
  settleWebsiteTasks(call);
  QSqlQuery q = call.query(siteRowColumns + QStringLiteral(" WHERE id = ?"), {webId});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("网站不存在或已删除"));
  return siteRowOf(q);
}

// The list's "task" tab selects websites on this same column (msg <> '').
void requireIdle(const SiteRow &site)
{
  if (!site.msg.isEmpty())
    reject(BadRequestCode, QStringLiteral("网站正在执行任务，请稍后再试"));
}

Json siteAnswer(const Call &call, qint64 webId)
{
  return ok({{"web", websiteRecord(call, webId)}});
}

// ---- web.edit ----------------------------------------------------------------------------------

Json webEdit(Call &call)
{
  // Every field is checked before the transaction, so a malformed request touches nothing.
  const qint64 webId = call.needInt("web_id");
  const QString title = call.needText("title").trimmed();
  // splitDomains takes the text as a Json string.
  const QStringList domains = splitDomains(Json(s(call.needText("domain"))));
  const qint64 gid = call.needInt("gid");
  if (title.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入网站标题"));
  if (domains.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入网站域名"));
  for (const QString &domain : domains)
    if (!isBindableDomain(domain))
      reject(BadRequestCode, QStringLiteral("域名 %1 格式不正确").arg(domain));
  // A wildcard may be bound but not as the main domain: "*.a.com;a.com" is refused,
  // "a.com;*.a.com" passes.
  if (domains.first().startsWith(QStringLiteral("*.")))
    reject(BadRequestCode, QStringLiteral("主域名不能为泛解析，请将%1域名置后").arg(domains.first()));
  // Group 0 is accepted without a lookup; negative ids and unknown positive ids are refused.
  if (gid < 0 || (gid > 0 && !call.query(QStringLiteral("SELECT 1 FROM web_groups WHERE id = ?"), {gid}).next()))
    reject(NotFoundCode, QStringLiteral("网站分组不存在或已删除"));

  // The website is read, checked and written in one transaction, so the idle and domain checks
  // hold for the update they guard.
  call.transaction([&] {
    const SiteRow site = requireSite(call, webId);
    requireIdle(site);
    for (const QString &domain : domains) {
      // A domain counts as taken only when another website on the same server binds it; the
      // website's own domains and other servers' bindings are ignored.
      QSqlQuery taken = call.query(
        QStringLiteral("SELECT 1 FROM web_domains WHERE host_id = ? AND domain = ? AND web_id <> ?"), {site.hostId, domain, webId});
      if (taken.next())
        reject(BadRequestCode, QStringLiteral("域名「%1」已存在，请不要重复绑定。").arg(domain));
    }
    QSqlQuery old = call.query(QStringLiteral("SELECT domain FROM websites WHERE id = ?"), {webId});
    // Compared as the joined text, so reordering the same domains counts as a change and starts a
    // task.
    const bool domainsChanged = !old.next() || old.value(0).toString() != domains.join(u';');
    // The root folder stays where the website was installed, whatever its domains become.
    call.query(QStringLiteral("UPDATE websites SET domain = ?, title = ?, gid = ?, path = ?, up_time = ? WHERE id = ?"),
               {domains.join(u';'), title, gid, site.root, QDateTime::currentSecsSinceEpoch(), webId});
    // The domain rows are rebuilt from the new list rather than diffed, keeping web_domains equal
    // to the websites row.
    call.query(QStringLiteral("DELETE FROM web_domains WHERE web_id = ?"), {webId});
    for (const QString &domain : domains)
      call.query(QStringLiteral("INSERT INTO web_domains (web_id, host_id, domain) VALUES (?, ?, ?)"), {webId, site.hostId, domain});
    // Changing only the title or group starts no task.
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

// ---- web.admin.reset ---------------------------------------------------------------------------

bool hasBackOffice(const QString &appBase)
{
  // Only these three app bases have a back-office account that can be reset; addSampleTools uses
  // the same list.
  return appBase == u"WordPress" || appBase == u"ZBlog" || appBase == u"EYouCms";
}

Json webAdminReset(Call &call)
{
  const qint64 webId = call.needInt("web_id");
  const QString user = call.needText("a_user").trimmed();
  const QString password = call.needText("a_pwd");
  // The account is trimmed before its length is checked, the password is not, so spaces count
  // toward the eight characters.
  if (user.size() < 3)
    reject(BadRequestCode, user.isEmpty() ? QStringLiteral("请输入账号") : QStringLiteral("账号长度不能小于3位"));
  if (password.size() < 8)
    reject(BadRequestCode, password.isEmpty() ? QStringLiteral("请输入密码") : QStringLiteral("密码长度不能小于8位"));
  call.transaction([&] {
    const SiteRow site = requireSite(call, webId);
    // Checked in this order: app base, finished install, then no running task.
    if (!hasBackOffice(site.appBase))
      reject(BadRequestCode, QStringLiteral("该网站程序不支持重置后台账号"));
    if (site.status <= 0)
      reject(BadRequestCode, QStringLiteral("网站尚未安装完成，请稍后再试"));
    requireIdle(site);
    // The password is stored sealed by the backend, never as typed.
    call.query(QStringLiteral("UPDATE websites SET a_user = ?, a_pwd = ? WHERE id = ?"), {user, call.backend.seal(password), webId});
  });
  return siteAnswer(call, webId);
}

// ---- host.web.search and web.import ------------------------------------------------------------

// The panel list of a server the stand-in has not read yet: a few websites named after it.
void ensurePanelSites(const Call &call, qint64 hostId)
{
  // A server listed in panel_hosts is never refilled, even if its list came out empty.
  if (call.query(QStringLiteral("SELECT 1 FROM panel_hosts WHERE host_id = ?"), {hostId}).next())
    return;
  call.transaction([&] {
    const char *const kinds[] = {"www", "shop", "blog", "news", "docs"};
    qint64 sid = 1;
    for (const char *kind : kinds) {
      const QString name = QStringLiteral("%1.host%2.example.com").arg(QLatin1String(kind)).arg(hostId);
      // INSERT OR IGNORE keeps any rows addSampleTools already wrote under the same bt_sid.
      call.query(QStringLiteral("INSERT OR IGNORE INTO panel_sites (host_id, bt_sid, name, path) VALUES (?, ?, ?, ?)"),
                 {hostId, sid++, name, defaultSiteRoot(name)});
    }
    call.query(QStringLiteral("INSERT OR IGNORE INTO panel_hosts (host_id) VALUES (?)"), {hostId});
  });
}

Json hostWebSearch(Call &call)
{
  const qint64 hostId = call.needInt("host_id");
  const Paging page = call.paging(kPanelPageSize, kPanelPageSize);
  // Split on single spaces with empties dropped, so "a  b" gives ["a", "b"]; the words go to
  // likeAll over name and path.
  const QStringList words = call.needText("keyword").split(u' ', Qt::SkipEmptyParts);
  // The server is checked first so no panel list is made for an unknown server.
  requireHost(call, hostId);
  ensurePanelSites(call, hostId);
  Filter filter;
  filter.add(QStringLiteral("host_id = ?"), {hostId});
  filter.likeAll({QStringLiteral("name"), QStringLiteral("path")}, words);
  QSqlQuery q = call.query(QStringLiteral("SELECT bt_sid, name, path FROM panel_sites") + filter.where() +
                             QStringLiteral(" ORDER BY bt_sid LIMIT ? OFFSET ?"),
                           filter.values() + QVariantList{page.limit, page.offset});
  Json list = Json::array();
  while (q.next())
    list.push_back(Json{{"id", q.value(0).toLongLong()}, {"name", s(q.value(1).toString())}, {"path", s(q.value(2).toString())}});
  return ok({{"web_list", std::move(list)}});
}

Json webImport(Call &call)
{
  const qint64 hostId = call.needInt("host_id");
  const qint64 btSid = call.needInt("bt_sid");
  const QString name = call.needNonEmpty("bt_web_name").trimmed();
  const QString path = call.needNonEmpty("path").trimmed();
  const QString hostName = requireHost(call, hostId);
  ensurePanelSites(call, hostId);
  // The panel row is found by bt_sid; the posted name and path must then match it.
  QSqlQuery q = call.query(QStringLiteral("SELECT name, path FROM panel_sites WHERE host_id = ? AND bt_sid = ?"), {hostId, btSid});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("面板上没有该网站，请刷新后重试"));
  if (q.value(0).toString() != name)
    reject(BadRequestCode, QStringLiteral("网站名称与面板不一致，请刷新后重试"));
  // Paths are compared piece by piece after pathPieces; a posted path it refuses is rejected, and
  // a stored one it refuses compares as an empty list.
  const std::optional<QStringList> posted = pathPieces(path);
  if (!posted || *posted != pathPieces(q.value(1).toString()).value_or(QStringList()))
    reject(BadRequestCode, QStringLiteral("网站根目录与面板不一致，请刷新后重试"));
  // The panel name becomes the website's domain, so it must be bindable; the check uses lower
  // case, but the name is stored as posted.
  if (!isBindableDomain(name.toLower()))
    reject(BadRequestCode, QStringLiteral("网站名称「%1」不是有效的域名，无法导入").arg(name));
  // Imported websites start in group 1 with status 1, and the stored path is rebuilt from the
  // checked pieces with one leading slash.
  const qint64 webId = addWebsite(call, Json{{"domain", s(name)}, {"title", s(name)}, {"gid", 1}, {"host_id", hostId},
                                             {"host_name", s(hostName)}, {"status", 1},
                                             {"path", s(QLatin1Char('/') + posted->join(u'/'))}});
  return ok({{"msg", s(name + QStringLiteral("导入成功"))}, {"web_id", webId}});
}

// ---- host.file.search --------------------------------------------------------------------------

void ensureFileTree(const Call &call, const SiteRow &site)
{
  // Any single file row means the tree exists, so a partly written tree is never completed.
  if (call.query(QStringLiteral("SELECT 1 FROM web_files WHERE web_id = ? LIMIT 1"), {site.id}).next())
    return;
  const QList<SiteFileEntry> entries = siteFileTemplate(site.appBase);
  call.transaction([&] {
    qint64 step = 0;
    for (const SiteFileEntry &entry : entries) {
      // Times spread over the day the website was made, the same at every listing.
      const qint64 upTime = site.createdAt + (++step * 7919) % 86400;
      call.query(QStringLiteral("INSERT OR IGNORE INTO web_files (web_id, dir, name, is_dir, size, up_time) VALUES (?, ?, ?, ?, ?, ?)"),
                 {site.id, entry.dir, entry.name, qint64(entry.isDir), entry.size, upTime});
    }
  });
}

Json hostFileSearch(Call &call)
{
  const qint64 hostId = call.needInt("host_id");
  const QString path = call.needNonEmpty("path").trimmed();
  // Still read so that a malformed value is refused; the result is not used.
  readFlag(call, "refresh"); // a real backend reads the folder again; the stand-in's files never change
  const std::optional<QStringList> pieces = pathPieces(path);
  if (!pieces)
    reject(BadRequestCode, QStringLiteral("目录路径不合法"));
  requireHost(call, hostId);

  // The website whose root holds the path (the deepest one, should roots nest).
  std::optional<SiteRow> owner;
  // Number of path pieces in the best root found so far; -1 until one matches.
  qsizetype depth = -1;
  QSqlQuery q = call.query(siteRowColumns + QStringLiteral(" WHERE host_id = ?"), {hostId});
  while (q.next()) {
    const SiteRow site = siteRowOf(q);
    const std::optional<QStringList> root = pathPieces(site.root);
    // Skips roots that cannot be split, are empty, are longer than the path, or are no deeper than
    // the current match, so the deepest root wins.
    if (!root || root->isEmpty() || root->size() > pieces->size() || root->size() <= depth)
      continue;
    // Prefix match on whole pieces: root /www/wwwroot/a holds /www/wwwroot/a/css but not
    // /www/wwwroot/ab.
    if (pieces->mid(0, root->size()) == *root) {
      owner = site;
      depth = root->size();
    }
  }
  // A path inside no website root is refused with 403, whether or not the folder exists.
  if (!owner)
    reject(ForbiddenCode, QStringLiteral("无权访问该目录：不在网站根目录内"));

  ensureFileTree(call, *owner);
  // The pieces below the root name the folder: for root /www/wwwroot/a and path
  // /www/wwwroot/a/css/img, below is ["css", "img"] and dir is "css/img".
  const QStringList below = pieces->mid(depth);
  const QString dir = below.join(u'/');
  // The root itself (below empty) needs no row; a deeper folder must exist as a folder row under
  // its parent, here dir "css" and name "img".
  if (!below.isEmpty()) {
    QSqlQuery folder = call.query(QStringLiteral("SELECT 1 FROM web_files WHERE web_id = ? AND dir = ? AND name = ? AND is_dir = 1"),
                                  {owner->id, below.mid(0, below.size() - 1).join(u'/'), below.last()});
    if (!folder.next())
      reject(NotFoundCode, QStringLiteral("目录不存在或已删除"));
  }
  // Folders come before files, each group sorted by name.
  QSqlQuery files = call.query(QStringLiteral("SELECT name, is_dir, size, up_time FROM web_files WHERE web_id = ? AND dir = ? "
                                              "ORDER BY is_dir DESC, name"),
                               {owner->id, dir});
  Json list = Json::array();
  while (files.next()) {
    const bool isDir = files.value(1).toLongLong() != 0;
    list.push_back(Json{{"is_dir", isDir},
                        {"name", s(files.value(0).toString())},
                        {"up_time", s(QDateTime::fromSecsSinceEpoch(files.value(3).toLongLong()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))},
                        {"size", isDir ? std::string() : s(formatFileSize(files.value(2).toLongLong()))}});
  }
  return ok({{"file_list", std::move(list)}});
}

// ---- image.base64.get and web.export -----------------------------------------------------------

// A picture the operator chose on this machine: an absolute path to a readable file of a known kind.
QByteArray readPicture(const QString &path, ImageHeader *header)
{
  const QFileInfo info(path);
  // A relative path or anything other than a regular file is refused as missing.
  if (!info.isAbsolute() || !info.isFile())
    reject(NotFoundCode, QStringLiteral("图片文件不存在"));
  if (info.size() > kMaxImageBytes)
    reject(BadRequestCode, QStringLiteral("图片不能超过5MB"));
  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly))
    reject(BadRequestCode, QStringLiteral("无法读取图片文件"));
  // Reads at most one byte past the limit, so a file that grows after the size check is not read
  // in full.
  const QByteArray data = file.read(kMaxImageBytes + 1);
  // The kind and size come from the data's header, not from the file name.
  const std::optional<ImageHeader> read = readImageHeader(data);
  if (!read)
    reject(BadRequestCode, QStringLiteral("不支持的图片格式"));
  *header = *read;
  return data;
}

Json imageBase64Get(Call &call)
{
  ImageHeader header;
  const QByteArray data = readPicture(call.needNonEmpty("image_path"), &header);
  // The whole file is sent base64-encoded beside the size read from its header.
  return ok({{"width", header.width}, {"height", header.height}, {"base64", data.toBase64().toStdString()}});
}

bool isVersion(const QString &version)
{
  // Empty is allowed; otherwise it needs at least one dot and only digits between dots: "1.0" and
  // "2.10.3" pass, "1", "1..2" and "v1.0" fail.
  if (version.isEmpty())
    return true;
  if (!version.contains(u'.'))
    return false;
  for (const QString &part : version.split(u'.')) {
    if (part.isEmpty())
      return false;
    for (QChar c : part)
      if (c < u'0' || c > u'9')
        return false;
  }
  return true;
}

bool isDeveloperSite(const QString &site)
{
  for (const QString &scheme : {QStringLiteral("http://"), QStringLiteral("https://")})
    if (site.startsWith(scheme) && site.size() > scheme.size())
      return true;
  return site.isEmpty();
}

void registerCover(const Call &call, const QString &path, const QByteArray &type, const QByteArray &data)
{
  // Stored so that withPackCovers can serve the cover again after a restart; then registered so it
  // is served at once.
  call.query(QStringLiteral("INSERT OR REPLACE INTO pack_covers (path, type, data) VALUES (?, ?, ?)"),
             {path, QString::fromLatin1(type), data});
  call.backend.registry().addStatic(path, data, type);
}

Json webExport(Call &call)
{
  const qint64 webId = call.needInt("web_id");
  const QString name = call.needNonEmpty("name").trimmed();
  const QString version = call.needText("version").trimmed();
  const QString desc = call.needText("desc");
  const QString imagePath = call.needText("image_path").trimmed();
  const QString devName = call.needText("dep_name").trimmed();
  const QString devSite = call.needText("dep_site").trimmed();
  // The name is trimmed first and measured in UTF-16 units.
  if (name.size() > kMaxPackName)
    reject(BadRequestCode, QStringLiteral("站包名称不能超过50个字"));
  if (!isVersion(version))
    reject(BadRequestCode, QStringLiteral("版本号格式不正确"));
  if (!isDeveloperSite(devSite))
    reject(BadRequestCode, QStringLiteral("请输入正确的网站地址"));
  ImageHeader cover;
  QByteArray coverData;
  if (!imagePath.isEmpty()) {
    coverData = readPicture(imagePath, &cover);
    // Width 400 to 800 at exactly 4:3: 400x300, 600x450 and 800x600 pass, 400x301 fails; the
    // products are computed in 64 bits.
    if (cover.width < 400 || cover.width > 800 || qint64(cover.width) * 3 != qint64(cover.height) * 4)
      reject(BadRequestCode, QStringLiteral("仅支持尺寸为 400*300的图片"));
  }
  // The website is checked after the picture is read, outside any transaction.
  const SiteRow site = requireSite(call, webId);
  if (site.status <= 0)
    reject(BadRequestCode, QStringLiteral("网站尚未安装完成，请稍后再试"));
  requireIdle(site);

  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const Json manifest{{"name", s(name)}, {"version", s(version)}, {"desc", s(desc)}, {"base", s(site.appBase)},
                      {"domain", s(site.mainDomain)}, {"dep_name", s(devName)}, {"dep_site", s(devSite)}, {"time", now}};
  // manifest.json comes first; the cover follows as "cover.<format>".
  QList<PackEntry> entries{{QStringLiteral("manifest.json"), QByteArray::fromStdString(manifest.dump(2))}};
  if (!coverData.isEmpty())
    entries.append({QStringLiteral("cover.") + cover.format, coverData});
  // A tar of the entries stamped with `now`, then gzip-compressed; the digest below is of the
  // compressed bytes.
  const QByteArray pack = gzipCompress(tarArchive(entries, now));
  const QString md5 = QString::fromLatin1(QCryptographicHash::hash(pack, QCryptographicHash::Md5).toHex());

  // Named by its digest: nothing the operator typed reaches the file system.
  const QString folder = call.backend.dataFolder() + QStringLiteral("/packs");
  // The same pack bytes give the same file name, so a repeated export replaces the earlier file.
  const QString file = folder + u'/' + md5 + QStringLiteral(".hpk.gz");
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves any earlier file in place.
  QSaveFile out(file);
  // Owner-only permissions are set before writing, and a short write counts as a failure.
  if (!makePrivateFolder(folder) || !out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      out.write(pack) != pack.size() || !out.commit())
    reject(InternalErrorCode, QStringLiteral("站包写入失败，请检查磁盘空间"));

  // Runs only after the file is on disk; the cover, the pack row and the task are recorded
  // together or not at all.
  call.transaction([&] {
    QString image;
    if (!coverData.isEmpty()) {
      // Empty when there is no cover, and stored that way in app_pack.
      image = packCoverPrefix + md5 + u'.' + cover.format;
      registerCover(call, image, cover.contentType, coverData);
    }
    call.query(QStringLiteral("INSERT OR REPLACE INTO app_pack (md5, name, version, base, descr, image, path, size, add_time) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {md5, name, version, site.appBase, desc, image, file, qint64(pack.size()), now});
    WebsiteTask task;
    task.kind = QStringLiteral("export");
    task.steps = {QStringLiteral("正在打包网站文件"), QStringLiteral("正在导出网站数据库"), QStringLiteral("正在生成站包")};
    task.durationMs = 3000;
    startWebsiteTask(call, webId, task);
  });
  // The answer comes before the export task has run its steps.
  return ok({{"msg", "正在生成站包"}});
}

// Covers of packs exported before this start are served again once the local packs are listed.
Handler withPackCovers(Handler listPacks)
{
  // Runs on every search: each stored cover the registry does not serve yet is added before the
  // wrapped handler lists packs.
  return [listPacks](Call &call) {
    QSqlQuery q = call.query(QStringLiteral("SELECT path, type, data FROM pack_covers"));
    while (q.next()) {
      const QString path = q.value(0).toString();
      if (!call.backend.registry().staticFile(path))
        call.backend.registry().addStatic(path, q.value(2).toByteArray(), q.value(1).toString().toLatin1());
    }
    return listPacks(call);
  };
}

// ---- web.group.* -------------------------------------------------------------------------------

Json groupRecord(const Call &call, qint64 gid)
{
  // total_web counts the group's websites at the moment of reading.
  QSqlQuery q = call.query(QStringLiteral("SELECT g.id, g.name, g.sort, (SELECT COUNT(*) FROM websites w WHERE w.gid = g.id) "
                                          "AS total_web FROM web_groups g WHERE g.id = ?"),
                           {gid});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("分组不存在或已删除"));
  return rowToJson(q);
}

QString requestedGroupName(const Call &call, qint64 exceptId)
{
  const QString name = call.needNonEmpty("name").trimmed();
  if (name.size() > kMaxGroupName)
    reject(BadRequestCode, QStringLiteral("分组名称不能超过50个字"));
  // exceptId lets a group keep its own name on update; 0 excludes nothing when adding.
  if (call.query(QStringLiteral("SELECT 1 FROM web_groups WHERE name = ? AND id <> ?"), {name, exceptId}).next())
    reject(BadRequestCode, QStringLiteral("分组「%1」已存在").arg(name));
  return name;
}

// Group 1 is the default group: every website without another group belongs to it.
void requireChangeableGroup(qint64 gid, const QString &refusal)
{
  // Refuses the default group and also 0 and negative ids.
  if (gid <= 1)
    reject(BadRequestCode, refusal);
}

Json webGroupAdd(Call &call)
{
  qint64 gid = 0;
  call.transaction([&] {
    const QString name = requestedGroupName(call, 0);
    // New groups sort last: one more than the highest sort, or 1 for the first group.
    gid = call.query(QStringLiteral("INSERT INTO web_groups (name, sort) VALUES (?, (SELECT COALESCE(MAX(sort), 0) + 1 FROM web_groups))"),
                     {name})
            .lastInsertId()
            .toLongLong();
  });
  // The record is read after the transaction has committed.
  return ok({{"group", groupRecord(call, gid)}});
}

Json webGroupUpdate(Call &call)
{
  const qint64 gid = call.needInt("gid");
  requireChangeableGroup(gid, QStringLiteral("默认分组不能修改"));
  call.transaction([&] {
    // The duplicate check and the rename share one transaction.
    const QString name = requestedGroupName(call, gid);
    if (call.query(QStringLiteral("UPDATE web_groups SET name = ? WHERE id = ?"), {name, gid}).numRowsAffected() < 1)
      reject(NotFoundCode, QStringLiteral("分组不存在或已删除"));
  });
  return ok({{"group", groupRecord(call, gid)}});
}

Json webGroupDelete(Call &call)
{
  const qint64 gid = call.needInt("gid");
  requireChangeableGroup(gid, QStringLiteral("默认分组不能删除"));
  call.transaction([&] {
    // An unknown group is refused before any website is moved.
    if (call.query(QStringLiteral("DELETE FROM web_groups WHERE id = ?"), {gid}).numRowsAffected() < 1)
      reject(NotFoundCode, QStringLiteral("分组不存在或已删除"));
    // The group's websites move to the default group in the same transaction, so none is left with
    // a deleted group.
    call.query(QStringLiteral("UPDATE websites SET gid = 1 WHERE gid = ?"), {gid});
  });
  return ok({{"msg", "分组已删除"}});
}

// ---- migrations --------------------------------------------------------------------------------

void addWebsiteColumns(Call &call)
{
  // A database brought up from an earlier version runs every migration again: add only what is missing.
  QSqlQuery q = call.query(QStringLiteral("SELECT name FROM pragma_table_info('websites')"));
  QStringList columns;
  while (q.next())
    columns.append(q.value(0).toString());
  // Each column is added only when absent, so the migration can run on a database that already has
  // some of them.
  for (const char *column : {"path", "a_user", "a_pwd"})
    if (!columns.contains(QLatin1String(column)))
      call.query(QStringLiteral("ALTER TABLE websites ADD COLUMN %1 TEXT NOT NULL DEFAULT ''").arg(QLatin1String(column)));
  call.query(QStringLiteral("UPDATE websites SET path = '/www/wwwroot/' || "
                            "CASE WHEN instr(domain, ';') > 0 THEN substr(domain, 1, instr(domain, ';') - 1) ELSE domain END "
                            "WHERE path = ''"));
  // Installed websites kept their account beside the installation (sealed the same way).
  call.query(QStringLiteral("UPDATE websites SET a_user = i.a_user, a_pwd = i.a_pwd FROM web_install i "
                            "WHERE i.web_id = websites.id AND websites.a_user = ''"));
}

// The sample servers' panels list many websites (more than one page on the first), among them the
// sample websites already imported; the sample websites get back-office accounts with random
// passwords.
void addSampleTools(Call &call)
{
  // Runs only when the backend's options ask for sample data.
  if (!call.backend.options().sampleData)
    return;
  // Finds the two sample servers by name; either may be missing, giving fewer lists.
  QSqlQuery hosts = call.query(QStringLiteral("SELECT id FROM host WHERE name IN ('203.0.113.21', '198.51.100.45') ORDER BY id"));
  QList<qint64> hostIds;
  while (hosts.next())
    hostIds.append(hosts.value(0).toLongLong());
  const char *const words[] = {"cha", "shop", "news", "blog", "tech", "travel", "food", "home",
                               "auto", "edu", "game", "music", "photo", "health", "pet", "garden"};
  const char *const endings[] = {"com", "net", "cn", "org"};
  for (qsizetype h = 0; h < hostIds.size(); ++h) {
    QStringList names;
    // The server's existing websites are listed first, so they get the lowest bt_sid values.
    QSqlQuery listed = call.query(QStringLiteral("SELECT domain FROM websites WHERE host_id = ? ORDER BY id"), {hostIds[h]});
    while (listed.next())
      names.append(listed.value(0).toString().section(u';', 0, 0));
    // The first server gets 125 extra names, more than one 100-row page; the second gets 4.
    const int generated = h == 0 ? 125 : 4;
    for (int i = 0; i < generated; ++i)
      names.append(QStringLiteral("www.%1-%2.%3").arg(QLatin1String(words[i % 16])).arg(i / 16 + h * 10 + 1).arg(QLatin1String(endings[i % 4])));
    // bt_sid is the name's position plus one; INSERT OR IGNORE keeps existing rows with the same
    // key.
    for (qsizetype i = 0; i < names.size(); ++i)
      call.query(QStringLiteral("INSERT OR IGNORE INTO panel_sites (host_id, bt_sid, name, path) VALUES (?, ?, ?, ?)"),
                 {hostIds[h], qint64(i + 1), names[i], defaultSiteRoot(names[i])});
    call.query(QStringLiteral("INSERT OR IGNORE INTO panel_hosts (host_id) VALUES (?)"), {hostIds[h]});
  }
  // Only websites of the three back-office app bases that have no account yet.
  QSqlQuery sites = call.query(QStringLiteral("SELECT id FROM websites WHERE app_base IN ('WordPress', 'ZBlog', 'EYouCms') AND a_user = ''"));
  QList<qint64> siteIds;
  while (sites.next())
    siteIds.append(sites.value(0).toLongLong());
  // Leaves out I, O, l, o, 0 and 1.
  static constexpr char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  for (qint64 id : siteIds) {
    QString password;
    for (int i = 0; i < 12; ++i)
      password += QChar::fromLatin1(letters[QRandomGenerator::system()->bounded(int(sizeof(letters) - 1))]);
    // Every account is named "admin"; the random password is stored sealed.
    call.query(QStringLiteral("UPDATE websites SET a_user = 'admin', a_pwd = ? WHERE id = ?"), {call.backend.seal(password), id});
  }
}

} // namespace

void registerWebsiteToolMethods(Registry &r)
{
  // The tables are registered before the migrations, which fill and alter them.
  for (const char *statement : toolSchema)
    r.addSchema(QString::fromUtf8(statement));
  // Migration 11 adds the columns and fills them; 12 adds the sample lists and accounts.
  r.addMigration(11, QStringLiteral("website_tools_columns"), addWebsiteColumns);
  r.addMigration(12, QStringLiteral("website_tools_samples"), addSampleTools);

  r.add(QStringLiteral("web.edit"), webEdit);
  r.add(QStringLiteral("web.admin.reset"), webAdminReset);
  r.add(QStringLiteral("host.web.search"), hostWebSearch);
  r.add(QStringLiteral("web.import"), webImport);
  r.add(QStringLiteral("host.file.search"), hostFileSearch);
  r.add(QStringLiteral("image.base64.get"), imageBase64Get, Cost::Slow);
  r.add(QStringLiteral("web.export"), webExport, Cost::Slow);
  r.add(QStringLiteral("web.group.add"), webGroupAdd);
  r.add(QStringLiteral("web.group.update"), webGroupUpdate);
  r.add(QStringLiteral("web.group.delete"), webGroupDelete);
  // Wrapped only if app.pack.search is already registered, so this must run after the method that
  // registers it.
  if (const Handler *listPacks = r.find(QStringLiteral("app.pack.search")))
    r.replace(QStringLiteral("app.pack.search"), withPackCovers(*listPacks));
}

} // namespace standin

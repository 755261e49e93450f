// Browsing a website's files. They live on the server, which the stand-in does not reach: it keeps
// a small tree per website ("web_files"), made when first asked for. Every file path is confined to
// the root folder of one website of the server it names.

#include "standin_backend/site_file_tree.h"
#include "standin_backend/website_tools.h"

#include <QDateTime>

namespace standin {

namespace {

constexpr int ForbiddenCode = 403;

const char *const fileSchema[] = {
    // Each website's files below its root folder; `dir` is the folder's path below the root.
    "CREATE TABLE IF NOT EXISTS web_files ("
    " web_id INTEGER NOT NULL REFERENCES websites(id) ON DELETE CASCADE, dir TEXT NOT NULL, name TEXT NOT NULL,"
    " is_dir INTEGER NOT NULL, size INTEGER NOT NULL, up_time INTEGER NOT NULL, PRIMARY KEY (web_id, dir, name))",
};

// A flag sent as "true"/"false" (or 1/0); missing gives false, anything else is refused.
bool readFlag(const Call &call, const char *key)
{
  const QString text = call.text(key).trimmed().toLower();
  if (text == u"true" || text == u"1")
    return true;
  if (!call.has(key) || text.isEmpty() || text == u"false" || text == u"0")
    return false;
  reject(BadRequestCode, QStringLiteral("参数格式错误: %1").arg(QLatin1String(key)));
}

void ensureFileTree(const Call &call, const SiteRow &site)
{
  if (call.query(QStringLiteral("SELECT 1 FROM web_files WHERE web_id = ? LIMIT 1"), {site.id}).next())
    return;
  const QList<SiteFileEntry> entries = siteFileTemplate(site.appBase);
  call.transaction([&] {
    qint64 step = 0;
    for (const SiteFileEntry &entry : entries) {
      // Times spread over the day the website was made, the same at every listing.
      const qint64 upTime = site.createdAt + (++step * 7919) % 86400;
      call.query(
          QStringLiteral(
              "INSERT OR IGNORE INTO web_files (web_id, dir, name, is_dir, size, up_time) VALUES (?, ?, ?, ?, ?, ?)"),
          {site.id, entry.dir, entry.name, qint64(entry.isDir), entry.size, upTime});
    }
  });
}

Json hostFileSearch(Call &call)
{
  const qint64 hostId = call.needInt("host_id");
  const QString path = call.needNonEmpty("path").trimmed();
  readFlag(call, "refresh"); // a real backend reads the folder again; the stand-in's files never change
  const std::optional<QStringList> pieces = pathPieces(path);
  if (!pieces)
    reject(BadRequestCode, QStringLiteral("目录路径不合法"));
  requireHost(call, hostId);

  // The website whose root holds the path (the deepest one, should roots nest).
  std::optional<SiteRow> owner;
  qsizetype depth = -1;
  QSqlQuery q = call.query(siteRowColumns + QStringLiteral(" WHERE host_id = ?"), {hostId});
  while (q.next()) {
    const SiteRow site = siteRowOf(q);
    const std::optional<QStringList> root = pathPieces(site.root);
    if (!root || root->isEmpty() || root->size() > pieces->size() || root->size() <= depth)
      continue;
    if (pieces->mid(0, root->size()) == *root) {
      owner = site;
      depth = root->size();
    }
  }
  if (!owner)
    reject(ForbiddenCode, QStringLiteral("无权访问该目录：不在网站根目录内"));

  ensureFileTree(call, *owner);
  const QStringList below = pieces->mid(depth);
  const QString dir = below.join(u'/');
  if (!below.isEmpty()) {
    QSqlQuery folder =
        call.query(QStringLiteral("SELECT 1 FROM web_files WHERE web_id = ? AND dir = ? AND name = ? AND is_dir = 1"),
                   {owner->id, below.mid(0, below.size() - 1).join(u'/'), below.last()});
    if (!folder.next())
      reject(NotFoundCode, QStringLiteral("目录不存在或已删除"));
  }
  QSqlQuery files =
      call.query(QStringLiteral("SELECT name, is_dir, size, up_time FROM web_files WHERE web_id = ? AND dir = ? "
                                "ORDER BY is_dir DESC, name"),
                 {owner->id, dir});
  Json list = Json::array();
  while (files.next()) {
    const bool isDir = files.value(1).toLongLong() != 0;
    list.push_back(Json{
        {"is_dir", isDir},
        {"name", s(files.value(0).toString())},
        {"up_time",
         s(QDateTime::fromSecsSinceEpoch(files.value(3).toLongLong()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))},
        {"size", isDir ? std::string() : s(formatFileSize(files.value(2).toLongLong()))}});
  }
  return ok({{"file_list", std::move(list)}});
}

} // namespace

void registerWebsiteFileMethods(Registry &r)
{
  r.addSchema(fileSchema);

  r.add(QStringLiteral("host.file.search"), hostFileSearch);
}

} // namespace standin

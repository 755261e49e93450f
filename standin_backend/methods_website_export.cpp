// Exporting a website as a site pack, with the cover picture the operator chose on this machine.

#include "standin_backend/clock.h"
#include "standin_backend/image_header.h"
#include "standin_backend/pack_archive.h"
#include "standin_backend/website_tools.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace standin {

namespace {

// Limit for chosen pictures, checked against the file size and used to bound the read.
constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;
constexpr qsizetype kMaxPackName = 50;
const QString packCoverPrefix = QStringLiteral("/static/packs/");

// Created through addSchema so stored covers survive a restart and can be served again by
// withPackCovers.
const char *const coverSchema[] = {
    // Cover pictures of exported packs, served under /static/packs/.
    "CREATE TABLE IF NOT EXISTS pack_covers (path TEXT PRIMARY KEY, type TEXT NOT NULL, data BLOB NOT NULL)",
};

// A picture the operator chose on this machine: an absolute path to a readable file of a known kind.
QByteArray readPicture(const QString &path, ImageHeader *header)
{
  // Relative paths and anything that is not a regular file are refused; the size comes from file
  // metadata before any read.
  const QFileInfo info(path);
  if (!info.isAbsolute() || !info.isFile())
    reject(NotFoundCode, QStringLiteral("图片文件不存在"));
  if (info.size() > kMaxImageBytes)
    reject(BadRequestCode, QStringLiteral("图片不能超过5MB"));
  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly))
    reject(BadRequestCode, QStringLiteral("无法读取图片文件"));
  // The read is bounded to the limit plus one byte, whatever the file holds by the time it is
  // read.
  const QByteArray data = file.read(kMaxImageBytes + 1);
  // The header decides both the format and the dimensions; data with no recognised header is
  // refused.
  const std::optional<ImageHeader> read = readImageHeader(data);
  if (!read)
    reject(BadRequestCode, QStringLiteral("不支持的图片格式"));
  if (!read->withinPixelBound())
    reject(BadRequestCode, pictureTooLargeMessage());
  *header = *read;
  return data;
}

Json imageBase64Get(Call &call)
{
  ImageHeader header;
  const QByteArray data = readPicture(call.needNonEmpty("image_path"), &header);
  return ok({{"width", header.width}, {"height", header.height}, {"base64", data.toBase64().toStdString()}});
}

// An empty version is allowed; otherwise it needs at least one dot and only digits between dots:
// "1.0.2" passes, while "1", "1..2" and "v1.0" fail.
bool isVersion(const QString &version)
{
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

// Stores the cover so it survives a restart and also registers it as a static file, so it is
// served at once.
void registerCover(const Call &call, const QString &path, const QByteArray &type, const QByteArray &data)
{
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
    // Only 4:3 pictures 400 to 800 pixels wide pass: 400x300, 640x480 and 800x600 are accepted,
    // 400x400 and 1024x768 are not. The products are widened to 64 bits before comparing.
    if (cover.width < 400 || cover.width > 800 || qint64(cover.width) * 3 != qint64(cover.height) * 4)
      reject(BadRequestCode, QStringLiteral("仅支持尺寸为 400*300的图片"));
  }
  // The website checks come after the picture has been read and checked, and outside any
  // transaction.
  const SiteRow site = requireSite(call, webId);
  if (site.status <= 0)
    reject(BadRequestCode, QStringLiteral("网站尚未安装完成，请稍后再试"));
  requireIdle(site);

  const qint64 now = nowSecs();
  const Json manifest{{"name", s(name)},
                      {"version", s(version)},
                      {"desc", s(desc)},
                      {"base", s(site.appBase)},
                      {"domain", s(site.mainDomain)},
                      {"dep_name", s(devName)},
                      {"dep_site", s(devSite)},
                      {"time", now}};
  // The archive holds manifest.json and, when a picture was given, cover.<format>; the archive
  // uses the same timestamp as the manifest.
  QList<PackEntry> entries{{QStringLiteral("manifest.json"), QByteArray::fromStdString(manifest.dump(2))}};
  if (!coverData.isEmpty())
    entries.append({QStringLiteral("cover.") + cover.format, coverData});
  const QByteArray pack = gzipCompress(tarArchive(entries, now));
  // The hex MD5 of the compressed pack names both the file and the cover path, so identical pack
  // bytes always map to the same names.
  const QString md5 = QString::fromLatin1(QCryptographicHash::hash(pack, QCryptographicHash::Md5).toHex());

  // Named by its digest: nothing the operator typed reaches the file system.
  const QString folder = call.backend.dataFolder() + QStringLiteral("/packs");
  const QString file = folder + u'/' + md5 + QStringLiteral(".hpk.gz");
  // QSaveFile replaces the target only on commit, so a failed step leaves no partial pack; every
  // failing step gives the same disk-space message.
  QSaveFile out(file);
  if (!makePrivateFolder(folder) || !out.open(QIODevice::WriteOnly) ||
      !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || out.write(pack) != pack.size() ||
      !out.commit())
    reject(InternalErrorCode, QStringLiteral("站包写入失败，请检查磁盘空间"));

  // Database rows and the export task are recorded only after the pack file has been committed.
  call.transaction([&] {
    QString image;
    if (!coverData.isEmpty()) {
      // The cover path is the prefix, the digest, a dot and the format, matching the cover entry's
      // extension inside the pack.
      image = packCoverPrefix + md5 + u'.' + cover.format;
      registerCover(call, image, cover.contentType, coverData);
    }
    call.query(
        QStringLiteral("INSERT OR REPLACE INTO app_pack (md5, name, version, base, descr, image, path, size, add_time) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {md5, name, version, site.appBase, desc, image, file, qint64(pack.size()), now});
    WebsiteTask task;
    task.kind = QStringLiteral("export");
    task.steps = {QStringLiteral("正在打包网站文件"), QStringLiteral("正在导出网站数据库"),
                  QStringLiteral("正在生成站包")};
    task.durationMs = 3000;
    startWebsiteTask(call, webId, task);
  });
  return ok({{"msg", "正在生成站包"}});
}

// Covers of packs exported before this start are served again once the local packs are listed.
Handler withPackCovers(Handler listPacks)
{
  // Before each listing, re-registers every stored cover not yet served and leaves already
  // registered paths alone, then returns the wrapped handler's result.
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

} // namespace

void registerWebsiteExportMethods(Registry &r)
{
  r.addSchema(coverSchema);

  r.add(QStringLiteral("image.base64.get"), imageBase64Get, Cost::Slow);
  r.add(QStringLiteral("web.export"), webExport, Cost::Slow);
  // Wraps app.pack.search only if it was registered before this call; otherwise listing does not
  // restore covers.
  if (const Handler *listPacks = r.find(QStringLiteral("app.pack.search")))
    r.replace(QStringLiteral("app.pack.search"), withPackCovers(*listPacks));
}

} // namespace standin

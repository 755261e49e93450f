#include "standin_backend/clock.h"
#include "standin_backend/image_header.h"
#include "standin_backend/standin.h"
#include "standin_backend/website_selection.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

// Ad code and link groups: the items and groups themselves, the websites that carry them, putting
// them into websites and taking them off again, and the pictures dropped for ads ("image.url.get", served while the backend runs).
// What a website does with an item is a task on it (the task engine of websites.cpp).

namespace standin {

namespace {

const char *const codeSchema[] = {
    // Ad-code items and the websites that carry them.
    "CREATE TABLE IF NOT EXISTS code_web ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, base TEXT NOT NULL DEFAULT '', name TEXT NOT NULL DEFAULT '',"
    " setup TEXT NOT NULL DEFAULT '{}', script TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS code_web_relation ("
    " code_id INTEGER NOT NULL, web_id INTEGER NOT NULL, PRIMARY KEY (code_id, web_id))",
    // Links, each in a numbered group, and the websites that carry a group.
    "CREATE TABLE IF NOT EXISTS code_link ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, gid INTEGER NOT NULL, txt TEXT NOT NULL, href TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS code_link_gid ON code_link (gid)",
    "CREATE TABLE IF NOT EXISTS code_link_relation ("
    " link_gid INTEGER NOT NULL, web_id INTEGER NOT NULL, PRIMARY KEY (link_gid, web_id))",
};

constexpr qint64 kRelationPageSize = 30;
constexpr qint64 kMaxImageBytes = 10 * 1024 * 1024;
constexpr qsizetype kMaxScriptLength = 1024 * 1024;

const QString kReplaceFile = QStringLiteral("替换文件");

bool isKnownBase(const QString &base)
{
  static const QStringList bases = {QStringLiteral("左侧栏广告"), QStringLiteral("右侧栏广告"),
                                    QStringLiteral("对联广告"), QStringLiteral("自定义"), kReplaceFile};
  return base.isEmpty() || bases.contains(base);
}

// A file to replace is named from the site root: it begins with "/", and no ".." segment,
// backslash or NUL can lead it out of the root.
bool isSiteFilePath(const QString &path)
{
  if (!path.startsWith(u'/') || path.contains(u'\\') || path.contains(QChar(0)))
    return false;
  const QStringList segments = path.split(u'/');
  return !segments.contains(QStringLiteral("..")) && !path.endsWith(u'/');
}

bool isWebAddress(const QString &text)
{
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

QString setupText(const Json &setup, const char *key, int index)
{
  const Json &list = setup.contains(key) ? setup.at(key) : Json();
  if (!list.is_array() || int(list.size()) <= index || !list.at(index).is_string())
    return {};
  return QString::fromStdString(list.at(index).get<std::string>());
}

// The settings an item of `base` needs, as the detail page sends them.
void checkSetup(const QString &base, const Json &setup)
{
  if (!setup.is_object())
    reject(BadRequestCode, QStringLiteral("参数格式错误: setup"));
  if (base == kReplaceFile) {
    const Json file = setup.value("file", Json(""));
    if (!file.is_string() || !isSiteFilePath(QString::fromStdString(file.get<std::string>())))
      reject(BadRequestCode, QStringLiteral("文件路径须以/开头，且不能含有..、反斜杠或空字符"));
    return;
  }
  if (!base.endsWith(QStringLiteral("广告")))
    return;
  const int ads = base == u"对联广告" ? 2 : 1;
  for (int i = 0; i < ads; ++i) {
    if (!isWebAddress(setupText(setup, "image", i)))
      reject(BadRequestCode, QStringLiteral("广告图地址须为http(s)链接"));
    if (!isWebAddress(setupText(setup, "link", i)))
      reject(BadRequestCode, QStringLiteral("跳转链接须为http(s)链接"));
  }
}

Json codeItem(const Call &call, qint64 id)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT id, base, name, setup, script FROM code_web WHERE id = ?"), {id});
  if (!q.next())
    return nullptr;
  Json item = rowToJson(q);
  item["setup"] = parseJsonBounded(item["setup"].get<std::string>()).value_or(Json::object());
  return item;
}

// The websites that carry an ad-code item / a link group, as a SELECT for `startWebsiteTasksWhere`.
const QString kCodeCarriers = QStringLiteral("SELECT web_id FROM code_web_relation WHERE code_id = ?");
const QString kLinkCarriers = QStringLiteral("SELECT web_id FROM code_link_relation WHERE link_gid = ?");
// The websites of a list sent as one JSON parameter.
const QString kListedWebsites = QStringLiteral("SELECT value FROM json_each(?)");

// Ad code and link groups go into a website's files: a website whose program is not known has no
// place for them, and its task ends with a message saying so. Every carrier at once, in a few
// statements: an item may sit on every website.
void startInsertionTasks(const Call &call, const QString &idsSql, const QVariantList &values, const QString &kind,
                         const QString &what)
{
  WebsiteTask task;
  task.kind = kind;
  task.steps = {QStringLiteral("正在插入") + what, QStringLiteral("正在更新网站文件")};
  task.durationMs = 3000;
  startWebsiteTasksWhere(call, idsSql, values, task, what + QStringLiteral("插入失败：未识别的网站程序"));
}

void startPlainTasks(const Call &call, const QString &idsSql, const QVariantList &values, const QString &kind,
                     const QString &step)
{
  WebsiteTask task;
  task.kind = kind;
  task.steps = {step};
  task.durationMs = 2000;
  startWebsiteTasksWhere(call, idsSql, values, task);
}

QString jsonIds(const QList<qint64> &ids)
{
  return QString::fromStdString(idArray(ids).dump());
}

// One page of the websites in `relation` (a table with `column` = `owner`) that match the words.
Json relatedWebsites(const Call &call, const QString &relation, const QString &column, qint64 owner)
{
  const Paging page = call.paging(kRelationPageSize, kRelationPageSize * 10);
  settleWebsiteTasks(call);
  const QStringList words = requestWords(call);
  if (words.isEmpty()) {
    // Without words the relation alone decides, read along its own key: an item may sit on every
    // website, and this stays a matter of the page, not of the whole list.
    QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM ") + relation +
                                     QStringLiteral(" r JOIN websites w ON w.id = r.web_id WHERE r.") + column +
                                     QStringLiteral(" = ?"),
                                 {owner});
    const qint64 total = count.next() ? count.value(0).toLongLong() : 0;
    QSqlQuery q = call.query(
        QStringLiteral("SELECT ") + websiteColumns() + QStringLiteral(" FROM ") + relation +
            QStringLiteral(" r JOIN websites w ON w.id = r.web_id LEFT JOIN web_groups g ON g.id = w.gid WHERE r.") +
            column + QStringLiteral(" = ? ORDER BY r.web_id LIMIT ? OFFSET ?"),
        {owner, page.limit, page.offset});
    Json list = Json::array();
    while (q.next())
      list.push_back(websiteFromRow(call, q));
    return ok({{"total", total}, {"web_list", list}});
  }
  Filter filter;
  filter.add(QStringLiteral("w.id IN (SELECT web_id FROM ") + relation + QStringLiteral(" WHERE ") + column +
                 QStringLiteral(" = ?)"),
             {owner});
  filter.likeAll({QStringLiteral("w.domain"), QStringLiteral("w.title")}, words);
  QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM websites w") + filter.where(), filter.values());
  const qint64 total = count.next() ? count.value(0).toLongLong() : 0;
  QSqlQuery q = call.query(QStringLiteral("SELECT ") + websiteColumns() +
                               QStringLiteral(" FROM websites w LEFT JOIN web_groups g ON g.id = w.gid") +
                               filter.where() + QStringLiteral(" ORDER BY w.id LIMIT ? OFFSET ?"),
                           filter.values() + QVariantList{page.limit, page.offset});
  Json list = Json::array();
  while (q.next())
    list.push_back(websiteFromRow(call, q));
  return ok({{"total", total}, {"web_list", list}});
}

void needWebsite(const Call &call, qint64 webId)
{
  if (!call.query(QStringLiteral("SELECT 1 FROM websites WHERE id = ?"), {webId}).next())
    reject(NotFoundCode, QStringLiteral("网站不存在或已删除"));
}

// ---- ad code ------------------------------------------------------------------------------------

Json codeWebSearch(Call &call)
{
  Filter filter;
  filter.likeAll({QStringLiteral("name"), QStringLiteral("base")}, requestWords(call));
  QSqlQuery q = call.query(QStringLiteral("SELECT id, base, name FROM code_web") + filter.where() +
                               QStringLiteral(" ORDER BY id DESC"),
                           filter.values());
  return ok({{"code_list", rowsToJson(q)}});
}

Json codeWebGet(Call &call)
{
  const Json item = codeItem(call, call.needInt("id"));
  if (item.is_null())
    reject(NotFoundCode, QStringLiteral("广告代码不存在或已删除"));
  return ok({{"item", item}});
}

Json codeWebSave(Call &call)
{
  const qint64 id = call.needInt("id");
  const QString base = call.needText("base").trimmed();
  const Json setup = call.needJson("setup");
  const QString script = call.needText("script");
  if (!isKnownBase(base))
    reject(BadRequestCode, QStringLiteral("不支持的代码类型"));
  checkSetup(base, setup);
  if (script.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入代码"));
  if (script.size() > kMaxScriptLength)
    reject(BadRequestCode, QStringLiteral("代码过长"));
  const QString setupJson = QString::fromStdString(setup.dump());
  qint64 savedId = id;
  call.transaction([&] {
    if (id > 0) {
      QSqlQuery old = call.query(QStringLiteral("SELECT base FROM code_web WHERE id = ?"), {id});
      if (!old.next())
        reject(NotFoundCode, QStringLiteral("广告代码不存在或已删除"));
      // A file replacement stays one; an ad can't become one, since its websites hold the ad.
      if ((old.value(0).toString() == kReplaceFile) != (base == kReplaceFile))
        reject(BadRequestCode, QStringLiteral("已保存的代码不能改为或改出替换文件类型"));
      call.query(QStringLiteral("UPDATE code_web SET base = ?, setup = ?, script = ? WHERE id = ?"),
                 {base, setupJson, script, id});
    } else {
      QSqlQuery q =
          call.query(QStringLiteral("INSERT INTO code_web (base, setup, script, created_at) VALUES (?, ?, ?, ?)"),
                     {base, setupJson, script, nowSecs()});
      savedId = q.lastInsertId().toLongLong();
    }
    const QString name = (base.isEmpty() ? QStringLiteral("代码") : base) + u'-' + QString::number(savedId);
    call.query(QStringLiteral("UPDATE code_web SET name = ? WHERE id = ?"), {name, savedId});
    startInsertionTasks(call, kCodeCarriers, {savedId}, QStringLiteral("code"), QStringLiteral("广告代码"));
  });
  return ok({{"item", codeItem(call, savedId)}});
}

Json codeWebDelete(Call &call)
{
  const qint64 id = call.needInt("id");
  const Json item = codeItem(call, id);
  if (item.is_null())
    reject(NotFoundCode, QStringLiteral("广告代码不存在或已删除"));
  const bool replacement = item.value("base", "") == kReplaceFile.toStdString();
  call.transaction([&] {
    // A replaced file stays as it is on the websites; other code is taken out of them.
    if (!replacement)
      startPlainTasks(call, kCodeCarriers, {id}, QStringLiteral("code"), QStringLiteral("正在移除广告代码"));
    call.query(QStringLiteral("DELETE FROM code_web_relation WHERE code_id = ?"), {id});
    call.query(QStringLiteral("DELETE FROM code_web WHERE id = ?"), {id});
  });
  return ok({{"msg", "代码已删除"}});
}

Json codeWebRelation(Call &call)
{
  return relatedWebsites(call, QStringLiteral("code_web_relation"), QStringLiteral("code_id"), call.needInt("code_id"));
}

Json codeWebRemove(Call &call)
{
  const qint64 codeId = call.needInt("code_id");
  const qint64 webId = call.needInt("web_id");
  call.transaction([&] {
    if (call.query(QStringLiteral("DELETE FROM code_web_relation WHERE code_id = ? AND web_id = ?"), {codeId, webId})
            .numRowsAffected() < 1)
      reject(NotFoundCode, QStringLiteral("该网站未插入当前代码"));
    startPlainTasks(call, kListedWebsites, {jsonIds({webId})}, QStringLiteral("code"),
                    QStringLiteral("正在移除广告代码"));
  });
  return ok({{"msg", "已从网站移除代码"}});
}

// "code.web.insert" and "code.link.insert": the item the request names must still be there; every
// selected website gets its relation row (one it already has stays) and an insertion task.
struct CarrierInsertion {
  const char *idKey; // the request's key, also the relation's column of the item
  QString itemCheck; // finds the item by that id
  QString missing;   // the refusal when it is gone
  QString relation;  // the relation table
  QString kind;      // of the tasks
  QString what;      // "广告代码" / "内外链"
};

Json insertIntoSelectedWebsites(Call &call, const CarrierInsertion &insertion)
{
  const qint64 itemId = call.needInt(insertion.idKey);
  if (!call.query(insertion.itemCheck, {itemId}).next())
    reject(NotFoundCode, insertion.missing);
  const QString listed = jsonIds(selectedWebsiteIds(call, true));
  call.transaction([&] {
    call.query(QStringLiteral("INSERT OR IGNORE INTO %1 (%2, web_id) SELECT ?, value FROM json_each(?)")
                   .arg(insertion.relation, QLatin1String(insertion.idKey)),
               {itemId, listed});
    startInsertionTasks(call, kListedWebsites, {listed}, insertion.kind, insertion.what);
  });
  return ok({{"msg", (QStringLiteral("正在插入") + insertion.what).toStdString()}});
}

Json codeWebInsert(Call &call)
{
  return insertIntoSelectedWebsites(
      call, {"code_id", QStringLiteral("SELECT 1 FROM code_web WHERE id = ?"), QStringLiteral("广告代码不存在或已删除"),
             QStringLiteral("code_web_relation"), QStringLiteral("code"), QStringLiteral("广告代码")});
}

// The picture of an ad: the backend keeps a copy and hands out an address that both the client and
// the websites can load. Only pictures are taken, and only files of a sensible size. Copies are
// held in memory for serving (a bounded store, the oldest go first) and on disk within a bound of
// their own, so that a picture the memory store let go of is still served.
const QString kAdPicturePrefix = QStringLiteral("/upload/");
constexpr qint64 kMaxAdPictureDiskBytes = 512 * 1024 * 1024;
constexpr int kMaxAdPictureFiles = 5000;

QString adPictureFolder(const Backend &backend)
{
  return backend.dataFolder() + QStringLiteral("/ad_pictures");
}

// Keeps the folder within its bounds, the oldest pictures going first; `keep` stays.
void pruneAdPictures(const QString &folder, const QString &keep)
{
  QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
  qint64 bytes = 0;
  for (const QFileInfo &file : files)
    bytes += file.size();
  for (qsizetype i = 0; i < files.size() && (bytes > kMaxAdPictureDiskBytes || files.size() - i > kMaxAdPictureFiles);
       ++i) {
    if (files.at(i).fileName() == keep)
      continue;
    if (QFile::remove(files.at(i).absoluteFilePath()))
      bytes -= files.at(i).size();
  }
}

std::optional<QPair<QByteArray, QByteArray>> servedAdPicture(Backend &backend, const QString &path)
{
  static const QRegularExpression stored(QStringLiteral("^[0-9a-f]{32}\\.(png|jpeg|gif|webp)$"));
  const QString name = path.mid(kAdPicturePrefix.size());
  if (!path.startsWith(kAdPicturePrefix) || !stored.match(name).hasMatch())
    return std::nullopt;
  return servedPicture(adPictureFolder(backend) + u'/' + name, kMaxImageBytes);
}

Json imageUrlGet(Call &call)
{
  const QString path = call.needNonEmpty("image_path");
  const QFileInfo info(path);
  if (!info.isAbsolute() || !info.isFile())
    reject(NotFoundCode, QStringLiteral("图片文件不存在"));
  if (info.size() > kMaxImageBytes)
    reject(TooLargeCode, QStringLiteral("图片不能超过10MB"));
  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly))
    reject(NotFoundCode, QStringLiteral("图片文件无法读取"));
  const QByteArray data = file.read(kMaxImageBytes + 1);
  const std::optional<ImageHeader> header = readImageHeader(data);
  if (!header || header->format == u"bmp")
    reject(BadRequestCode, QStringLiteral("请拖入PNG、JPG、GIF或WEBP格式的图片"));
  if (!header->withinPixelBound())
    reject(BadRequestCode, pictureTooLargeMessage());
  const QString name = QStringLiteral("%1.%2").arg(
      QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(32)),
      QString::fromLatin1(header->contentType.mid(6)));
  const QString folder = adPictureFolder(call.backend);
  QSaveFile copy(folder + u'/' + name);
  if (!makePrivateFolder(folder) || !copy.open(QIODevice::WriteOnly) ||
      !copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || copy.write(data) != data.size() ||
      !copy.commit())
    reject(InternalErrorCode, QStringLiteral("图片保存失败，请检查磁盘空间"));
  pruneAdPictures(folder, name);
  const QString served = kAdPicturePrefix + name;
  call.backend.registry().addUpload(served, data, header->contentType);
  return ok({{"url", QStringLiteral("http://127.0.0.1:%1%2").arg(call.backend.port()).arg(served).toStdString()}});
}

// ---- link groups --------------------------------------------------------------------------------

Json codeLinkSearch(Call &call)
{
  const qint64 gid = call.optInt("gid").value_or(0);
  Filter filter;
  filter.likeAll({QStringLiteral("txt"), QStringLiteral("href"), QStringLiteral("CAST(gid AS TEXT)")},
                 requestWords(call));
  if (gid > 0) {
    filter.add(QStringLiteral("gid = ?"), {gid});
    QSqlQuery q = call.query(QStringLiteral("SELECT id, gid, txt, href FROM code_link") + filter.where() +
                                 QStringLiteral(" ORDER BY id"),
                             filter.values());
    return ok({{"link_list", rowsToJson(q)}});
  }
  QSqlQuery q = call.query(QStringLiteral("SELECT gid, COUNT(*) AS total FROM code_link") + filter.where() +
                               QStringLiteral(" GROUP BY gid ORDER BY gid DESC"),
                           filter.values());
  return ok({{"link_list", rowsToJson(q)}});
}

// A new group's number: the time as YYMMDDhhmmss, or one above the highest number in use when two
// groups start within the same second.
qint64 newLinkGroupNumber(const Call &call)
{
  const qint64 byTime = nowDateTime().toString(QStringLiteral("yyMMddHHmmss")).toLongLong();
  QSqlQuery q = call.query(QStringLiteral("SELECT COALESCE(MAX(gid), 0) FROM code_link"));
  const qint64 highest = q.next() ? q.value(0).toLongLong() : 0;
  return std::max(byTime, highest + 1);
}

Json codeLinkSave(Call &call)
{
  const qint64 id = call.needInt("id");
  const qint64 gid = call.needInt("gid");
  const QString txt = call.needText("txt").trimmed();
  const QString href = call.needText("href").trimmed();
  if (txt.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入关键词"));
  if (href.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入链接地址"));
  if (gid < 0)
    reject(BadRequestCode, QStringLiteral("参数格式错误: gid"));
  Json link;
  call.transaction([&] {
    qint64 group = gid;
    if (group == 0)
      group = newLinkGroupNumber(call);
    qint64 linkId = id;
    if (id > 0) {
      if (call.query(QStringLiteral("UPDATE code_link SET txt = ?, href = ? WHERE id = ? AND gid = ?"),
                     {txt, href, id, group})
              .numRowsAffected() < 1)
        reject(NotFoundCode, QStringLiteral("链接不存在或已删除"));
    } else {
      linkId = call.query(QStringLiteral("INSERT INTO code_link (gid, txt, href) VALUES (?, ?, ?)"), {group, txt, href})
                   .lastInsertId()
                   .toLongLong();
    }
    link = Json{{"id", linkId}, {"gid", group}, {"txt", txt.toStdString()}, {"href", href.toStdString()}};
  });
  return ok({{"link", link}});
}

Json codeLinkRelation(Call &call)
{
  return relatedWebsites(call, QStringLiteral("code_link_relation"), QStringLiteral("link_gid"),
                         call.needInt("link_gid"));
}

// Three operations told apart by their keys: some links of the group (`link_ids`), the group off
// one website (`web_id`), or, with neither, the whole group with its place on every website.
Json codeLinkDelete(Call &call)
{
  const qint64 gid = call.needInt("link_gid");
  const QList<qint64> linkIds = call.intList("link_ids");
  const qint64 webId = call.optInt("web_id").value_or(0);
  if (gid <= 0)
    reject(BadRequestCode, QStringLiteral("参数格式错误: link_gid"));
  if (!linkIds.isEmpty() && webId > 0)
    reject(BadRequestCode, QStringLiteral("参数冲突: link_ids 与 web_id"));
  QString message;
  call.transaction([&] {
    if (!linkIds.isEmpty()) {
      Filter filter;
      filter.add(QStringLiteral("gid = ?"), {gid});
      filter.idIn(QStringLiteral("id"), linkIds);
      call.query(QStringLiteral("DELETE FROM code_link") + filter.where(), filter.values());
      message = QStringLiteral("链接已删除");
    } else if (webId > 0) {
      needWebsite(call, webId);
      if (call.query(QStringLiteral("DELETE FROM code_link_relation WHERE link_gid = ? AND web_id = ?"), {gid, webId})
              .numRowsAffected() < 1)
        reject(NotFoundCode, QStringLiteral("该网站未插入当前链接组"));
      startPlainTasks(call, kListedWebsites, {jsonIds({webId})}, QStringLiteral("link"),
                      QStringLiteral("正在移除内外链"));
      message = QStringLiteral("已从网站移除链接组");
    } else {
      startPlainTasks(call, kLinkCarriers, {gid}, QStringLiteral("link"), QStringLiteral("正在移除内外链"));
      call.query(QStringLiteral("DELETE FROM code_link_relation WHERE link_gid = ?"), {gid});
      call.query(QStringLiteral("DELETE FROM code_link WHERE gid = ?"), {gid});
      message = QStringLiteral("链接组已删除");
    }
  });
  return ok({{"msg", message.toStdString()}});
}

Json codeLinkInsert(Call &call)
{
  return insertIntoSelectedWebsites(call, {"link_gid", QStringLiteral("SELECT 1 FROM code_link WHERE gid = ?"),
                                           QStringLiteral("链接组不存在或已删除"), QStringLiteral("code_link_relation"),
                                           QStringLiteral("link"), QStringLiteral("内外链")});
}

} // namespace

void registerCodeMethods(Registry &r)
{
  r.addSchema(codeSchema);
  // Taking an item or group off a website it carries, and deleting websites, look up by website.
  r.addMigration(13, QStringLiteral("code_website_indexes"), [](Call &call) {
    call.query(QStringLiteral("CREATE INDEX IF NOT EXISTS code_web_relation_web ON code_web_relation (web_id)"));
    call.query(QStringLiteral("CREATE INDEX IF NOT EXISTS code_link_relation_web ON code_link_relation (web_id)"));
  });

  r.add(QStringLiteral("code.web.search"), codeWebSearch, Access::Reads);
  r.add(QStringLiteral("code.web.get"), codeWebGet, Access::Reads);
  // Saving or deleting an item starts a task on every website that carries it: all of them may.
  r.add(QStringLiteral("code.web.save"), codeWebSave, Cost::Slow);
  r.add(QStringLiteral("code.web.delete"), codeWebDelete, Cost::Slow);
  r.add(QStringLiteral("code.web.relation"), codeWebRelation, Access::Reads);
  r.add(QStringLiteral("code.web.remove"), codeWebRemove);
  r.add(QStringLiteral("code.web.insert"), codeWebInsert, Cost::Slow);
  r.add(QStringLiteral("image.url.get"), imageUrlGet, Cost::Slow);
  r.addPages(kAdPicturePrefix, servedAdPicture);
  r.add(QStringLiteral("code.link.search"), codeLinkSearch, Access::Reads);
  r.add(QStringLiteral("code.link.save"), codeLinkSave);
  r.add(QStringLiteral("code.link.relation"), codeLinkRelation, Access::Reads);
  r.add(QStringLiteral("code.link.delete"), codeLinkDelete, Cost::Slow);
  r.add(QStringLiteral("code.link.insert"), codeLinkInsert, Cost::Slow);
}

} // namespace standin

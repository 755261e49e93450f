// The snippet and image libraries: snippet groups and their snippets, image albums and their
// images, uploads into an album and the images served back over HTTP. The tables are those of the
// article tools (methods_article_tools.cpp), which insert from them.

#include "standin_backend/clock.h"
#include "standin_backend/image_header.h"
#include "standin_backend/standin.h"
#include "standin_backend/website_selection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace standin {

namespace {

// kPageSize is passed as both numeric arguments of call.paging in codeSearch and imageSearch.
constexpr qint64 kPageSize = 20;
constexpr int kMaxLibraryNameLength = 50;
// The limit counts UTF-8 bytes, not characters. needSnippet compares toUtf8().size(), so a snippet
// of 30000 three-byte characters (90000 bytes) is refused even though it has fewer than 65536
// characters.
constexpr int kMaxSnippetBytes = 64 * 1024;
constexpr int kMaxSnippetsPerAdd = 100;
constexpr int kMaxPictureKeywords = 50;
constexpr int kMaxPictureKeywordLength = 50;
// kMaxUploadBytes is checked twice in imageUpload: once on the reported file size before reading,
// and again on the bytes actually read. servedImage also passes it to servedPicture.
constexpr qint64 kMaxUploadBytes = 10 * 1024 * 1024;

// Where uploaded pictures are served from; their names are the stand-in's own.
const QString kImagePrefix = QStringLiteral("/upload/images/");
// The pattern accepts only names shaped like those imageUpload writes: 32 lowercase hex digits (16
// random bytes) and one of five extensions. Because it is anchored and allows no separator,
// storedFile can never turn a path with "/" or "../" after the prefix into a file name. "jpeg" is
// not among the extensions, which matches sentExtension folding it to "jpg".
const QRegularExpression kStoredName(QStringLiteral("^[0-9a-f]{32}\\.(png|jpg|gif|bmp|webp)$"));

// imageFolder gives the images folder under the backend's data folder. imageUpload creates it on
// demand, and storedFile joins file names onto it.
QString imageFolder(const Backend &backend)
{
  return QDir(backend.dataFolder()).filePath(QStringLiteral("images"));
}

// needName trims the request text and rejects it when it is empty or longer than
// kMaxLibraryNameLength QString units. `what` names the field in both messages, so group names and
// album names share this check.
QString needName(const Call &call, const char *key, const QString &what)
{
  const QString name = call.text(key).trimmed();
  if (name.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入") + what);
  if (name.size() > kMaxLibraryNameLength)
    reject(BadRequestCode, what + QStringLiteral("不能超过%1个字").arg(kMaxLibraryNameLength));
  return name;
}

// requireRow rejects with NotFoundCode when `table` has no row with this id. The table name is
// concatenated into the SQL text, so callers pass only fixed literals here.
void requireRow(const Call &call, const QString &table, qint64 id, const QString &missing)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE id = ?"), {id});
  if (!q.next())
    reject(NotFoundCode, missing);
}

// Content of only whitespace is refused, but valid content is returned untrimmed, so leading
// indentation is stored exactly as sent.
QString needSnippet(const QString &content)
{
  if (content.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入代码"));
  if (content.toUtf8().size() > kMaxSnippetBytes)
    reject(BadRequestCode, QStringLiteral("代码不能超过64KB"));
  return content;
}

// ---- snippet groups and snippets -----------------------------------------------------------

Json groupRecord(const Call &call, qint64 id)
{
  // groupRecord reads the group back so the reply shows what the database holds. It returns null
  // when no row has this id.
  QSqlQuery q = call.query(QStringLiteral("SELECT id, name FROM code_groups WHERE id = ?"), {id});
  return q.next() ? rowToJson(q) : Json(nullptr);
}

// An id above zero renames that group once it is found to exist. An absent id or 0 creates a new
// group, and a negative id is refused. The name is validated first, so a bad name is rejected
// before any existence check.
Json codeGroupSave(Call &call)
{
  const qint64 id = call.optInt("id").value_or(0);
  const QString name = needName(call, "name", QStringLiteral("分组名称"));
  if (id > 0) {
    requireRow(call, QStringLiteral("code_groups"), id, QStringLiteral("代码分组不存在或已删除"));
    call.query(QStringLiteral("UPDATE code_groups SET name = ? WHERE id = ?"), {name, id});
    return ok({{"group", groupRecord(call, id)}});
  }
  if (id < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: id"));
  // The new row's lastInsertId is read back through groupRecord, so the reply carries the stored
  // group.
  QSqlQuery q =
      call.query(QStringLiteral("INSERT INTO code_groups (name, created_at) VALUES (?, ?)"), {name, nowSecs()});
  return ok({{"group", groupRecord(call, q.lastInsertId().toLongLong())}});
}

// The existence check and both deletes share one call.transaction. Snippets go before their group,
// so no snippet is left pointing at a deleted gid.
Json codeGroupDelete(Call &call)
{
  const qint64 id = call.needInt("id");
  call.transaction([&] {
    requireRow(call, QStringLiteral("code_groups"), id, QStringLiteral("代码分组不存在或已删除"));
    call.query(QStringLiteral("DELETE FROM code_snippets WHERE gid = ?"), {id});
    call.query(QStringLiteral("DELETE FROM code_groups WHERE id = ?"), {id});
  });
  return ok();
}

// codeSearch and codeAdd both use this column list, so their snippet rows have the same fields.
const QString kSnippetColumns = QStringLiteral("SELECT id, gid, content, sort FROM code_snippets");

// A gid of 0 or an absent gid searches every group. The COUNT and the page query use the same
// filter values, so `total` counts all matches, not only the page, and newest ids come first.
Json codeSearch(Call &call)
{
  const qint64 gid = call.optInt("gid").value_or(0);
  const Paging paging = call.paging(kPageSize, kPageSize, "page", "limit");
  Filter filter;
  if (gid > 0)
    filter.add(QStringLiteral("gid = ?"), {gid});
  // The text as typed is one phrase to look for, never split.
  const QString keyword = call.text("keyword").trimmed().left(200);
  if (!keyword.isEmpty())
    filter.likeAll({QStringLiteral("content"), QStringLiteral("title")}, {keyword});
  QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM code_snippets") + filter.where(), filter.values());
  const qint64 total = count.next() ? count.value(0).toLongLong() : 0;
  // The filter values are copied and LIMIT and OFFSET are appended, matching the order of the two
  // placeholders at the end of the query.
  QVariantList values = filter.values();
  values << paging.limit << paging.offset;
  QSqlQuery q =
      call.query(kSnippetColumns + filter.where() + QStringLiteral(" ORDER BY id DESC LIMIT ? OFFSET ?"), values);
  return ok({{"code_list", rowsToJson(q)}, {"total", total}});
}

// content and sort are replaced together, so an update that omits sort resets it to 0. Input
// validation runs before the existence check, so malformed input gets BadRequestCode even for a
// missing id.
Json codeUpdate(Call &call)
{
  const qint64 id = call.needInt("id");
  const QString content = needSnippet(call.needText("content"));
  const qint64 sort = call.optInt("sort").value_or(0);
  // The range is inclusive: 0 and 9999 pass, while -1 and 10000 are refused.
  if (sort < 0 || sort > 9999)
    reject(BadRequestCode, QStringLiteral("排序必须在0到9999之间"));
  requireRow(call, QStringLiteral("code_snippets"), id, QStringLiteral("代码不存在或已删除"));
  call.query(QStringLiteral("UPDATE code_snippets SET content = ?, sort = ? WHERE id = ?"), {content, sort, id});
  return ok();
}

Json codeDelete(Call &call)
{
  const qint64 id = call.needInt("id");
  requireRow(call, QStringLiteral("code_snippets"), id, QStringLiteral("代码不存在或已删除"));
  call.query(QStringLiteral("DELETE FROM code_snippets WHERE id = ?"), {id});
  return ok();
}

// Every entry is validated before anything is written, so one bad snippet among 100 refuses the
// whole batch with nothing inserted. The group check and the inserts share one call.transaction.
// Each inserted row is read back with kSnippetColumns and returned in the order sent.
Json codeAdd(Call &call)
{
  const qint64 gid = call.needInt("gid");
  const QStringList contents = call.list("content_list");
  if (contents.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入代码"));
  if (contents.size() > kMaxSnippetsPerAdd)
    reject(BadRequestCode, QStringLiteral("一次最多导入%1条代码").arg(kMaxSnippetsPerAdd));
  for (const QString &content : contents)
    needSnippet(content);
  Json added = Json::array();
  call.transaction([&] {
    requireRow(call, QStringLiteral("code_groups"), gid, QStringLiteral("代码分组不存在或已删除"));
    // One timestamp is taken per batch, so all snippets from one add share created_at.
    const qint64 now = nowSecs();
    for (const QString &content : contents) {
      QSqlQuery q = call.query(QStringLiteral("INSERT INTO code_snippets (gid, content, created_at) VALUES (?, ?, ?)"),
                               {gid, content, now});
      QSqlQuery row = call.query(kSnippetColumns + QStringLiteral(" WHERE id = ?"), {q.lastInsertId()});
      if (row.next())
        added.push_back(rowToJson(row));
    }
  });
  return ok({{"code_list", std::move(added)}});
}

// ---- albums and images ---------------------------------------------------------------------

const QString kAlbumColumns = QStringLiteral("SELECT id, name, thumbnail FROM image_albums");

Json albumRecord(const Call &call, qint64 id)
{
  QSqlQuery q = call.query(kAlbumColumns + QStringLiteral(" WHERE id = ?"), {id});
  return q.next() ? rowToJson(q) : Json(nullptr);
}

// This works like codeGroupSave but is keyed by album_id, and the negative id is refused before
// branching. Either way the album is returned through albumRecord as stored.
Json imageAlbumSave(Call &call)
{
  const QString name = needName(call, "name", QStringLiteral("相册名称"));
  const qint64 id = call.optInt("album_id").value_or(0);
  if (id < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: album_id"));
  if (id > 0) {
    requireRow(call, QStringLiteral("image_albums"), id, QStringLiteral("相册不存在或已删除"));
    call.query(QStringLiteral("UPDATE image_albums SET name = ? WHERE id = ?"), {name, id});
    return ok({{"album", albumRecord(call, id)}});
  }
  QSqlQuery q =
      call.query(QStringLiteral("INSERT INTO image_albums (name, created_at) VALUES (?, ?)"), {name, nowSecs()});
  return ok({{"album", albumRecord(call, q.lastInsertId().toLongLong())}});
}

// The stored file behind a served path; empty for paths that are not uploads (the samples).
QString storedFile(const Backend &backend, const QString &path)
{
  if (!path.startsWith(kImagePrefix))
    return {};
  // Everything after the prefix must match kStoredName whole. For example,
  // "/upload/images/sub/x.png" yields an empty string, which callers treat as "not an upload".
  const QString name = path.mid(kImagePrefix.size());
  return kStoredName.match(name).hasMatch() ? QDir(imageFolder(backend)).filePath(name) : QString();
}

// Paths that are not upload names are skipped. The result of QFile::remove is ignored, so a file
// that is already gone does not fail the call.
void removeStoredFiles(const Backend &backend, const QStringList &paths)
{
  for (const QString &path : paths)
    if (const QString file = storedFile(backend, path); !file.isEmpty())
      QFile::remove(file);
}

// Paths are gathered and rows deleted inside the transaction. The files are removed only after it,
// so a file disappears only once the rows naming it are gone.
Json imageAlbumDelete(Call &call)
{
  const qint64 id = call.needInt("album_id");
  QStringList paths;
  call.transaction([&] {
    requireRow(call, QStringLiteral("image_albums"), id, QStringLiteral("相册不存在或已删除"));
    QSqlQuery q = call.query(QStringLiteral("SELECT path FROM album_images WHERE album_id = ?"), {id});
    while (q.next())
      paths << q.value(0).toString();
    call.query(QStringLiteral("DELETE FROM album_images WHERE album_id = ?"), {id});
    call.query(QStringLiteral("DELETE FROM image_albums WHERE id = ?"), {id});
  });
  removeStoredFiles(call.backend, paths);
  return ok();
}

// The keywords column holds JSON array text; a missing value defaults to "[]". Text that does not
// parse to an array becomes an empty list. Each keyword is returned twice: as a plain string under
// keywords and as an object under keyword_list. For example, stored ["red","sky"] gives
// keyword_list [{"name":"red"},{"name":"sky"}].
Json imageFromRow(const QSqlQuery &q)
{
  Json image = rowToJson(q);
  const auto parsed = parseJsonBounded(image.value("keywords", std::string("[]")), 2);
  Json keywords = parsed && parsed->is_array() ? *parsed : Json::array();
  Json keywordMaps = Json::array();
  for (const Json &keyword : keywords)
    keywordMaps.push_back({{"name", keyword}});
  image["keywords"] = std::move(keywords);
  image["keyword_list"] = std::move(keywordMaps);
  return image;
}

const QString kImageColumns = QStringLiteral("SELECT id, album_id, name, path, keywords FROM album_images");

Json imageRecord(const Call &call, qint64 id)
{
  QSqlQuery q = call.query(kImageColumns + QStringLiteral(" WHERE id = ?"), {id});
  return q.next() ? imageFromRow(q) : Json(nullptr);
}

// album_id may be a list, and an empty list means all albums. The words from requestWords are
// matched by likeAll against both the name and the stored keywords JSON text. Total and page share
// one filter.
Json imageSearch(Call &call)
{
  const Paging paging = call.paging(kPageSize, kPageSize, "page", "limit");
  Filter filter;
  if (const QList<qint64> albums = call.intList("album_id"); !albums.isEmpty())
    filter.idIn(QStringLiteral("album_id"), albums);
  filter.likeAll({QStringLiteral("name"), QStringLiteral("keywords")}, requestWords(call));
  QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM album_images") + filter.where(), filter.values());
  const qint64 total = count.next() ? count.value(0).toLongLong() : 0;
  QVariantList values = filter.values();
  values << paging.limit << paging.offset;
  QSqlQuery q =
      call.query(kImageColumns + filter.where() + QStringLiteral(" ORDER BY id DESC LIMIT ? OFFSET ?"), values);
  Json images = Json::array();
  while (q.next())
    images.push_back(imageFromRow(q));
  return ok({{"image_list", std::move(images)}, {"total", total}});
}

// The sent list replaces the image's whole keyword list. Duplicates are judged after trimming, so
// " red" and "red" count once. The length check covers only kept keywords, and the count limit
// applies after deduplication: 60 sent keywords with 15 duplicates pass as 45.
Json imageKeywordSet(Call &call)
{
  const qint64 id = call.needInt("image_id");
  // Keywords are kept trimmed, once each; blank ones mean nothing.
  QStringList keywords;
  for (const QString &keyword : call.list("keywords")) {
    const QString trimmed = keyword.trimmed();
    if (trimmed.isEmpty() || keywords.contains(trimmed))
      continue;
    if (trimmed.size() > kMaxPictureKeywordLength)
      reject(BadRequestCode, QStringLiteral("关键词不能超过%1个字").arg(kMaxPictureKeywordLength));
    keywords << trimmed;
  }
  if (keywords.size() > kMaxPictureKeywords)
    reject(BadRequestCode, QStringLiteral("每张图片最多标记%1个关键词").arg(kMaxPictureKeywords));
  requireRow(call, QStringLiteral("album_images"), id, QStringLiteral("图片不存在或已删除"));
  Json list = Json::array();
  for (const QString &keyword : keywords)
    list.push_back(keyword.toStdString());
  // The keywords are stored as JSON array text, the form imageFromRow parses back.
  call.query(QStringLiteral("UPDATE album_images SET keywords = ? WHERE id = ?"),
             {QString::fromStdString(list.dump()), id});
  return ok({{"image", imageRecord(call, id)}});
}

// The row is read, deleted and the thumbnail adjusted in one transaction. Only an album whose
// thumbnail equals the deleted path is changed: it takes the newest remaining image's path, or ''
// when none remain. The file is removed afterwards.
Json imageDelete(Call &call)
{
  const qint64 id = call.needInt("image_id");
  QString path;
  call.transaction([&] {
    QSqlQuery q = call.query(QStringLiteral("SELECT path, album_id FROM album_images WHERE id = ?"), {id});
    if (!q.next())
      reject(NotFoundCode, QStringLiteral("图片不存在或已删除"));
    path = q.value(0).toString();
    call.query(QStringLiteral("DELETE FROM album_images WHERE id = ?"), {id});
    // An album shown by this picture falls back to its newest remaining one.
    call.query(
        QStringLiteral("UPDATE image_albums SET thumbnail = COALESCE((SELECT path FROM album_images WHERE album_id = ?"
                       " ORDER BY id DESC LIMIT 1), '') WHERE id = ? AND thumbnail = ?"),
        {q.value(1), q.value(1), path});
  });
  removeStoredFiles(call.backend, {path});
  return ok();
}

// The name an upload is listed under: the sent file name's last piece, whatever separators it
// uses, without its extension. Never used as a path.
QString uploadDisplayName(const QString &sent)
{
  // Both "/" and "\" count as separators, and a leading dot is kept. For example,
  // "C:\pics\cat.photo.png" gives "cat.photo", and ".png" stays ".png" because the dot must sit
  // after position 0. Control characters are then stripped and the result is cut to 50.
  QString name = sent.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 0)
    name.truncate(dot);
  name.remove(QRegularExpression(QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}]")));
  return name.left(kMaxLibraryNameLength);
}

// The extension a sent file name ends with, lower case; "jpeg" counts as "jpg".
QString sentExtension(const QString &sent)
{
  // A name without a dot gives an empty extension, and "a/B.JPEG" gives "jpg".
  const QString name = sent.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  return ext == QLatin1String("jpeg") ? QStringLiteral("jpg") : ext;
}

// Checks run cheapest first: the reported size, then the read bytes, the header, the pixel bound
// and finally the album. A file is written only after all of them pass. If the database insert or
// the thumbnail update throws, the written file is removed before rethrowing, so no orphan file
// stays behind.
Json imageUpload(Call &call)
{
  const qint64 albumId = call.needInt("album_id");
  if (!call.hasFile("file"))
    reject(BadRequestCode, QStringLiteral("缺少参数: file"));
  const Json &sent = call.req.at("file");
  const Json &part = sent.is_array() ? sent.front() : sent; // the first of repeated parts
  const QString sentName = QString::fromStdString(part.value("file_name", std::string()));
  if (call.fileSize("file") > kMaxUploadBytes)
    reject(TooLargeCode, QStringLiteral("图片不能超过10MB"));
  const QByteArray data = call.fileBytes("file");
  if (data.isEmpty())
    reject(BadRequestCode, QStringLiteral("图片文件为空"));
  if (data.size() > kMaxUploadBytes)
    reject(TooLargeCode, QStringLiteral("图片不能超过10MB"));
  const std::optional<ImageHeader> header = readImageHeader(data);
  // The header's format must equal the name's extension. A PNG named photo.jpg is refused, as is
  // any file whose header readImageHeader cannot read.
  if (!header || header->format != sentExtension(sentName))
    reject(BadRequestCode, QStringLiteral("只能上传PNG、JPG、GIF、BMP或WEBP格式的图片"));
  if (!header->withinPixelBound())
    reject(BadRequestCode, pictureTooLargeMessage());
  requireRow(call, QStringLiteral("image_albums"), albumId, QStringLiteral("相册不存在或已删除"));

  QDir folder(imageFolder(call.backend));
  if (!folder.mkpath(QStringLiteral(".")))
    reject(InternalErrorCode, QStringLiteral("无法保存图片"));
  QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // 16 bytes from the system generator hex-encode to exactly 32 digits, the shape kStoredName
  // accepts. The header's format becomes the extension.
  quint64 random[2];
  QRandomGenerator::system()->fillRange(random);
  const QString stored =
      QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex()) +
      QLatin1Char('.') + header->format;
  // QSaveFile writes elsewhere and replaces the target only on commit, so a failed or short write
  // leaves no partial file under the final name.
  QSaveFile file(folder.filePath(stored));
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
    reject(InternalErrorCode, QStringLiteral("无法保存图片"));
  const QString path = kImagePrefix + stored;
  qint64 id = 0;
  try {
    QSqlQuery q =
        call.query(QStringLiteral("INSERT INTO album_images (album_id, name, path, created_at) VALUES (?, ?, ?, ?)"),
                   {albumId, uploadDisplayName(sentName), path, nowSecs()});
    id = q.lastInsertId().toLongLong();
    // The newest picture stands for its album, as the album page shows after an import.
    call.query(QStringLiteral("UPDATE image_albums SET thumbnail = ? WHERE id = ?"), {path, albumId});
  } catch (...) {
    QFile::remove(folder.filePath(stored));
    throw;
  }
  return ok({{"image", imageRecord(call, id)}});
}

// Serves an uploaded picture: only names the stand-in made, only from its image folder.
std::optional<QPair<QByteArray, QByteArray>> servedImage(Backend &backend, const QString &path)
{
  // An empty result means the path is not an upload name, and such paths get no picture.
  const QString file = storedFile(backend, path);
  if (file.isEmpty())
    return std::nullopt;
  return servedPicture(file, kMaxUploadBytes);
}

} // namespace

void registerMediaLibraryMethods(Registry &r)
{
  // A database brought up from an earlier version runs every migration again: add only what is missing.
  const auto addColumn = [](const char *table, const char *column, const char *type) {
    return [=](Call &call) {
      QSqlQuery q =
          call.query(QStringLiteral("SELECT 1 FROM pragma_table_info('%1') WHERE name = ?").arg(QLatin1String(table)),
                     {QString::fromLatin1(column)});
      if (!q.next())
        call.query(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                       .arg(QLatin1String(table), QLatin1String(column), QLatin1String(type)));
    };
  };
  r.addMigration(16, QStringLiteral("media_library_image_keywords"),
                 addColumn("album_images", "keywords", "TEXT NOT NULL DEFAULT '[]'"));
  r.addMigration(17, QStringLiteral("media_library_snippet_sort"),
                 addColumn("code_snippets", "sort", "INTEGER NOT NULL DEFAULT 0"));
  r.addMigration(18, QStringLiteral("media_library_indexes"), [](Call &call) {
    call.query(QStringLiteral("CREATE INDEX IF NOT EXISTS album_images_album ON album_images (album_id, id)"));
    call.query(QStringLiteral("CREATE INDEX IF NOT EXISTS code_snippets_group ON code_snippets (gid, id)"));
  });
  // Paths under kImagePrefix are answered by servedImage, the same prefix imageUpload writes into
  // album_images.path.
  r.addPages(kImagePrefix, servedImage);

  r.add(QStringLiteral("code.group.save"), codeGroupSave);
  r.add(QStringLiteral("code.group.delete"), codeGroupDelete);
  // Only the two searches are registered with Access::Reads; the other methods use the default
  // access.
  r.add(QStringLiteral("code.search"), codeSearch, Access::Reads);
  r.add(QStringLiteral("code.update"), codeUpdate);
  r.add(QStringLiteral("code.delete"), codeDelete);
  r.add(QStringLiteral("code.add"), codeAdd);
  r.add(QStringLiteral("image.album.save"), imageAlbumSave);
  r.add(QStringLiteral("image.album.delete"), imageAlbumDelete);
  r.add(QStringLiteral("image.search"), imageSearch, Access::Reads);
  r.add(QStringLiteral("image.keyword.set"), imageKeywordSet);
  r.add(QStringLiteral("image.delete"), imageDelete);
  r.add(QStringLiteral("image.upload"), imageUpload);
}

} // namespace standin

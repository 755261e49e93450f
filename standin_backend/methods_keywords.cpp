// Keyword libraries and their keywords, and the scheduled writing that turns a library's keywords
// into articles and publishes them. As with the websites' tasks, time is judged when the libraries
// are read: a library that writes on schedule writes one keyword each kWriteEveryMs of the
// stand-in's clock since it last wrote, up to its day's total, and nothing runs in the background.

#include "standin_backend/clock.h"
#include "standin_backend/list_copy.h"
#include "standin_backend/publish_tasks.h"
#include "standin_backend/website_selection.h"

#include <QDateTime>
#include <QSet>

namespace standin {

namespace {

// The UNIQUE (gid, name) constraint is what lets keywordAdd skip a name already in the same
// library while the same name may still appear in another library.
const char *const keywordSchema[] = {
    // `extra` keeps the keys a client put into a library record that the stand-in does not know,
    // so they travel with the record as the backend's do.
    "CREATE TABLE IF NOT EXISTS keyword_groups ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, auto_write INTEGER NOT NULL DEFAULT 0,"
    " script TEXT NOT NULL DEFAULT '', api_id INTEGER NOT NULL DEFAULT 0, cate_keys TEXT NOT NULL DEFAULT '[]',"
    " publish TEXT NOT NULL DEFAULT '', day_total INTEGER NOT NULL DEFAULT 0, day_written INTEGER NOT NULL DEFAULT 0,"
    " written_day TEXT NOT NULL DEFAULT '', last_write_ms INTEGER NOT NULL DEFAULT 0, msg TEXT NOT NULL DEFAULT '',"
    " keyword_count INTEGER NOT NULL DEFAULT 0, extra TEXT NOT NULL DEFAULT '{}')",
    // Library 1 is every operator's first library; it can be neither renamed nor deleted.
    "INSERT INTO keyword_groups (id, name) SELECT 1, '默认词库' WHERE NOT EXISTS (SELECT 1 FROM keyword_groups)",
    "CREATE TABLE IF NOT EXISTS keywords ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, gid INTEGER NOT NULL, name TEXT NOT NULL,"
    " articles INTEGER NOT NULL DEFAULT 0, written INTEGER NOT NULL DEFAULT 0, UNIQUE (gid, name))",
    "CREATE INDEX IF NOT EXISTS keywords_by_group ON keywords (gid, id)",
    "CREATE INDEX IF NOT EXISTS articles_by_keyword ON articles (keyword_id)",
};

// Library 1 is seeded by the schema; groupSave refuses to rename it and groupDelete refuses to
// delete it.
constexpr qint64 kDefaultLibrary = 1;
// E.g. 9500 ms since the last write gives 9500 / 3000 = 3 writes due.
constexpr qint64 kWriteEveryMs = 3000;
constexpr int kWritesPerRead = 20; // writes caught up by one read; the rest follow later
constexpr int kMaxLibraryKeywordLength = 200;
constexpr int kMaxKeywordsPerAdd = 1000;
// Selections are fetched with one row more than this, so that getting 100001 rows shows the limit
// was passed.
constexpr int kMaxSelected = 100000;
// keywordWrite writes every selected keyword at once, so its own cap is far below the selection
// cap.
constexpr int kMaxWritePerRequest = 1000;
constexpr size_t kMaxKeywordExtraBytes = 16 * 1024;
constexpr size_t kMaxSettingBytes = 64 * 1024;

// Keys of a library record that the stand-in keeps in columns, or that only travel with a request.
const QSet<QString> &knownKeys()
{
  // Besides the columns, this holds request-only keys such as clear_cache, method and
  // access_token, so extraText does not store them in extra.
  static const QSet<QString> keys = {
      QStringLiteral("id"),      QStringLiteral("name"),        QStringLiteral("auto_write"),
      QStringLiteral("script"),  QStringLiteral("api_id"),      QStringLiteral("cate_keys"),
      QStringLiteral("publish"), QStringLiteral("day_total"),   QStringLiteral("day_written"),
      QStringLiteral("msg"),     QStringLiteral("clear_cache"), QStringLiteral("written"),
      QStringLiteral("method"),  QStringLiteral("access_token")};
  return keys;
}

QString today()
{
  // The date is taken in local time as yyyy-MM-dd; it is compared with written_day to know when a
  // new day has started.
  return QDateTime::fromMSecsSinceEpoch(nowMs()).date().toString(Qt::ISODate);
}

Json parsedOr(const QString &text, Json fallback)
{
  // The non-throwing parse: invalid JSON yields the fallback instead of an exception.
  Json parsed = Json::parse(text.toStdString(), nullptr, false);
  return parsed.is_discarded() ? fallback : parsed;
}

Json groupRecord(const QSqlQuery &q)
{
  // Extra keys go in first and the column values are written over them, so a stored extra key can
  // never hide a column's value.
  Json record = parsedOr(q.value(QStringLiteral("extra")).toString(), Json::object());
  if (!record.is_object())
    record = Json::object();
  record["id"] = q.value(QStringLiteral("id")).toLongLong();
  record["name"] = q.value(QStringLiteral("name")).toString().toStdString();
  record["auto_write"] = q.value(QStringLiteral("auto_write")).toInt() != 0;
  record["script"] = q.value(QStringLiteral("script")).toString().toStdString();
  record["api_id"] = q.value(QStringLiteral("api_id")).toLongLong();
  record["cate_keys"] = parsedOr(q.value(QStringLiteral("cate_keys")).toString(), Json::array());
  record["publish"] = q.value(QStringLiteral("publish")).toString().toStdString();
  record["day_total"] = q.value(QStringLiteral("day_total")).toLongLong();
  record["day_written"] = q.value(QStringLiteral("day_written")).toLongLong();
  record["msg"] = q.value(QStringLiteral("msg")).toString().toStdString();
  return record;
}

const QString groupColumns =
    QStringLiteral("id, name, auto_write, script, api_id, cate_keys, publish, day_total, day_written, msg, extra");

Json groupById(const Call &call, qint64 id)
{
  QSqlQuery q =
      call.query(QStringLiteral("SELECT ") + groupColumns + QStringLiteral(" FROM keyword_groups WHERE id = ?"), {id});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("关键词库不存在或已删除"));
  return groupRecord(q);
}

void requireKeywordGroup(const Call &call, qint64 id)
{
  if (!call.query(QStringLiteral("SELECT 1 FROM keyword_groups WHERE id = ?"), {id}).next())
    reject(NotFoundCode, QStringLiteral("关键词库不存在或已删除"));
}

// An id read from the request: below 0 is refused (it names nothing and must never mean "new").
qint64 requestId(const Call &call, const char *key)
{
  // A missing key reads as 0, which callers take as new or as all libraries.
  const qint64 id = call.optInt(key).value_or(0);
  if (id < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: %1").arg(QString::fromLatin1(key)));
  return id;
}

// A JSON text of a setting map: empty, or a map that parses.
QString settingText(const Call &call, const char *key, const QString &what)
{
  const QString text = call.text(key);
  // Blank text means the setting is not configured and is stored as an empty string.
  if (text.trimmed().isEmpty())
    return {};
  // The limit is on UTF-8 bytes, not characters: 64 KiB of Chinese text is about 21,000
  // characters.
  if (size_t(text.toUtf8().size()) > kMaxSettingBytes)
    reject(TooLargeCode, what + QStringLiteral("过大"));
  const Json parsed = Json::parse(text.toStdString(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object())
    reject(BadRequestCode, what + QStringLiteral("格式错误"));
  // The original text is returned, not a re-serialised one, so it is stored as the client wrote
  // it.
  return text;
}

// The extra keys of a library record as sent: every key the stand-in does not keep in a column.
QString extraText(const Call &call)
{
  Json extra = Json::object();
  for (auto it = call.req.begin(); it != call.req.end(); ++it) {
    if (knownKeys().contains(QString::fromStdString(it.key())))
      continue;
    // Request values carrying file bytes are refused outright, before the total size check.
    if (holdsFileBytes(it.value()))
      reject(TooLargeCode, QStringLiteral("词库数据过大"));
    // Keys are copied as full JSON values, so nested objects sent by the client keep their shape.
    extra[it.key()] = it.value();
  }
  const std::string text = extra.dump();
  if (text.size() > kMaxKeywordExtraBytes)
    reject(TooLargeCode, QStringLiteral("词库数据过大"));
  return QString::fromStdString(text);
}

// The `max` of the daily schedule of a publish setting text (0 when there is none).
qint64 dailyMax(const QString &publish)
{
  // Reads publish {"cron": {"max": N}}: e.g. {"cron":{"max":30}} gives 30, and a missing or
  // non-object cron, or an unreadable max, gives 0.
  const Json setting = parsedOr(publish, Json::object());
  if (!setting.is_object() || !setting.contains("cron") || !setting["cron"].is_object())
    return 0;
  return integerOf(setting["cron"].value("max", Json(0))).value_or(0);
}

QString articleContent(const QString &keyword)
{
  // %1 occurs several times and each is replaced; the keyword is HTML-escaped first, so "a<b"
  // appears as "a&lt;b".
  return QStringLiteral("<h2>%1</h2><p>关于“%1”，这里是写作助手根据关键词写成的文章正文。</p>"
                        "<p>文章围绕%1展开，介绍其要点、常见问题与实际应用。</p>")
      .arg(keyword.toHtmlEscaped());
}

QList<qint64> categoryIds(const Call &call, const Json &cateKeys)
{
  QStringList keys;
  if (cateKeys.is_array()) {
    // Non-string entries are skipped; with no string keys left, no query runs and the list stays
    // empty.
    for (const Json &key : cateKeys) {
      if (key.is_string())
        keys << QString::fromStdString(key.get<std::string>());
    }
  }
  QList<qint64> ids;
  if (keys.isEmpty())
    return ids;
  Filter filter;
  // Keys that match no article_cates.uni_key simply drop out; the ids come back in id order, not
  // in key order.
  filter.textIn(QStringLiteral("uni_key"), keys);
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id FROM article_cates") + filter.where() + QStringLiteral(" ORDER BY id"),
                 filter.values());
  while (q.next())
    ids << q.value(0).toLongLong();
  return ids;
}

// One article written for a keyword, as a writing job leaves it: a draft with the keyword as title.
qint64 writeArticle(const Call &call, qint64 keywordId, const QString &keyword, const QList<qint64> &cateIds)
{
  Json cates = Json::array();
  for (qint64 id : cateIds)
    cates.push_back(id);
  Json words = Json::array({keyword.toStdString()});
  // Article times are in seconds, while the library schedule counts in milliseconds.
  const qint64 now = nowMs() / 1000;
  QSqlQuery insert = call.query(
      QStringLiteral("INSERT INTO articles (title, content, description, keywords, cate_ids, status, keyword_id,"
                     " created_at, updated_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?)"),
      {keyword, articleContent(keyword), QStringLiteral("关于%1的介绍。").arg(keyword),
       QString::fromStdString(words.dump()), QString::fromStdString(cates.dump()), keywordId, now, now});
  const qint64 articleId = insert.lastInsertId().toLongLong();
  // Setting written = 1 takes the keyword out of the scheduler's queue, which picks only keywords
  // whose written is 0.
  call.query(QStringLiteral("UPDATE keywords SET articles = articles + 1, written = 1 WHERE id = ?"), {keywordId});
  return articleId;
}

// Brings every library that writes on schedule up to the stand-in's clock: a new day starts its
// count again, and each kWriteEveryMs since the last write writes the next unwritten keyword,
// publishing it with the library's publish setting, until the day's total is reached.
void catchUpScheduledWriting(Call &call)
{
  const qint64 now = nowMs();
  const QString day = today();
  // Libraries are collected first and each is then caught up in its own transaction, so one
  // library's writes commit even if a later one fails.
  QSqlQuery groups = call.query(QStringLiteral(
      "SELECT id, cate_keys, publish, day_total, day_written, written_day, last_write_ms FROM keyword_groups"
      " WHERE auto_write = 1"));
  struct Due {
    qint64 id;
    Json cateKeys;
    QString publish;
    qint64 dayTotal;
    qint64 dayWritten;
    QString writtenDay;
    qint64 lastWriteMs;
  };
  QList<Due> due;
  while (groups.next()) {
    due.append({groups.value(0).toLongLong(), parsedOr(groups.value(1).toString(), Json::array()),
                groups.value(2).toString(), groups.value(3).toLongLong(), groups.value(4).toLongLong(),
                groups.value(5).toString(), groups.value(6).toLongLong()});
  }
  for (Due &group : due) {
    call.transaction([&] {
      // The first read on a new date clears the day's count before any step is counted.
      if (group.writtenDay != day) {
        group.dayWritten = 0;
        group.writtenDay = day;
      }
      // A library that has never written, or was just switched on (last_write_ms 0), gets exactly
      // one step; otherwise steps = elapsed / kWriteEveryMs, e.g. (19500 - 10000) / 3000 = 3.
      const qint64 steps = group.lastWriteMs <= 0 ? 1 : (now - group.lastWriteMs) / kWriteEveryMs;
      QString msg;
      qint64 writes = 0;
      // Categories are resolved once per library and shared by every article written in this pass.
      const QList<qint64> cateIds = categoryIds(call, group.cateKeys);
      // At most kWritesPerRead steps per read; when more are due, the rest wait for later reads,
      // since lastWrite moves to now.
      for (qint64 step = 0; step < std::min<qint64>(steps, kWritesPerRead); ++step) {
        // A day_total of 0 stops at once with the day's-task-done message, so such a library never
        // writes.
        if (group.dayWritten >= group.dayTotal) {
          msg = QStringLiteral("今日写作任务已完成");
          break;
        }
        QSqlQuery next = call.query(
            QStringLiteral("SELECT id, name FROM keywords WHERE gid = ? AND written = 0 ORDER BY id LIMIT 1"),
            {group.id});
        if (!next.next()) {
          msg = QStringLiteral("关键词已全部写完");
          break;
        }
        const qint64 keywordId = next.value(0).toLongLong();
        const QString keyword = next.value(1).toString();
        const qint64 articleId = writeArticle(call, keywordId, keyword, cateIds);
        const Json setting = parsedOr(group.publish, Json::object());
        if (setting.is_object() && !setting.empty()) {
          // Only a Rejection is swallowed; any other exception leaves the transaction and stops
          // this library's catch-up.
          try {
            queueArticlePublishTasks(call, {articleId}, setting);
          } catch (const Rejection &) {
            // A setting whose websites are gone writes on; the article stays a draft.
          }
        }
        ++group.dayWritten;
        ++writes;
        msg = QStringLiteral("已写作：%1").arg(keyword.left(40));
      }
      // When nothing was written, last_write_ms keeps its old value so elapsed time keeps adding
      // up; when something was written, it moves to now, and the leftover part of an interval
      // (e.g. 500 of 9500 ms) is dropped.
      const qint64 lastWrite = writes > 0 || group.lastWriteMs <= 0 ? now : group.lastWriteMs;
      // An empty msg leaves the stored message as it was, e.g. when less than one interval has
      // passed and no step ran.
      call.query(QStringLiteral("UPDATE keyword_groups SET day_written = ?, written_day = ?, last_write_ms = ?,"
                                " msg = CASE WHEN ? = '' THEN msg ELSE ? END WHERE id = ?"),
                 {group.dayWritten, group.writtenDay, lastWrite, msg, msg, group.id});
    });
  }
}

// ---- libraries -------------------------------------------------------------------------------

Json groupSearch(Call &call)
{
  // The catch-up runs before the read, so the listed day_written and msg reflect the current
  // clock.
  catchUpScheduledWriting(call);
  QSqlQuery q =
      call.query(QStringLiteral("SELECT ") + groupColumns + QStringLiteral(" FROM keyword_groups ORDER BY id"));
  Json list = Json::array();
  while (q.next())
    list.push_back(groupRecord(q));
  return ok({{"group_list", list}});
}

Json groupTask(Call &call)
{
  catchUpScheduledWriting(call);
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id, msg, day_written FROM keyword_groups WHERE auto_write = 1 OR msg <> ''"));
  Json tasks = Json::object();
  while (q.next()) {
    tasks[std::to_string(q.value(0).toLongLong())] = {{"msg", q.value(1).toString().toStdString()},
                                                      {"day_written", q.value(2).toLongLong()}};
  }
  return ok({{"task_list", tasks}});
}

Json groupSave(Call &call)
{
  const qint64 id = requestId(call, "id");
  // The name must be present and non-blank. Its length limit counts UTF-16 units of the trimmed
  // name.
  const QString name = call.needText("name").trimmed();
  if (name.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入分组名称"));
  if (name.size() > 50)
    reject(BadRequestCode, QStringLiteral("词库名称不能超过50个字符"));
  const QString script = settingText(call, "script", QStringLiteral("写作设置"));
  const QString publish = settingText(call, "publish", QStringLiteral("发布设置"));
  const bool autoWrite = call.boolean("auto_write", false);
  const bool clearCache = call.boolean("clear_cache", false);
  const qint64 apiId = requestId(call, "api_id");
  // The day's total follows the publish setting's daily maximum unless the client sent its own.
  qint64 dayTotal = std::max<qint64>(0, call.optInt("day_total").value_or(0));
  if (dayTotal == 0)
    dayTotal = std::max<qint64>(0, dailyMax(publish));
  Json cateKeys = Json::array();
  for (const QString &key : call.list("cate_keys")) {
    // Empty keys are skipped and the rest are cut to 64 characters.
    if (!key.isEmpty())
      cateKeys.push_back(key.left(64).toStdString());
  }
  // The extra keys are taken from the whole request, so every save replaces the stored extra with
  // what this request sent.
  const QString extra = extraText(call);

  qint64 savedId = id;
  call.transaction([&] {
    // A new library is inserted with the sent settings and returns early; the checks below apply
    // only to updates.
    if (id == 0) {
      QSqlQuery insert = call.query(
          QStringLiteral("INSERT INTO keyword_groups (name, script, api_id, cate_keys, publish, day_total, extra)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?)"),
          {name, script, apiId, QString::fromStdString(cateKeys.dump()), publish, dayTotal, extra});
      savedId = insert.lastInsertId().toLongLong();
      return;
    }
    const Json stored = groupById(call, id);
    // The default library may be saved with other changes, but its name must stay the same.
    if (id == kDefaultLibrary && QString::fromStdString(stored["name"].get<std::string>()) != name)
      reject(BadRequestCode, QStringLiteral("默认词库不能修改名称"));
    if (autoWrite && script.isEmpty())
      reject(BadRequestCode, QStringLiteral("请先配置写作设置"));
    if (autoWrite && publish.isEmpty())
      reject(BadRequestCode, QStringLiteral("请先配置发布设置"));
    const bool wasOn = stored["auto_write"].get<bool>();
    QString msg = QString::fromStdString(stored["msg"].get<std::string>());
    // Switching on sets the waiting message, switching off clears any message, and staying on
    // keeps the current one.
    if (autoWrite && !wasOn)
      msg = QStringLiteral("等待执行任务");
    else if (!autoWrite)
      msg.clear();
    // Switching on resets last_write_ms to 0, so the next read writes one keyword at once;
    // clear_cache resets the day's count. Both flags are bound as booleans, so the CASE tests 1 or
    // 0.
    call.query(
        QStringLiteral("UPDATE keyword_groups SET name = ?, auto_write = ?, script = ?, api_id = ?, cate_keys = ?,"
                       " publish = ?, day_total = ?, msg = ?, extra = ?,"
                       " last_write_ms = CASE WHEN ? THEN 0 ELSE last_write_ms END,"
                       " day_written = CASE WHEN ? THEN 0 ELSE day_written END WHERE id = ?"),
        {name, autoWrite ? 1 : 0, script, apiId, QString::fromStdString(cateKeys.dump()), publish, dayTotal, msg, extra,
         autoWrite && !wasOn, clearCache, id});
  });
  return ok({{"group", groupById(call, savedId)}});
}

Json groupDelete(Call &call)
{
  const qint64 id = call.needInt("id");
  // Unlike requestId, a 0 id is refused here too, because deleting needs an existing library.
  if (id <= 0)
    reject(BadRequestCode, QStringLiteral("参数错误: id"));
  if (id == kDefaultLibrary)
    reject(BadRequestCode, QStringLiteral("默认词库不能删除"));
  call.transaction([&] {
    requireKeywordGroup(call, id);
    // The library's keywords go first, in the same transaction, so no keyword is left pointing at
    // a deleted library.
    call.query(QStringLiteral("DELETE FROM keywords WHERE gid = ?"), {id});
    call.query(QStringLiteral("DELETE FROM keyword_groups WHERE id = ?"), {id});
  });
  return ok();
}

// ---- keywords --------------------------------------------------------------------------------

// The list's copy: the library as its value, the name as its text.
const ListCopyShape &keywordCopy()
{
  // values[0] is gid, which findKeywords compares as row.values[0]; watched lists the columns
  // whose changes the copy must follow.
  static const ListCopyShape shape{
      .name = QStringLiteral("keywords.list"),
      .table = QStringLiteral("keywords"),
      .log = QStringLiteral("keyword_change_log"),
      .text = QStringLiteral("name"),
      .values = {QStringLiteral("gid"), QString(), QString()},
      .idList = QString(),
      .watched = QStringLiteral("gid, name"),
  };
  return shape;
}

// The keywords of library `gid` (of every library for 0) whose name holds every word (as LIKE
// '%word%' finds it), but the excluded ones, in the order they were added: their total and the ids
// from `offset`, at most `limit`. Served by the list's in-memory copy, by SQL where it cannot answer.
CopyPage findKeywords(const Call &call, qint64 gid, const QStringList &words, const QList<qint64> &excluded,
                      qint64 offset, qint64 limit)
{
  // The excluded ids become a set once, so each row is checked without scanning the list.
  const QSet<qint64> left(excluded.cbegin(), excluded.cend());
  CopyPage page;
  const bool read = readCopy(call, keywordCopy(), [&](const ListCopy &copy) {
    page = copy.page(words, false, offset, limit, [&](const CopyRow &row) {
      // A gid of 0 or less matches every library, and an empty exclusion set excludes nothing.
      return (gid <= 0 || row.values[0] == gid) && (left.isEmpty() || !left.contains(row.id));
    });
  });
  // When the copy cannot answer, the same filters run in SQL; both paths order by id, so a page
  // holds the same ids either way.
  if (read)
    return page;
  Filter filter;
  if (gid > 0)
    filter.add(QStringLiteral("gid = ?"), {gid});
  filter.likeAll({QStringLiteral("name")}, words);
  if (!excluded.isEmpty())
    filter.idNotIn(QStringLiteral("id"), excluded);
  QSqlQuery q = call.query(QStringLiteral("SELECT id FROM keywords") + filter.where() +
                               QStringLiteral(" ORDER BY id LIMIT ? OFFSET ?"),
                           filter.values() + QVariantList{limit, offset});
  while (q.next())
    page.ids.append(q.value(0).toLongLong());
  // The total is counted with the same filter but without LIMIT or OFFSET, so it covers every
  // match, not just the page.
  QSqlQuery count = call.query(QStringLiteral("SELECT COUNT(*) FROM keywords") + filter.where(), filter.values());
  page.total = count.next() ? count.value(0).toLongLong() : 0;
  return page;
}

// The keywords a selection names: the ticked ids, or, with `check_all`, every keyword the filters
// match but the unticked ones.
QList<qint64> selectedKeywordIds(const Call &call)
{
  QList<qint64> ids;
  if (!call.boolean("check_all")) {
    Filter filter;
    const QList<qint64> ticked = call.intList("check_ids");
    // An empty tick list is refused here, but a check_all selection may still come back empty.
    if (ticked.isEmpty())
      reject(BadRequestCode, QStringLiteral("请选择关键词"));
    filter.idIn(QStringLiteral("id"), ticked);
    // With a gid, ticked ids from other libraries are silently left out rather than refused.
    if (const qint64 gid = requestId(call, "gid"); gid > 0)
      filter.add(QStringLiteral("gid = ?"), {gid});
    QSqlQuery q = call.query(QStringLiteral("SELECT id FROM keywords") + filter.where() +
                                 QStringLiteral(" ORDER BY id LIMIT %1").arg(kMaxSelected + 1),
                             filter.values());
    while (q.next())
      ids << q.value(0).toLongLong();
  } else {
    ids =
        findKeywords(call, requestId(call, "gid"), requestWords(call), call.intList("uncheck_ids"), 0, kMaxSelected + 1)
            .ids;
  }
  // E.g. 100001 ids returned means more than kMaxSelected were matched, so the whole request is
  // refused instead of being cut short.
  if (ids.size() > kMaxSelected)
    reject(BadRequestCode, QStringLiteral("一次最多处理%1个关键词").arg(kMaxSelected));
  return ids;
}

void recountGroups(const Call &call)
{
  // All libraries are recounted, because a selection made without a gid can span several of them.
  call.query(QStringLiteral(
      "UPDATE keyword_groups SET keyword_count = (SELECT COUNT(*) FROM keywords WHERE gid = keyword_groups.id)"));
}

// A page of a library's keywords and their total, both from one pass over the list's copy,
// whatever the words and however deep the page.
Json keywordSearch(Call &call)
{
  const Paging paging = call.paging(100, 500);
  const CopyPage page = findKeywords(call, requestId(call, "gid"), requestWords(call), {}, paging.offset, paging.limit);
  Json list = Json::array();
  if (!page.ids.isEmpty()) {
    Filter onPage;
    // The page's rows are fetched by id and ordered by id, which matches the order findKeywords
    // chose them in.
    onPage.idIn(QStringLiteral("id"), page.ids);
    QSqlQuery q = call.query(QStringLiteral("SELECT id, gid, name, articles FROM keywords") + onPage.where() +
                                 QStringLiteral(" ORDER BY id"),
                             onPage.values());
    list = rowsToJson(q);
  }
  return ok({{"keyword_list", list}, {"total", page.total}});
}

Json keywordAdd(Call &call)
{
  const qint64 gid = requestId(call, "gid");
  // Keywords must go into a named library; requestId reads a missing gid as 0, which is refused
  // here.
  if (gid == 0)
    reject(BadRequestCode, QStringLiteral("请选择关键词库"));
  const QStringList sent = call.list("keywords");
  if (sent.size() > kMaxKeywordsPerAdd)
    reject(TooLargeCode, QStringLiteral("一次最多添加%1个关键词").arg(kMaxKeywordsPerAdd));
  qint64 added = 0;
  call.transaction([&] {
    requireKeywordGroup(call, gid);
    for (const QString &raw : sent) {
      const QString name = raw.trimmed();
      if (name.isEmpty())
        continue;
      // One over-long name rejects the whole request, and the transaction leaves nothing added.
      if (name.size() > kMaxLibraryKeywordLength)
        reject(BadRequestCode, QStringLiteral("关键词不能超过%1个字符").arg(kMaxLibraryKeywordLength));
      // INSERT OR IGNORE yields 0 affected rows for a name already in the library, so added counts
      // only new rows; e.g. ["a", "a", " ", "b"] with b already stored adds 1.
      added += call.query(QStringLiteral("INSERT OR IGNORE INTO keywords (gid, name) VALUES (?, ?)"), {gid, name})
                   .numRowsAffected();
    }
    // The count is raised by the number added, not recounted, so it stays in step only as long as
    // every change to the table goes through these methods.
    call.query(QStringLiteral("UPDATE keyword_groups SET keyword_count = keyword_count + ? WHERE id = ?"),
               {added, gid});
  });
  return ok({{"total", added}});
}

Json keywordDelete(Call &call)
{
  qint64 deleted = 0;
  call.transaction([&] {
    // The selection is resolved inside the transaction, so the deleted ids and the recount see the
    // same rows.
    const QList<qint64> ids = selectedKeywordIds(call);
    Filter filter;
    filter.idIn(QStringLiteral("id"), ids);
    // An empty selection skips the delete, so the query never runs with an empty id list.
    if (!ids.isEmpty())
      deleted = call.query(QStringLiteral("DELETE FROM keywords") + filter.where(), filter.values()).numRowsAffected();
    recountGroups(call);
  });
  return ok({{"total", deleted}});
}

Json keywordArticles(Call &call)
{
  qint64 total = 0;
  call.transaction([&] {
    const QList<qint64> ids = selectedKeywordIds(call);
    if (ids.isEmpty())
      return;
    Filter filter;
    filter.idIn(QStringLiteral("id"), ids);
    // Each selected keyword's articles column is recounted from the articles table, then summed;
    // the total is the sum of those counts, not the number of keywords.
    call.query(QStringLiteral(
                   "UPDATE keywords SET articles = (SELECT COUNT(*) FROM articles WHERE keyword_id = keywords.id)") +
                   filter.where(),
               filter.values());
    QSqlQuery sum =
        call.query(QStringLiteral("SELECT COALESCE(SUM(articles), 0) FROM keywords") + filter.where(), filter.values());
    total = sum.next() ? sum.value(0).toLongLong() : 0;
  });
  return ok({{"total", total}});
}

Json keywordWrite(Call &call)
{
  const qint64 apiId = requestId(call, "api_id");
  // A missing api_id and one naming no API account both get the same choose-a-model rejection.
  if (apiId == 0 || apiAccountRecord(call, apiId).is_null())
    reject(BadRequestCode, QStringLiteral("请选择GPT模型"));
  // The script setting is only checked for size and shape here; its text is not used further.
  settingText(call, "script", QStringLiteral("写作设置"));
  const QString publish = settingText(call, "publish", QStringLiteral("发布设置"));
  Json cateKeys = Json::array();
  for (const QString &key : call.list("cate_keys"))
    cateKeys.push_back(key.left(64).toStdString());
  qint64 queued = 0;
  call.transaction([&] {
    const QList<qint64> ids = selectedKeywordIds(call);
    // This cap applies after the selection cap, so e.g. 1500 ticked keywords pass selection but
    // are refused here.
    if (ids.size() > kMaxWritePerRequest)
      reject(BadRequestCode, QStringLiteral("一次最多为%1个关键词写文章").arg(kMaxWritePerRequest));
    const QList<qint64> cateIds = categoryIds(call, cateKeys);
    const Json setting = parsedOr(publish, Json::object());
    QList<qint64> articleIds;
    Filter filter;
    filter.idIn(QStringLiteral("id"), ids);
    QSqlQuery q =
        call.query(QStringLiteral("SELECT id, name FROM keywords") + filter.where() + QStringLiteral(" ORDER BY id"),
                   filter.values());
    // Ids and names are read out before writing, so the SELECT has finished before writeArticle
    // inserts articles and updates keywords.
    QList<QPair<qint64, QString>> chosen;
    while (q.next())
      chosen.append({q.value(0).toLongLong(), q.value(1).toString()});
    // Every selected keyword gets a new article, even one already written, and its articles count
    // goes up by one.
    for (const auto &[id, name] : chosen)
      articleIds << writeArticle(call, id, name, cateIds);
    // Publishing is queued once for all new articles; an empty or non-object setting leaves them
    // as drafts.
    if (setting.is_object() && !setting.empty() && !articleIds.isEmpty())
      queueArticlePublishTasks(call, articleIds, setting);
    queued = articleIds.size();
  });
  return ok({{"total", queued}});
}

} // namespace

void registerKeywordMethods(Registry &r)
{
  r.addSchema(keywordSchema);
  // Migration 25 adds the change log that keywordCopy names, which the in-memory copy of the
  // keyword list relies on.
  r.addMigration(25, QStringLiteral("keywords_list_copy"), [](Call &call) { addChangeLog(call, keywordCopy()); });
  r.add(QStringLiteral("article.keyword.group.search"), groupSearch, Access::Reads);
  r.add(QStringLiteral("article.keyword.group.task"), groupTask);
  r.add(QStringLiteral("article.keyword.group.save"), groupSave);
  r.add(QStringLiteral("article.keyword.group.delete"), groupDelete);
  r.add(QStringLiteral("article.keyword.search"), keywordSearch, Access::Reads);
  r.add(QStringLiteral("article.keyword.add"), keywordAdd);
  r.add(QStringLiteral("article.keyword.delete"), keywordDelete, Cost::Slow);
  r.add(QStringLiteral("article.keyword.articles"), keywordArticles, Cost::Slow);
  r.add(QStringLiteral("article.keyword.write"), keywordWrite, Cost::Slow);
}

} // namespace standin

/*
 * Queues publish tasks that send articles to websites, and registers the media tables, sample
 * data, static pictures and two read-only search methods. queueArticlePublishTasks checks the
 * setting, existing articles, chosen websites and an optional daily schedule before it writes
 * anything. It then pairs articles with websites, drops pairs already queued, plans a send time
 * for each pair with plannedTimes, and inserts all rows in one transaction. The small member
 * helpers read loosely typed setting values, so a missing or mistyped key gives a default instead
 * of failing.
 */
#include "standin_backend/clock.h"
#include "standin_backend/publish_tasks.h"
#include "standin_backend/site_pack_pictures.h"
#include "standin_backend/website_selection.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace standin {

namespace {

// The article index serves queuedPairs, which looks up rows by article_id.
const char *const mediaSchema[] = {
    "CREATE TABLE IF NOT EXISTS article_publish ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, gid INTEGER NOT NULL DEFAULT 0, title TEXT NOT NULL DEFAULT '',"
    " article_id INTEGER NOT NULL, web_id INTEGER NOT NULL DEFAULT 0, web_domain TEXT NOT NULL DEFAULT '',"
    " send_time TEXT NOT NULL DEFAULT '', status INTEGER NOT NULL DEFAULT 0, msg TEXT NOT NULL DEFAULT '',"
    " trans_name TEXT NOT NULL DEFAULT '', img_every INTEGER NOT NULL DEFAULT 0,"
    " img_replace INTEGER NOT NULL DEFAULT 0, code_every INTEGER NOT NULL DEFAULT 0,"
    " setting TEXT NOT NULL DEFAULT '{}')",
    "CREATE INDEX IF NOT EXISTS article_publish_status ON article_publish (status, gid, id)",
    "CREATE INDEX IF NOT EXISTS article_publish_article ON article_publish (article_id)",
};

// One call queues at most this many tasks (articles times websites).
constexpr qint64 kMaxQueuedTasks = 100000;
// Longest job name the task page shows.
constexpr int kMaxJobTitle = 100;

// send_time is stored as fixed-width text in this format, so MAX(send_time) finds the latest time
// and substr(send_time, 1, 10) is the ISO date that the per-day count compares against.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// ---- reading the publish setting ---------------------------------------------------------------

const Json &member(const Json &map, const char *key)
{
  // The sentinel is static so that the returned reference stays valid for callers when the key or
  // object is missing.
  static const Json none;
  if (!map.is_object())
    return none;
  const auto it = map.find(key);
  return it == map.end() ? none : *it;
}

QString textMember(const Json &map, const char *key)
{
  // Numbers and other non-string values give an empty string.
  const Json &value = member(map, key);
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

qint64 intMember(const Json &map, const char *key, qint64 fallback = 0)
{
  // A null value, a missing key, or anything integerOf cannot read gives the fallback.
  const Json &value = member(map, key);
  return value.is_null() ? fallback : integerOf(value).value_or(fallback);
}

bool flagMember(const Json &map, const char *key)
{
  // Accepts booleans, the strings "true" or "1" in any case with whitespace trimmed, and nonzero
  // numbers. For example, " TRUE " is true, while "yes" and a missing key are false.
  const Json &value = member(map, key);
  if (value.is_boolean())
    return value.get<bool>();
  const QString text =
      value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed().toLower() : QString();
  return text == u"true" || text == u"1" || (value.is_number() && integerOf(value).value_or(0) != 0);
}

// A daily time "H:MM" or "HH:MM" as minutes after midnight.
std::optional<int> minutesOfDay(const QString &text)
{
  // The pattern is anchored so that trailing text fails. "9:05" gives 545, and "24:00" or "7:5"
  // give nullopt.
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("([01]?\\d|2[0-3]):([0-5]\\d)")));
  const auto match = pattern.match(text);
  if (!match.hasMatch())
    return std::nullopt;
  return match.captured(1).toInt() * 60 + match.captured(2).toInt();
}

// The daily window a schedule publishes in, and how densely.
struct Schedule {
  // Both bounds are minutes after midnight. plannedTimes allows a send exactly at endMinute.
  int startMinute = 0;
  int endMinute = 0;
  qint64 everyMinutes = 1;
  qint64 maxPerDay = 1;
};

// The schedule of an open `cron`; refused when it cannot publish anything.
Schedule scheduleOf(const Json &cron)
{
  const auto start = minutesOfDay(textMember(cron, "start_time"));
  const auto end = minutesOfDay(textMember(cron, "end_time"));
  if (!start || !end)
    reject(BadRequestCode, QStringLiteral("定时发布的时间格式错误"));
  if (*end <= *start)
    reject(BadRequestCode, QStringLiteral("结束时间应该晚于开始时间"));
  // A missing every or max reads as 0 and is rejected. A 09:00–10:00 window accepts every from 1
  // to 60.
  const qint64 every = intMember(cron, "every", 0);
  const qint64 max = intMember(cron, "max", 0);
  if (every < 1 || every > *end - *start)
    reject(BadRequestCode, QStringLiteral("最少间隔时间设置有误"));
  if (max < 1)
    reject(BadRequestCode, QStringLiteral("每天发布篇数至少为1"));
  return {*start, *end, every, max};
}

// The planned times of `count` tasks: at once without a schedule; otherwise one every
// `everyMinutes` inside each day's window, at most `maxPerDay` a day, from `from` on. `takenToday`
// tasks of the job already stand on the day of `from`.
QList<QDateTime> plannedTimes(qsizetype count, const std::optional<Schedule> &schedule, QDateTime from,
                              qint64 takenToday)
{
  QList<QDateTime> times;
  times.reserve(count);
  if (!schedule) {
    for (qsizetype i = 0; i < count; ++i)
      times.append(from);
    return times;
  }
  // Example: window 09:00–10:00, every 30, max 2, from 08:15 with nothing taken gives 09:00,
  // 09:30, then 09:00 the next day for three tasks.
  const auto windowStart = [&](const QDate &day) {
    return QDateTime(day, QTime(0, 0)).addSecs(qint64(schedule->startMinute) * 60);
  };
  const auto windowEnd = [&](const QDate &day) {
    return QDateTime(day, QTime(0, 0)).addSecs(qint64(schedule->endMinute) * 60);
  };
  // Starts at the later of from and today's window start. If from is already past the window end,
  // the first pass moves to the next day.
  QDateTime cursor = std::max(from, windowStart(from.date()));
  // Tasks already queued count against maxPerDay only on the first day, because onDay resets on
  // each rollover.
  qint64 onDay = takenToday;
  while (times.size() < count) {
    // The loop ends because after a rollover onDay is 0, maxPerDay is at least 1, and the window
    // start is before its end, so the next pass appends.
    if (cursor > windowEnd(cursor.date()) || onDay >= schedule->maxPerDay) {
      cursor = windowStart(cursor.date().addDays(1));
      onDay = 0;
      continue;
    }
    times.append(cursor);
    ++onDay;
    cursor = cursor.addSecs(schedule->everyMinutes * 60);
  }
  return times;
}

// The websites a setting's `web` chooses, in id order: with `check_all`, every running website
// (status 1) of the group that matches the search, less the unticked ones, exactly as the publish
// dialog lists them; otherwise the ticked ones that still exist.
QList<qint64> chosenWebsites(const Call &call, const Json &web)
{
  const bool checkAll = flagMember(web, "check_all");
  // The setting is rebuilt as a selection that selectedWebsiteIds reads. Non-array id lists become
  // empty arrays.
  Json selection = {
      {"check_all", checkAll},
      {"check_ids", member(web, "check_ids").is_array() ? member(web, "check_ids") : Json::array()},
      {"uncheck_ids", member(web, "uncheck_ids").is_array() ? member(web, "uncheck_ids") : Json::array()},
  };
  if (checkAll) {
    selection["gid"] = intMember(web, "gid");
    Json words = Json::array();
    // The keyword text is split on single spaces into separate search words, and empty pieces are
    // skipped.
    for (const QString &word : textMember(web, "keyword").split(u' ', Qt::SkipEmptyParts))
      words.push_back(word.toStdString());
    selection["keywords"] = words;
  } else if (selection["check_ids"].empty()) {
    reject(BadRequestCode, QStringLiteral("请选择网站"));
  }
  // The nested call shares the caller's backend, database and transaction depth.
  Call chosen(call.backend, selection, call.db);
  chosen.transactionDepth = call.transactionDepth;
  QList<qint64> ids = selectedWebsiteIds(chosen, false);
  if (checkAll) {
    // With check_all, the matches are narrowed to running websites and sorted by id.
    Filter running;
    running.idIn(QStringLiteral("id"), ids);
    running.add(QStringLiteral("status = 1"));
    QSqlQuery q = call.query(
        QStringLiteral("SELECT id FROM websites") + running.where() + QStringLiteral(" ORDER BY id"), running.values());
    ids.clear();
    while (q.next())
      ids.append(q.value(0).toLongLong());
    // Only the check_all path rejects an empty result here. An empty ticked list is caught by the
    // caller's sites check.
    if (ids.isEmpty())
      reject(NotFoundCode, QStringLiteral("没有符合条件的网站"));
  }
  return ids;
}

struct Target {
  qint64 id;
  QString domain;
};

QList<Target> targetsOf(const Call &call, const QList<qint64> &ids)
{
  QList<Target> targets;
  // Each website is targeted at its first domain. A site with no domains gets an empty domain,
  // because QList::value returns a default value out of range.
  for (const WebsiteDomains &site : websiteDomains(call, ids))
    targets.append({site.id, site.domains.value(0)});
  return targets;
}

// The given articles that exist, each once, in the order given.
QList<qint64> existingArticles(const Call &call, const QList<qint64> &articleIds)
{
  // Returning early avoids a query with an empty id list. For example, [5, 3, 5, 9] with 9 missing
  // gives [5, 3].
  if (articleIds.isEmpty())
    return {};
  Filter filter;
  filter.idIn(QStringLiteral("id"), articleIds);
  QSqlQuery q = call.query(QStringLiteral("SELECT id FROM articles") + filter.where(), filter.values());
  QSet<qint64> present;
  while (q.next())
    present.insert(q.value(0).toLongLong());
  QList<qint64> ids;
  QSet<qint64> seen;
  for (qint64 id : articleIds)
    if (present.contains(id) && !seen.contains(id)) {
      seen.insert(id);
      ids.append(id);
    }
  return ids;
}

// Pairs "article:website" already queued or published, for deduplication.
QSet<QString> queuedPairs(const Call &call, const QList<qint64> &articleIds)
{
  Filter filter;
  filter.idIn(QStringLiteral("article_id"), articleIds);
  // Rows with a negative status are not counted, so those pairs can be queued again.
  filter.add(QStringLiteral("status >= 0"));
  QSqlQuery q =
      call.query(QStringLiteral("SELECT article_id, web_id FROM article_publish") + filter.where(), filter.values());
  QSet<QString> pairs;
  // The key format must match the one built in queueArticlePublishTasks.
  while (q.next())
    pairs.insert(q.value(0).toString() + u':' + q.value(1).toString());
  return pairs;
}

// ---- snippet groups and albums ----------------------------------------------------------------

// The pictures of the sample albums a new database gets beside the article tools' own.
const struct {
  const char *path;
  int hue;
  int layout;
} albumPictures[] = {
    {"/upload/album/product-1.png", 210, 0},
    {"/upload/album/product-2.png", 20, 1},
    {"/upload/album/product-3.png", 140, 2},
};

Json codeGroupSearch(Call &call)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT id, name FROM code_groups ORDER BY id"));
  return ok({{"group_list", rowsToJson(q)}});
}

Json imageAlbumSearch(Call &call)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT id, name, thumbnail FROM image_albums ORDER BY id"));
  return ok({{"album_list", rowsToJson(q)}});
}

// A second album with pictures, an album still empty, and two more snippet groups, so that a fresh
// start offers a choice.
void seedMediaSamples(Call &call)
{
  // This runs as migration 14 and does nothing unless the sample-data option is set.
  if (!call.backend.options().sampleData)
    return;
  const qint64 now = nowSecs();
  QSqlQuery album =
      call.query(QStringLiteral("INSERT INTO image_albums (name, thumbnail, created_at) VALUES (?, ?, ?)"),
                 {QStringLiteral("产品图库"), QString::fromUtf8(albumPictures[0].path), now});
  // The new album's id links the three images. Each name pairs by index with a picture.
  const qint64 albumId = album.lastInsertId().toLongLong();
  const char *const names[] = {"首页横幅", "产品详情", "案例展示"};
  for (int i = 0; i < 3; ++i)
    call.query(QStringLiteral("INSERT INTO album_images (album_id, name, path, created_at) VALUES (?, ?, ?, ?)"),
               {albumId, QString::fromUtf8(names[i]), QString::fromUtf8(albumPictures[i].path), now});
  // The second album is left empty, with no thumbnail.
  call.query(QStringLiteral("INSERT INTO image_albums (name, thumbnail, created_at) VALUES (?, '', ?)"),
             {QStringLiteral("待整理"), now});
  const char *const snippets[][3] = {
      {"统计代码", "访问统计", "<script src=\"/static/stat.js\" async></script>"},
      {"版权声明", "转载说明", "<p class=\"copyright\">本文内容仅供参考，转载请注明出处。</p>"},
  };
  for (const auto &snippet : snippets) {
    // Each group's insert id becomes the gid of its single snippet.
    QSqlQuery group = call.query(QStringLiteral("INSERT INTO code_groups (name, created_at) VALUES (?, ?)"),
                                 {QString::fromUtf8(snippet[0]), now});
    call.query(QStringLiteral("INSERT INTO code_snippets (gid, title, content, created_at) VALUES (?, ?, ?, ?)"),
               {group.lastInsertId().toLongLong(), QString::fromUtf8(snippet[1]), QString::fromUtf8(snippet[2]), now});
  }
}

} // namespace

qint64 queueArticlePublishTasks(Call &call, const QList<qint64> &articleIds, const Json &setting)
{
  // All checks run before any write, so a rejected call leaves the table unchanged.
  if (!setting.is_object())
    reject(BadRequestCode, QStringLiteral("发布设置格式错误"));
  const QList<qint64> articles = existingArticles(call, articleIds);
  if (articles.isEmpty())
    reject(NotFoundCode, QStringLiteral("所选文章不存在或已删除"));
  const QList<Target> sites = targetsOf(call, chosenWebsites(call, member(setting, "web")));
  if (sites.isEmpty())
    reject(NotFoundCode, QStringLiteral("所选网站不存在或已删除"));

  const Json &cron = member(setting, "cron");
  // The schedule is only parsed when cron.open is set, so bad times in a closed schedule are
  // ignored.
  const std::optional<Schedule> schedule = flagMember(cron, "open") ? std::optional(scheduleOf(cron)) : std::nullopt;

  qint64 gid = intMember(setting, "gid");
  // A missing or non-positive gid starts a new job. A given gid adds tasks to that job.
  if (gid <= 0)
    gid = nowMs() * 1000;
  QString title = textMember(setting, "title").trimmed().left(kMaxJobTitle);
  if (title.isEmpty())
    title = QStringLiteral("任务_%1").arg(gid % 9000 + 1000);

  // Each article to every website, or each to one of them in turn.
  const bool toEvery = flagMember(setting, "one2more");
  // With 3 articles and 2 sites this gives 6 pairs with one2more, and 3 without. The limit counts
  // pairs before duplicates are dropped.
  const qint64 pairCount = toEvery ? qint64(articles.size()) * sites.size() : articles.size();
  if (pairCount > kMaxQueuedTasks)
    reject(BadRequestCode, QStringLiteral("一次最多创建%1个发布任务，请减少文章或网站").arg(kMaxQueuedTasks));
  // Deduplication is on unless the setting's "only" key is present and reads false.
  const bool dedupe = member(setting, "only").is_null() ? true : flagMember(setting, "only");
  const QSet<QString> queued = dedupe ? queuedPairs(call, articles) : QSet<QString>();
  // The pairs point into sites, which is not changed afterwards.
  QList<QPair<qint64, const Target *>> pairs;
  for (qsizetype i = 0; i < articles.size(); ++i) {
    const auto add = [&](const Target &site) {
      if (!queued.contains(QString::number(articles[i]) + u':' + QString::number(site.id)))
        pairs.append({articles[i], &site});
    };
    if (toEvery)
      for (const Target &site : sites)
        add(site);
    else
      add(sites[i % sites.size()]);
  }
  if (pairs.isEmpty())
    return 0;

  const Json &image = member(setting, "insert_img");
  const Json &code = member(setting, "insert_code");
  const QString transName = textMember(member(setting, "trans"), "api_name");
  // Invalid UTF-8 is replaced during the dump instead of making it throw. The full setting is
  // stored on each row.
  const QString settingText = QString::fromStdString(setting.dump(-1, ' ', false, Json::error_handler_t::replace));

  qint64 queuedCount = 0;
  call.transaction([&] {
    // A job queued again goes on after its own last task, and counts what that day already holds.
    QDateTime from = nowDateTime();
    qint64 takenToday = 0;
    if (schedule) {
      // MAX works on the text column because of the fixed-width time format.
      QSqlQuery last = call.query(QStringLiteral("SELECT MAX(send_time) FROM article_publish WHERE gid = ?"), {gid});
      if (last.next() && !last.value(0).isNull()) {
        const QDateTime lastTime = QDateTime::fromString(last.value(0).toString(), kTimeFormat);
        // from only moves forward, so a job whose last task is already past continues from now.
        if (lastTime.isValid() && lastTime.addSecs(schedule->everyMinutes * 60) > from)
          from = lastTime.addSecs(schedule->everyMinutes * 60);
      }
      // This counts the tasks of the job already on from's date, so that day's maxPerDay is not
      // exceeded.
      QSqlQuery day = call.query(
          QStringLiteral("SELECT COUNT(*) FROM article_publish WHERE gid = ? AND substr(send_time, 1, 10) = ?"),
          {gid, from.date().toString(Qt::ISODate)});
      takenToday = day.next() ? day.value(0).toLongLong() : 0;
    }
    // times[i] belongs to pairs[i].
    const QList<QDateTime> times = plannedTimes(pairs.size(), schedule, from, takenToday);
    Json rows = Json::array();
    // Each row is [article, website, domain, time]. json_each expands the array, so one
    // INSERT…SELECT writes all tasks with status 0 and the shared image, code and translation
    // settings.
    for (qsizetype i = 0; i < pairs.size(); ++i)
      rows.push_back(Json::array({pairs[i].first, pairs[i].second->id, pairs[i].second->domain.toStdString(),
                                  times[i].toString(kTimeFormat).toStdString()}));
    call.query(
        QStringLiteral(
            "INSERT INTO article_publish (gid, title, article_id, web_id, web_domain, send_time, status, msg,"
            " trans_name, img_every, img_replace, code_every, setting)"
            " SELECT ?, ?, json_extract(value, '$[0]'), json_extract(value, '$[1]'), json_extract(value, '$[2]'),"
            " json_extract(value, '$[3]'), 0, '', ?, ?, ?, ?, ? FROM json_each(?)"),
        {gid, title, transName, intMember(image, "every"), flagMember(image, "replace") ? 1 : 0,
         intMember(code, "every"), settingText, QString::fromStdString(rows.dump())});
    // The count is set only after the insert inside the transaction.
    queuedCount = pairs.size();
  });
  return queuedCount;
}

// Image albums and images, code-snippet groups and snippets, publish tasks.
void registerMediaMethods(Registry &r)
{
  r.addSchema(mediaSchema);
  // Migration 14 seeds the samples, and migration 15 adds an index for per-website waiting-task
  // counts.
  r.addMigration(14, QStringLiteral("media_samples"), seedMediaSamples);
  // Each website's waiting tasks, counted for every listed website.
  r.addMigration(15, QStringLiteral("media_publish_index"),
                 QStringLiteral("CREATE INDEX IF NOT EXISTS article_publish_web ON article_publish (web_id, status)"));
  // The lambda copies hue and layout, so it does not refer back to the table.
  for (const auto &picture : albumPictures)
    r.addStatic(
        QString::fromUtf8(picture.path),
        [hue = picture.hue, layout = picture.layout] { return drawPackCover(hue, layout); },
        QByteArrayLiteral("image/png"));

  r.add(QStringLiteral("code.group.search"), codeGroupSearch, Access::Reads);
  r.add(QStringLiteral("image.album.search"), imageAlbumSearch, Access::Reads);
}

} // namespace standin

// SEO push tasks: named tasks that submit the addresses of chosen websites to Bing every day, the
// Bing Webmaster account of each (its cookies sealed at rest), and their logs. A running task
// pushes in rounds; as with the websites' tasks, time is judged when the tasks are read, so
// nothing runs in the background and nothing reaches Bing: the rounds only write what they would
// have pushed.

#include "standin_backend/clock.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QRegularExpression>

namespace standin {

namespace {

// The three tables and the log index, registered together as one schema. Log rows refer to their
// task with ON DELETE CASCADE. The index on (seo_id, base, id) serves both paging a tab newest
// first and trimming it to its newest lines.
const char *const seoSchema[] = {
    "CREATE TABLE IF NOT EXISTS seo_accounts ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, base TEXT NOT NULL, username TEXT NOT NULL, cookies TEXT NOT NULL)",
    // `pushed_*` count today's pushes (`pushed_day`); `rounds_done` the rounds of the current run.
    "CREATE TABLE IF NOT EXISTS seo_tasks ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, web_filter TEXT NOT NULL DEFAULT '{}',"
    " warn INTEGER NOT NULL DEFAULT 0, auto_push INTEGER NOT NULL DEFAULT 0, bing_id INTEGER NOT NULL DEFAULT 0,"
    " bing_web INTEGER NOT NULL DEFAULT 0, bing_article INTEGER NOT NULL DEFAULT 0, link_prefix TEXT NOT NULL DEFAULT "
    "'',"
    " run_started_ms INTEGER NOT NULL DEFAULT 0, rounds_done INTEGER NOT NULL DEFAULT 0,"
    " pushed_day TEXT NOT NULL DEFAULT '', pushed_web INTEGER NOT NULL DEFAULT 0,"
    " pushed_article INTEGER NOT NULL DEFAULT 0, limit_noted INTEGER NOT NULL DEFAULT 0,"
    " created_at INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS seo_logs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, seo_id INTEGER NOT NULL REFERENCES seo_tasks(id) ON DELETE CASCADE,"
    " base TEXT NOT NULL, line TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS seo_logs_by_task ON seo_logs (seo_id, base, id)",
};

// Tab names, stored in seo_logs.base and checked against the client's base in seo.log.search;
// bingBase is also written as the base of every account saveBing inserts.
const QString logBase = QStringLiteral("日志");
const QString bingBase = QStringLiteral("必应");
// Round n of a run is due at run_started_ms + n * kRoundMs, with round 0 at the start, so after 60
// seconds of running 21 rounds are due.
constexpr qint64 kRoundMs = 3000;
constexpr int kRoundsPerRead = 20; // rounds caught up by one read; the rest follow later
constexpr int kUrlsPerRound = 5;   // of each kind
constexpr int kLinesKept = 2000;   // per task and tab
// Bounds each daily number in dailyNumber and also their sum in saveBing.
constexpr int kMaxDailyPushes = 100;
// Longest check_ids or uncheck_ids list idsOf accepts.
constexpr int kMaxFilterIds = 100000;
constexpr int kMaxNameLength = 50;
constexpr int kMaxTextLength = 200;
constexpr int kMaxCookiesLength = 16384;
// At most this many domains are read for one round, oldest websites first.
constexpr int kSitesPerRound = 1000;

// ---- the chosen websites ---------------------------------------------------------------------

QList<qint64> idsOf(const Json &value, const char *key)
{
  // Reads value[key] as distinct non-negative ids in first-seen order. A missing or null key gives
  // an empty list. A value that is not an array, is longer than kMaxFilterIds, or holds a
  // non-integer or negative item rejects the request. For [3, 1, 3] the result is {3, 1}.
  QList<qint64> ids;
  const Json &list = value.contains(key) ? value.at(key) : Json();
  if (list.is_null())
    return ids;
  if (!list.is_array() || list.size() > size_t(kMaxFilterIds))
    reject(BadRequestCode, QStringLiteral("参数格式错误: web_filter"));
  for (const Json &item : list) {
    const std::optional<qint64> id = integerOf(item);
    if (!id || *id < 0)
      reject(BadRequestCode, QStringLiteral("参数格式错误: web_filter"));
    // Duplicates are dropped here, and each id keeps the position of its first appearance.
    if (!ids.contains(*id))
      ids.append(*id);
  }
  return ids;
}

// The selection map in its own key order; `check_ids` stays empty while everything is chosen and
// `uncheck_ids` while it is not.
Json normalisedFilter(const Json &raw)
{
  if (!raw.is_object())
    reject(BadRequestCode, QStringLiteral("参数格式错误: web_filter"));
  // A missing gid counts as 0; a present one must be a non-negative integer.
  const std::optional<qint64> gid = raw.contains("gid") ? integerOf(raw.at("gid")) : std::optional<qint64>(0);
  const Json &keyword = raw.contains("keyword") ? raw.at("keyword") : Json("");
  const Json &checkAll = raw.contains("check_all") ? raw.at("check_all") : Json(false);
  if (!gid || *gid < 0 || !keyword.is_string() || keyword.get<std::string>().size() > size_t(kMaxTextLength) ||
      !checkAll.is_boolean())
    reject(BadRequestCode, QStringLiteral("参数格式错误: web_filter"));
  const bool all = checkAll.get<bool>();
  // Only one id list survives. With check_all the chosen set is everything minus uncheck_ids;
  // without it, just check_ids. So {check_all: false, check_ids: [4], uncheck_ids: [9]} keeps
  // check_ids [4] and empties uncheck_ids.
  return Json{{"gid", *gid},
              {"keyword", keyword},
              {"check_all", all},
              {"check_ids", all ? Json::array() : idArray(idsOf(raw, "check_ids"))},
              {"uncheck_ids", all ? idArray(idsOf(raw, "uncheck_ids")) : Json::array()}};
}

// Reads a filter back from its column text. Text that parseJsonBounded refuses, that is not an
// object, or that normalisedFilter rejects falls back to the empty filter: gid 0, no keyword,
// nothing chosen. A damaged row therefore reads as no websites instead of failing the request.
Json storedFilter(const QString &text)
{
  const std::optional<Json> parsed = parseJsonBounded(text.toStdString(), 4);
  if (!parsed || !parsed->is_object())
    return normalisedFilter(Json::object());
  try {
    return normalisedFilter(*parsed);
  } catch (const Rejection &) {
    return normalisedFilter(Json::object());
  }
}

// True for check_all or a non-empty check_ids. A check_all filter whose uncheck_ids cover every
// website still counts.
bool hasSites(const Json &filter)
{
  return filter.value("check_all", false) || !filter.value("check_ids", Json::array()).empty();
}

// The main domains of the chosen websites, oldest website first.
QStringList chosenDomains(const Call &call, const Json &filter)
{
  Filter where;
  // With check_all, all websites are narrowed by the group (when positive), by each
  // space-separated word of the keyword matched on title and domain through likeAll, and by
  // uncheck_ids. Otherwise only the checked ids are read.
  if (filter.value("check_all", false)) {
    if (const qint64 gid = filter.value("gid", qint64(0)); gid > 0)
      where.add(QStringLiteral("w.gid = ?"), {gid});
    const QString keyword = QString::fromStdString(filter.value("keyword", ""));
    where.likeAll({QStringLiteral("w.title"), QStringLiteral("w.domain")}, keyword.split(u' ', Qt::SkipEmptyParts));
    where.idNotIn(QStringLiteral("w.id"), idsOf(filter, "uncheck_ids"));
  } else {
    const QList<qint64> ids = idsOf(filter, "check_ids");
    if (ids.isEmpty())
      return {};
    where.idIn(QStringLiteral("w.id"), ids);
  }
  // Ordering by id keeps the list the same from round to round, so the rotation in pushRound walks
  // the domains in a stable order.
  QSqlQuery q = call.query(QStringLiteral("SELECT w.domain FROM websites w") + where.where() +
                               QStringLiteral(" ORDER BY w.id LIMIT ?"),
                           where.values() + QVariantList{kSitesPerRound});
  QStringList domains;
  // Only the text before the first ';' is kept: for "a.com;b.com" the main domain is a.com.
  while (q.next())
    domains << q.value(0).toString().section(u';', 0, 0);
  return domains;
}

// ---- records ---------------------------------------------------------------------------------

Json taskRecord(const Call &call, qint64 id)
{
  // Returns one task as the client sees it, or null for an unknown id. web_filter is normalised
  // through storedFilter and the two integer flags become booleans. The run counters are not read.
  QSqlQuery q =
      call.query(QStringLiteral("SELECT id, name, web_filter, warn, auto_push, bing_id, bing_web, bing_article,"
                                " link_prefix FROM seo_tasks WHERE id = ?"),
                 {id});
  if (!q.next())
    return nullptr;
  Json task = rowToJson(q);
  task["web_filter"] = storedFilter(QString::fromStdString(task["web_filter"].get<std::string>()));
  task["warn"] = task["warn"].get<qint64>() != 0;
  task["auto_push"] = task["auto_push"].get<qint64>() != 0;
  return task;
}

// Same as taskRecord, but rejects with NotFoundCode, so callers can read the fields without a null
// check.
Json requireTask(const Call &call, qint64 id)
{
  Json task = taskRecord(call, id);
  if (task.is_null())
    reject(NotFoundCode, QStringLiteral("推送任务不存在或已删除"));
  return task;
}

// ---- the rounds of a running task ------------------------------------------------------------

QString stamp(qint64 ms)
{
  // Formats in local time, like the day change in pushRound, so log stamps and daily counts agree
  // about midnight.
  return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Lines are paged and trimmed by id, so the order of insertion is the order shown.
void writeLine(const Call &call, qint64 taskId, const QString &base, const QString &line)
{
  call.query(QStringLiteral("INSERT INTO seo_logs (seo_id, base, line) VALUES (?, ?, ?)"), {taskId, base, line});
}

void logInfo(const Call &call, qint64 taskId, qint64 atMs, const QString &message)
{
  writeLine(call, taskId, logBase, stamp(atMs) + QStringLiteral("  [info]  ") + message);
}

// Also raises the task's warn flag. seo.log.search clears it once the first page of the log tab is
// read.
void logWarning(const Call &call, qint64 taskId, qint64 atMs, const QString &message)
{
  writeLine(call, taskId, logBase, stamp(atMs) + QStringLiteral("  [warning]  ") + message);
  call.query(QStringLiteral("UPDATE seo_tasks SET warn = 1 WHERE id = ?"), {taskId});
}

// Each x of the parameters stands for one character, the same one every time for an address.
QString withParameters(const QString &url, const QString &parameters)
{
  static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
  QString tail = parameters;
  // Only 'x' characters are replaced; every other character of the parameters is appended as
  // given. Each 'x' takes the seed modulo 36 as its character, then the seed steps by a linear
  // congruential update in unsigned arithmetic that wraps.
  size_t seed = qHash(url);
  for (QChar &c : tail) {
    if (c == u'x') {
      c = alphabet[int(seed % size_t(alphabet.size()))];
      seed = seed * 1103515245u + 12345u;
    }
  }
  return url + tail;
}

// A running task's row as settleRuns reads it. pushRound changes the day and counts in memory, and
// settleRuns writes them back after the rounds. filter is the stored JSON text and parameters is
// the link_prefix column.
struct Run {
  qint64 id;
  QString filter;
  qint64 bingId, bingWeb, bingArticle;
  QString parameters;
  qint64 startedMs, roundsDone;
  QString day;
  qint64 pushedWeb, pushedArticle;
  bool limitNoted;
};

// Writes one round stamped atMs. It resets the counts on a new local day, and warns and stops when
// the cookies are unusable or no website is chosen. Once the daily numbers are reached it notes
// the limit. Otherwise it writes up to kUrlsPerRound home-page and article addresses to the Bing
// tab.
void pushRound(const Call &call, Run &run, qint64 round, qint64 atMs)
{
  const QString day = QDateTime::fromMSecsSinceEpoch(atMs).toString(QStringLiteral("yyyy-MM-dd"));
  // The first round after local midnight starts the counts from zero and may note the limit again.
  if (day != run.day) {
    run.day = day;
    run.pushedWeb = run.pushedArticle = 0;
    run.limitNoted = false;
  }
  QSqlQuery account = call.query(QStringLiteral("SELECT cookies FROM seo_accounts WHERE id = ?"), {run.bingId});
  const QString cookies =
      account.next() ? call.backend.unseal(account.value(0).toString()).value_or(QString()) : QString();
  // A missing account, a failed unseal and cookies without any '=' all end here. The round then
  // writes only the warning and counts nothing.
  if (!cookies.contains(u'=')) {
    logWarning(call, run.id, atMs, QStringLiteral("必应Cookies无效或已过期，请重新配置"));
    return;
  }
  const QStringList domains = chosenDomains(call, storedFilter(run.filter));
  if (domains.isEmpty()) {
    logWarning(call, run.id, atMs, QStringLiteral("没有可推送的网站，请重新指定网站"));
    return;
  }
  // Each kind takes the smaller of the round's share and what is left of the day. With bing_web 12
  // and 10 already pushed, webLeft is 2. It is zero or below once the day's number is used, or
  // when the number is lower than the day's count, hence the qMax calls below.
  const qint64 webLeft = qMin<qint64>(kUrlsPerRound, run.bingWeb - run.pushedWeb);
  const qint64 articleLeft = qMin<qint64>(kUrlsPerRound, run.bingArticle - run.pushedArticle);
  if (webLeft <= 0 && articleLeft <= 0) {
    // limitNoted keeps the limit notice to one line per day instead of one every round.
    if (!run.limitNoted)
      logInfo(call, run.id, atMs,
              QStringLiteral("今日推送已达上限（首页%1条，文章%2条），明日继续").arg(run.bingWeb).arg(run.bingArticle));
    run.limitNoted = true;
    return;
  }
  for (qint64 i = 0; i < webLeft; ++i) {
    // Home pages rotate through the domains by the day's running count. With 3 domains and 4
    // already pushed, this round starts at domains[1].
    const QString domain = domains[int((run.pushedWeb + i) % domains.size())];
    writeLine(call, run.id, bingBase,
              stamp(atMs) + QStringLiteral("  ") +
                  withParameters(QStringLiteral("https://%1/").arg(domain), run.parameters));
  }
  for (qint64 i = 0; i < articleLeft; ++i) {
    // Articles are numbered from 1 each day, and article n goes to domains[(n-1) % size]. With two
    // domains and none pushed, the round writes a.com/article/1.html, b.com/article/2.html,
    // a.com/article/3.html and so on.
    const qint64 n = run.pushedArticle + i + 1;
    const QString domain = domains[int((n - 1) % domains.size())];
    const QString url = QStringLiteral("https://%1/article/%2.html").arg(domain).arg(n);
    writeLine(call, run.id, bingBase, stamp(atMs) + QStringLiteral("  ") + withParameters(url, run.parameters));
  }
  run.pushedWeb += qMax<qint64>(0, webLeft);
  run.pushedArticle += qMax<qint64>(0, articleLeft);
  // Rounds are numbered from 1 in the log, so round index 0 reads as the first round.
  logInfo(call, run.id, atMs,
          QStringLiteral("第%1轮推送完成：首页%2条，文章%3条")
              .arg(round + 1)
              .arg(qMax<qint64>(0, webLeft))
              .arg(qMax<qint64>(0, articleLeft)));
}

// Keeps only the newest kLinesKept lines of each tab of one task, newest meaning highest id.
void trimLogs(const Call &call, qint64 taskId)
{
  for (const QString &base : {logBase, bingBase})
    call.query(QStringLiteral("DELETE FROM seo_logs WHERE seo_id = ? AND base = ? AND id NOT IN "
                              "(SELECT id FROM seo_logs WHERE seo_id = ? AND base = ? ORDER BY id DESC LIMIT ?)"),
               {taskId, base, taskId, base, kLinesKept});
}

// Brings the rounds of every running task up to now (the first round comes at the start).
void settleRuns(const Call &call)
{
  const qint64 now = nowMs();
  QList<Run> runs;
  QSqlQuery q = call.query(QStringLiteral(
      "SELECT id, web_filter, bing_id, bing_web, bing_article, link_prefix, run_started_ms, rounds_done, pushed_day,"
      " pushed_web, pushed_article, limit_noted FROM seo_tasks WHERE auto_push = 1"));
  while (q.next())
    runs.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong(),
                 q.value(4).toLongLong(), q.value(5).toString(), q.value(6).toLongLong(), q.value(7).toLongLong(),
                 q.value(8).toString(), q.value(9).toLongLong(), q.value(10).toLongLong(),
                 q.value(11).toLongLong() != 0});
  for (Run &run : runs) {
    // due is the number of rounds that should have run by now, capped at kRoundsPerRead beyond
    // those already done. A run started 10 s ago with none done gives min(10000 / 3000 + 1, 20) =
    // 4.
    const qint64 due = qMin((now - run.startedMs) / kRoundMs + 1, run.roundsDone + kRoundsPerRead);
    if (due <= run.roundsDone)
      continue;
    // Each task settles in its own transaction, covering the claim, the rounds' log lines, the
    // saved counts and the trim.
    call.transaction([&] {
      // The rounds are claimed first: a reader on another worker that settles at the same moment
      // then finds them done.
      QSqlQuery claim =
          call.query(QStringLiteral("UPDATE seo_tasks SET rounds_done = ? WHERE id = ? AND rounds_done = ?"
                                    " AND auto_push = 1 AND run_started_ms = ?"),
                     {due, run.id, run.roundsDone, run.startedMs});
      // The WHERE repeats the values read above. If the task was stopped, restarted or settled in
      // between, no row changes and nothing is written.
      if (claim.numRowsAffected() <= 0)
        return;
      for (qint64 round = run.roundsDone; round < due; ++round)
        pushRound(call, run, round, run.startedMs + round * kRoundMs);
      // rounds_done was already written by the claim; this saves what pushRound changed.
      call.query(
          QStringLiteral("UPDATE seo_tasks SET pushed_day = ?, pushed_web = ?, pushed_article = ?, limit_noted = ?"
                         " WHERE id = ?"),
          {run.day, run.pushedWeb, run.pushedArticle, run.limitNoted ? 1 : 0, run.id});
      trimLogs(call, run.id);
    });
  }
}

// ---- seo.* -----------------------------------------------------------------------------------

Json seoSearch(Call &call)
{
  // Settles first, so the list's warn flags include warnings from rounds just caught up. All ids
  // are read out before taskRecord runs its own query for each.
  settleRuns(call);
  QSqlQuery q = call.query(QStringLiteral("SELECT id FROM seo_tasks ORDER BY id"));
  QList<qint64> ids;
  while (q.next())
    ids << q.value(0).toLongLong();
  Json list = Json::array();
  for (qint64 id : ids)
    list.push_back(taskRecord(call, id));
  return ok({{"seo_list", list}});
}

// Required, trimmed, and at most kMaxNameLength characters.
QString taskName(const Call &call)
{
  const QString name = call.needNonEmpty("name").trimmed();
  if (name.size() > kMaxNameLength)
    reject(BadRequestCode, QStringLiteral("任务名称不能超过%1个字").arg(kMaxNameLength));
  return name;
}

// Any of these keys sends the request through saveBing, which then also requires username.
bool isBingChange(const Call &call)
{
  for (const char *key : {"username", "cookies", "bing_web", "bing_article", "link_prefix"})
    if (call.has(key))
      return true;
  return false;
}

// An absent key keeps the current number; a given one must lie in 0..kMaxDailyPushes.
qint64 dailyNumber(const Call &call, const char *key, qint64 current)
{
  const qint64 value = call.optInt(key).value_or(current);
  if (value < 0 || value > kMaxDailyPushes)
    reject(BadRequestCode, QStringLiteral("参数错误: %1").arg(QString::fromLatin1(key)));
  return value;
}

// The Bing account and the daily numbers. Cookies sent empty keep the stored ones.
void saveBing(Call &call, const Json &task)
{
  // A running task cannot be reconfigured; it has to be stopped first.
  if (task["auto_push"].get<bool>())
    reject(BadRequestCode, QStringLiteral("修改配置，请先停止推送任务。"));
  const qint64 id = task["id"].get<qint64>();
  const QString username = call.needNonEmpty("username").trimmed();
  const QString cookies = call.text("cookies").trimmed();
  const qint64 web = dailyNumber(call, "bing_web", task["bing_web"].get<qint64>());
  const qint64 article = dailyNumber(call, "bing_article", task["bing_article"].get<qint64>());
  const QString parameters =
      call.text("link_prefix", QString::fromStdString(task["link_prefix"].get<std::string>())).trimmed();
  if (username.size() > kMaxTextLength || cookies.size() > kMaxCookiesLength || parameters.size() > kMaxTextLength)
    reject(BadRequestCode, QStringLiteral("内容过长"));
  // Each number may reach 100 but their sum may not: 60 and 50 are refused, 60 and 40 accepted.
  if (web == 0 && article == 0)
    reject(BadRequestCode, QStringLiteral("首页日推和文章日推数不能同时为0"));
  if (web + article > kMaxDailyPushes)
    reject(BadRequestCode, QStringLiteral("首页日推加文章日推数量不能大于100"));

  // The task's account is reused only while its row exists; otherwise a new account is inserted,
  // and that needs cookies.
  qint64 accountId = task["bing_id"].get<qint64>();
  const bool known =
      accountId > 0 && call.query(QStringLiteral("SELECT 1 FROM seo_accounts WHERE id = ?"), {accountId}).next();
  if (!known && cookies.isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入必应的Cookies"));
  if (known) {
    call.query(QStringLiteral("UPDATE seo_accounts SET username = ? WHERE id = ?"), {username, accountId});
    if (!cookies.isEmpty())
      call.query(QStringLiteral("UPDATE seo_accounts SET cookies = ? WHERE id = ?"),
                 {call.backend.seal(cookies), accountId});
  } else {
    QSqlQuery insert = call.query(QStringLiteral("INSERT INTO seo_accounts (base, username, cookies) VALUES (?, ?, ?)"),
                                  {bingBase, username, call.backend.seal(cookies)});
    accountId = insert.lastInsertId().toLongLong();
  }
  call.query(
      QStringLiteral("UPDATE seo_tasks SET bing_id = ?, bing_web = ?, bing_article = ?, link_prefix = ? WHERE id = ?"),
      {accountId, web, article, parameters, id});
}

// Refused while the task runs. The filter is stored normalised, as the JSON text storedFilter
// reads back.
void saveFilter(Call &call, const Json &task)
{
  if (task["auto_push"].get<bool>())
    reject(BadRequestCode, QStringLiteral("修改指定网站，请先停止推送任务。"));
  const Json filter = normalisedFilter(call.needJson("web_filter"));
  call.query(QStringLiteral("UPDATE seo_tasks SET web_filter = ? WHERE id = ?"),
             {QString::fromStdString(filter.dump()), task["id"].get<qint64>()});
}

// "start" or "stop" (a boolean says the same); a change to the state it has is no change.
void savePushState(Call &call, const Json &task)
{
  const QString value = call.needText("auto_push").trimmed().toLower();
  bool start = false;
  if (value == u"start" || value == u"true" || value == u"1")
    start = true;
  else if (value != u"stop" && value != u"false" && value != u"0")
    reject(BadRequestCode, QStringLiteral("参数错误: auto_push"));
  const qint64 id = task["id"].get<qint64>();
  // Starting a running task or stopping a stopped one writes no log line and does not reset the
  // run.
  if (start == task["auto_push"].get<bool>())
    return;
  const qint64 now = nowMs();
  // Stopping keeps rounds_done and the day's counts. Claims in settleRuns then fail because they
  // require auto_push = 1.
  if (!start) {
    call.query(QStringLiteral("UPDATE seo_tasks SET auto_push = 0 WHERE id = ?"), {id});
    logInfo(call, id, now, QStringLiteral("推送任务已停止"));
    return;
  }
  // A start needs chosen websites and a Bing account.
  if (!hasSites(task["web_filter"]))
    reject(BadRequestCode, QStringLiteral("请先指定网站"));
  if (task["bing_id"].get<qint64>() <= 0)
    reject(BadRequestCode, QStringLiteral("请先配置必应"));
  logInfo(call, id, now, QStringLiteral("推送任务已开启"));
  // A new run_started_ms makes any claim of the previous run fail, and no rounds are done, so the
  // next read writes the first round. The day's pushed counts are not reset, so a restart on the
  // same day continues the same daily quota.
  call.query(QStringLiteral("UPDATE seo_tasks SET auto_push = 1, run_started_ms = ?, rounds_done = 0 WHERE id = ?"),
             {now, id});
}

Json seoSave(Call &call)
{
  // id 0 creates a task with only a name and defaults. A positive id applies whichever of name,
  // web_filter, the Bing keys and auto_push are present, in that order, inside one
  // call.transaction.
  const qint64 id = call.needInt("id");
  if (id < 0)
    reject(BadRequestCode, QStringLiteral("参数错误: id"));
  if (id == 0) {
    const QString name = taskName(call);
    QSqlQuery insert =
        call.query(QStringLiteral("INSERT INTO seo_tasks (name, created_at) VALUES (?, ?)"), {name, nowSecs()});
    return ok({{"seo", taskRecord(call, insert.lastInsertId().toLongLong())}});
  }
  // Runs are settled before anything changes, so rounds already due are written under the old
  // settings.
  settleRuns(call);
  call.transaction([&] {
    if (call.has("name")) {
      const QString name = taskName(call);
      call.query(QStringLiteral("UPDATE seo_tasks SET name = ? WHERE id = ?"), {name, id});
    }
    // Each part re-reads the task, so a later part sees what an earlier one stored. For example,
    // auto_push=start in the same request sees a web_filter just saved.
    if (call.has("web_filter"))
      saveFilter(call, requireTask(call, id));
    if (isBingChange(call))
      saveBing(call, requireTask(call, id));
    if (call.has("auto_push"))
      savePushState(call, requireTask(call, id));
  });
  return ok({{"seo", requireTask(call, id)}});
}

Json seoDelete(Call &call)
{
  // The task's logs are deleted by hand before the task row itself.
  const qint64 id = call.needInt("id");
  call.transaction([&] {
    const Json task = requireTask(call, id);
    call.query(QStringLiteral("DELETE FROM seo_logs WHERE seo_id = ?"), {id});
    call.query(QStringLiteral("DELETE FROM seo_tasks WHERE id = ?"), {id});
    // The account goes with the last task that uses it.
    const qint64 account = task["bing_id"].get<qint64>();
    // The account row is removed only when no remaining task refers to it.
    if (account > 0 && !call.query(QStringLiteral("SELECT 1 FROM seo_tasks WHERE bing_id = ?"), {account}).next())
      call.query(QStringLiteral("DELETE FROM seo_accounts WHERE id = ?"), {account});
  });
  return ok();
}

// Returns the account with its cookies unsealed; cookies that fail to unseal come back as an empty
// string.
Json seoAccountGet(Call &call)
{
  const qint64 id = call.needInt("id");
  QSqlQuery q = call.query(QStringLiteral("SELECT id, base, username, cookies FROM seo_accounts WHERE id = ?"), {id});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("必应账号不存在或已删除"));
  return ok({{"account",
              {{"id", q.value(0).toLongLong()},
               {"base", q.value(1).toString().toStdString()},
               {"username", q.value(2).toString().toStdString()},
               {"cookies", call.backend.unseal(q.value(3).toString()).value_or(QString()).toStdString()}}}});
}

Json seoLogSearch(Call &call)
{
  const qint64 taskId = call.needInt("seo_id");
  const QString base = call.needText("base").trimmed();
  // Only the two tab names are accepted.
  if (base != logBase && base != bingBase)
    reject(BadRequestCode, QStringLiteral("未知的日志类型"));
  const Paging page = call.paging(20, 100);
  // Settles before reading, so the page includes rounds due by now; an unknown task is then
  // rejected.
  settleRuns(call);
  requireTask(call, taskId);
  QSqlQuery count =
      call.query(QStringLiteral("SELECT COUNT(*) FROM seo_logs WHERE seo_id = ? AND base = ?"), {taskId, base});
  // total counts every line of this task's tab, not just the page.
  const qint64 total = count.next() ? count.value(0).toLongLong() : 0;
  QSqlQuery q = call.query(
      QStringLiteral("SELECT line FROM seo_logs WHERE seo_id = ? AND base = ? ORDER BY id DESC LIMIT ? OFFSET ?"),
      {taskId, base, page.limit, page.offset});
  Json lines = Json::array();
  while (q.next())
    lines.push_back(q.value(0).toString().toStdString());
  // The operator has seen the warnings once the log's first page was read.
  if (base == logBase && page.page == 1)
    call.query(QStringLiteral("UPDATE seo_tasks SET warn = 0 WHERE id = ?"), {taskId});
  return ok({{"total", total}, {"log_list", lines}});
}

} // namespace

// Registers the schema and the five seo.* methods. seo.search is marked Access::Reads; the others
// use the registry's default.
void registerSeoMethods(Registry &r)
{
  r.addSchema(seoSchema);
  r.add(QStringLiteral("seo.search"), seoSearch, Access::Reads);
  r.add(QStringLiteral("seo.save"), seoSave);
  r.add(QStringLiteral("seo.delete"), seoDelete);
  r.add(QStringLiteral("seo.account.get"), seoAccountGet);
  r.add(QStringLiteral("seo.log.search"), seoLogSearch);
}

} // namespace standin

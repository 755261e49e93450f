#include "standin_backend/clock.h"
#include "standin_backend/list_copy.h"
#include "standin_backend/site_pack_pictures.h"
#include "standin_backend/standin.h"
#include "standin_backend/website_search.h"
#include "standin_backend/website_selection.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

// The website list's methods: searching websites and groups and the operations on a selection of
// websites (groups, messages, HTTPS, stopping tasks, deletion). The website tables belong to the
// core area (methods_core.cpp); ad code and link groups are methods_code.cpp's, SQL and TDK runs
// methods_web_runs.cpp's.
//
// A request that names websites by selection (`check_all`, `check_ids`, `uncheck_ids` with the
// list's filters) acts on exactly the websites that "web.search" lists under the same filters.

namespace standin {

namespace {

// "web.search" narrows and orders by these columns; keywords go through a trigram index of the
// domains and titles, which finds any piece of three characters or more without a scan.
const char *const searchIndexes[] = {
    "CREATE INDEX IF NOT EXISTS websites_up_time ON websites (up_time, status)",
    "CREATE INDEX IF NOT EXISTS websites_gid ON websites (gid, up_time, status)",
    "CREATE INDEX IF NOT EXISTS websites_host ON websites (host_id, up_time, status)",
    "CREATE INDEX IF NOT EXISTS websites_status ON websites (status)",
    "CREATE INDEX IF NOT EXISTS websites_tip ON websites (up_time) WHERE tip <> ''",
    "CREATE INDEX IF NOT EXISTS websites_task ON websites (up_time) WHERE msg <> ''",
    "CREATE INDEX IF NOT EXISTS host_name ON host (name)",
    "CREATE VIRTUAL TABLE IF NOT EXISTS web_search USING fts5("
    " domain, title, content='websites', content_rowid='id', tokenize='trigram')",
    "CREATE TRIGGER IF NOT EXISTS web_search_insert AFTER INSERT ON websites BEGIN"
    " INSERT INTO web_search (rowid, domain, title) VALUES (new.id, new.domain, new.title); END",
    "CREATE TRIGGER IF NOT EXISTS web_search_delete AFTER DELETE ON websites BEGIN"
    " INSERT INTO web_search (web_search, rowid, domain, title) VALUES ('delete', old.id, old.domain, old.title); END",
    "CREATE TRIGGER IF NOT EXISTS web_search_update AFTER UPDATE OF domain, title ON websites BEGIN"
    " INSERT INTO web_search (web_search, rowid, domain, title) VALUES ('delete', old.id, old.domain, old.title);"
    " INSERT INTO web_search (rowid, domain, title) VALUES (new.id, new.domain, new.title); END",
    "INSERT INTO web_search (web_search) VALUES ('rebuild')",
};

constexpr int kTrigram = 3;
constexpr qint64 kMaxPageSize = 1000;

// ---- reading requests --------------------------------------------------------------------------

// Every word must stand in the domains or the title. Words of three characters or more are looked
// up in the trigram index (each as a quoted phrase, so no word is read as query syntax); shorter
// ones, which a trigram cannot hold, are matched directly.
void addKeywordFilter(Filter &filter, const QStringList &words)
{
  QStringList phrases;
  QStringList shortWords;
  for (const QString &word : words) {
    if (word.toUcs4().size() >= kTrigram)
      phrases.append(u'"' + QString(word).replace(u'"', QStringLiteral("\"\"")) + u'"');
    else
      shortWords.append(word);
  }
  if (!phrases.isEmpty())
    filter.add(QStringLiteral("w.id IN (SELECT rowid FROM web_search WHERE web_search MATCH ?)"),
               {phrases.join(QStringLiteral(" AND "))});
  filter.likeAll({QStringLiteral("w.domain"), QStringLiteral("w.title")}, shortWords);
}

// The list's filters: the tab (when the request carries one that counts), group, server, words.
Filter websiteFilter(const Call &call, bool withTap)
{
  Filter filter;
  if (withTap) {
    const QString tap = call.text("tap").trimmed();
    if (tap == u"installed")
      filter.add(QStringLiteral("w.status > 0"));
    else if (tap == u"tip")
      filter.add(QStringLiteral("w.tip <> ''"));
    else if (tap == u"task")
      filter.add(QStringLiteral("w.msg <> ''"));
  }
  if (const auto gid = call.optInt("gid"); gid && *gid > 0)
    filter.add(QStringLiteral("w.gid = ?"), {*gid});
  if (const auto hostId = call.optInt("host_id"); hostId && *hostId > 0)
    filter.add(QStringLiteral("w.host_id = ?"), {*hostId});
  addKeywordFilter(filter, requestWords(call));
  return filter;
}

QList<qint64> idsOf(QSqlQuery &q)
{
  QList<qint64> ids;
  while (q.next())
    ids.append(q.value(0).toLongLong());
  return ids;
}

// What a task on a website is made from.
struct SiteFacts {
  qint64 id;
  QString mainDomain;
  QString appBase;
};

QList<SiteFacts> factsOf(const Call &call, const QList<qint64> &ids)
{
  Filter filter;
  filter.idIn(QStringLiteral("id"), ids);
  QSqlQuery q = call.query(QStringLiteral("SELECT id, domain, app_base FROM websites") + filter.where() +
                               QStringLiteral(" ORDER BY id"),
                           filter.values());
  QList<SiteFacts> facts;
  while (q.next())
    facts.append({q.value(0).toLongLong(), q.value(1).toString().section(u';', 0, 0), q.value(2).toString()});
  return facts;
}

// Domains under these endings never resolve to a server, so a certificate for them fails.
bool resolves(const QString &domain)
{
  if (!domain.contains(u'.'))
    return false;
  for (const char *ending : {".test", ".invalid", ".local", ".localhost"})
    if (domain.endsWith(QLatin1String(ending)))
      return false;
  return true;
}

// Every website in `ids` gets the task `make` gives for it; all or none.
void startTasks(const Call &call, const QList<qint64> &ids, const std::function<WebsiteTask(const SiteFacts &)> &make)
{
  const QList<SiteFacts> facts = factsOf(call, ids);
  call.transaction([&] {
    for (const SiteFacts &site : facts)
      startWebsiteTask(call, site.id, make(site));
  });
}

// " WHERE id IN (...)" for `ids`, its value added to `filter`.
QString whereIdIn(const QList<qint64> &ids, Filter &filter)
{
  filter.idIn(QStringLiteral("id"), ids);
  return filter.where();
}

// ---- web.* -------------------------------------------------------------------------------------

Json webGroupSearch(Call &call)
{
  QSqlQuery q = call.query(
      QStringLiteral("SELECT g.id, g.name, g.sort, (SELECT COUNT(*) FROM websites w WHERE w.gid = g.id) AS total_web "
                     "FROM web_groups g ORDER BY g.sort, g.id"));
  return ok({{"group_list", rowsToJson(q)}});
}

// One website of an unpaged list, with what a list to choose websites from shows: every website
// can be in it, so its records stay short (the full record of 100,000 websites would take the
// process past a gigabyte), and they are built in place from the list's copy (the product dialogs
// make such a list at every opening).
Json pickerRecord(const WebsiteNames &site)
{
  Json domains = Json::array();
  const std::string_view stored(site.domains.data(), size_t(site.domains.size()));
  for (size_t from = 0; from <= stored.size();) {
    const size_t end = std::min(stored.find(';', from), stored.size());
    if (end > from)
      domains.get_ref<Json::array_t &>().emplace_back(std::string(stored.substr(from, end - from)));
    from = end + 1;
  }
  Json record = Json::object();
  auto &fields = record.get_ref<Json::object_t &>();
  fields.reserve(4);
  fields.emplace_back("id", site.id);
  fields.emplace_back("title", std::string(site.title.data(), size_t(site.title.size())));
  fields.emplace_back("domain", std::move(domains));
  fields.emplace_back("status", site.status);
  return record;
}

Json webSearch(Call &call)
{
  // A search without `limit` that names no websites (the product dialogs' list of websites to
  // choose from) is not paged: it lists every website that matches. One that names websites gets
  // their records, as many as a page may hold.
  const bool whole = !call.has("limit") && call.intList("ids").isEmpty();
  const Paging page = whole ? Paging{.page = 1, .limit = std::numeric_limits<qint64>::max(), .offset = 0}
                            : call.paging(call.has("limit") ? 20 : kMaxPageSize, kMaxPageSize);
  settleWebsiteTasks(call);

  WebsiteQuery query;
  const QString tap = call.text("tap").trimmed();
  query.tab = tap == u"installed" ? WebsiteQuery::Tab::Installed
              : tap == u"tip"     ? WebsiteQuery::Tab::Tip
              : tap == u"task"    ? WebsiteQuery::Tab::Task
                                  : WebsiteQuery::Tab::All;
  query.gid = call.optInt("gid").value_or(0);
  query.hostId = call.optInt("host_id").value_or(0);
  query.words = requestWords(call);
  query.ids = call.intList("ids");
  query.statuses = call.intList("status");
  // Only known orders; anything else falls back to the newest first.
  static const QHash<QString, WebsiteQuery::Order> orders = {
      {QStringLiteral("web.up_time desc"), WebsiteQuery::Order::UpTimeDesc},
      {QStringLiteral("web.up_time asc"), WebsiteQuery::Order::UpTimeAsc},
      {QStringLiteral("web.id desc"), WebsiteQuery::Order::IdDesc},
      {QStringLiteral("web.id asc"), WebsiteQuery::Order::IdAsc},
      {QStringLiteral("web.created_at desc"), WebsiteQuery::Order::CreatedDesc},
  };
  query.order = orders.value(call.text("order_by").trimmed().toLower(), WebsiteQuery::Order::IdDesc);

  if (whole) {
    Json list = Json::array();
    auto &records = list.get_ref<Json::array_t &>();
    const qint64 total =
        visitWebsites(call, query, [&records](const WebsiteNames &site) { records.push_back(pickerRecord(site)); });
    return ok({{"total", total}, {"web_list", std::move(list)}});
  }
  const WebsitePage found = searchWebsites(call, query, page.offset, page.limit);
  const QString select = QStringLiteral("SELECT ") + websiteColumns() +
                         QStringLiteral(" FROM websites w LEFT JOIN web_groups g ON g.id = w.gid");
  Json list = rowsInOrder(call, select, QStringLiteral("w.id"), found.ids,
                          [&call](const QSqlQuery &q) { return websiteFromRow(call, q); });
  return ok({{"total", found.total}, {"web_list", std::move(list)}});
}

Json webGet(Call &call)
{
  const qint64 webId = call.has("web_id") ? call.needInt("web_id") : 0;
  if (webId > 0) {
    settleWebsiteTasks(call);
    Json web = websiteRecord(call, webId);
    if (web.is_null())
      reject(NotFoundCode, QStringLiteral("网站不存在或已删除"));
    return ok({{"web", web}});
  }
  const qint64 hostId = call.has("host_id") ? call.needInt("host_id") : 0;
  const QStringList domains = splitDomains(Json(call.text("domain").toStdString()));
  if (hostId <= 0 || domains.isEmpty())
    reject(BadRequestCode, QStringLiteral("缺少参数: web_id"));
  return ok({{"domain", boundDomain(call, hostId, domains).toStdString()}});
}

Json webTipClear(Call &call)
{
  const QList<qint64> ids = selectedWebsiteIds(call, false);
  Filter filter;
  call.query(QStringLiteral("UPDATE websites SET tip = ''") + whereIdIn(ids, filter), filter.values());
  return ok({{"msg", "消息已清除"}});
}

Json webUpdate(Call &call)
{
  // The one column the list may change for many websites at once.
  if (call.needText("column") != u"gid")
    reject(BadRequestCode, QStringLiteral("不支持修改该字段"));
  const qint64 gid = call.needInt("value");
  if (!call.query(QStringLiteral("SELECT 1 FROM web_groups WHERE id = ?"), {gid}).next())
    reject(NotFoundCode, QStringLiteral("分组不存在或已删除"));
  const QList<qint64> ids = selectedWebsiteIds(call, true);
  Filter filter;
  call.query(QStringLiteral("UPDATE websites SET gid = ?") + whereIdIn(ids, filter),
             QVariantList{gid} + filter.values());
  return ok({{"msg", "分组已修改"}});
}

Json webTaskStop(Call &call)
{
  // Named websites, or every website of the filters that runs a task.
  QList<qint64> ids = call.intList("check_ids");
  if (ids.isEmpty()) {
    settleWebsiteTasks(call);
    Filter filter = websiteFilter(call, false);
    filter.add(QStringLiteral("w.msg <> ''"));
    QSqlQuery q = call.query(QStringLiteral("SELECT w.id FROM websites w") + filter.where(), filter.values());
    ids = idsOf(q);
  }
  stopWebsiteTasks(call, ids);
  return ok({{"msg", "任务已停止"}});
}

Json webSslGet(Call &call)
{
  const qint64 webId = call.needInt("web_id");
  settleWebsiteTasks(call);
  QSqlQuery q = call.query(QStringLiteral("SELECT ssl, ssl_auto FROM websites WHERE id = ?"), {webId});
  if (!q.next())
    reject(NotFoundCode, QStringLiteral("网站不存在或已删除"));
  return ok({{"ssl", q.value(0).toLongLong() != 0}, {"ssl_auto", q.value(1).toLongLong()}});
}

Json webSslApply(Call &call)
{
  const qint64 sslAuto = call.needInt("ssl_auto");
  if (sslAuto == 0 || sslAuto < -3)
    reject(BadRequestCode, QStringLiteral("请选择证书类型"));
  if (sslAuto > 0 && !call.query(QStringLiteral("SELECT 1 FROM cdn_account WHERE id = ?"), {sslAuto}).next())
    reject(NotFoundCode, QStringLiteral("Cloudflare账号不存在"));
  const QList<qint64> ids = selectedWebsiteIds(call, true);
  Filter filter;
  call.query(QStringLiteral("UPDATE websites SET ssl_auto = ?") + whereIdIn(ids, filter),
             QVariantList{sslAuto} + filter.values());
  startTasks(call, ids, [](const SiteFacts &site) {
    WebsiteTask task;
    task.kind = QStringLiteral("ssl");
    task.steps = {QStringLiteral("正在验证域名解析"), QStringLiteral("正在申请SSL证书"),
                  QStringLiteral("正在部署SSL证书")};
    task.durationMs = 5000;
    if (resolves(site.mainDomain))
      task.finalSsl = true;
    else
      task.finalTip = QStringLiteral("SSL证书申请失败：域名%1未解析到当前服务器").arg(site.mainDomain);
    return task;
  });
  return ok({{"msg", "已提交SSL证书申请"}});
}

Json webSslClose(Call &call)
{
  const qint64 webId = call.needInt("web_id");
  if (!call.query(QStringLiteral("SELECT 1 FROM websites WHERE id = ?"), {webId}).next())
    reject(NotFoundCode, QStringLiteral("网站不存在或已删除"));
  call.query(QStringLiteral("UPDATE websites SET ssl_auto = 0 WHERE id = ?"), {webId});
  WebsiteTask task;
  task.kind = QStringLiteral("ssl");
  task.steps = {QStringLiteral("正在关闭HTTPS访问")};
  task.durationMs = 2000;
  task.finalSsl = false;
  startWebsiteTask(call, webId, task);
  return ok({{"msg", "正在关闭SSL"}});
}

Json webDelete(Call &call)
{
  const bool onServer = requestFlag(call, "del_web", false);
  const bool withDatabase = requestFlag(call, "del_db", false);
  if (withDatabase && !onServer)
    reject(BadRequestCode, QStringLiteral("删除数据库需同时删除服务器上的网站"));
  const QList<qint64> ids = selectedWebsiteIds(call, true);
  if (!onServer) {
    deleteWebsites(call, ids);
    return ok({{"msg", "网站已删除"}});
  }
  // The server's copy goes as a task; the record follows once it is done.
  startTasks(call, ids, [withDatabase](const SiteFacts &) {
    WebsiteTask task;
    task.kind = QStringLiteral("delete");
    task.steps = {QStringLiteral("正在删除服务器上的网站")};
    if (withDatabase)
      task.steps.append(QStringLiteral("正在删除网站数据库"));
    task.durationMs = 3000;
    task.removeWhenDone = true;
    return task;
  });
  return ok({{"msg", "正在删除网站"}});
}

// ---- pictures and sample data ------------------------------------------------------------------

// A 60 px application logo: a disc of the program's colour on white.
QByteArray drawAppLogo(quint32 colour)
{
  constexpr int side = 60;
  QList<quint32> pixels;
  pixels.reserve(side * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double dx = x - 29.5, dy = y - 29.5, r = dx * dx + dy * dy;
      pixels.append(r <= 27.0 * 27.0 ? (r <= 12.0 * 12.0 ? 0xFFFFFFu : colour) : 0xFFFFFFu);
    }
  return encodePng(side, side, pixels);
}

void addPictures(Registry &r)
{
  r.addStatic(
      QStringLiteral("/logo/wordpress-60.png"), [] { return drawAppLogo(0x21759B); }, QByteArrayLiteral("image/png"));
  r.addStatic(
      QStringLiteral("/logo/zblog-60.png"), [] { return drawAppLogo(0x1E88E5); }, QByteArrayLiteral("image/png"));
  r.addStatic(
      QStringLiteral("/logo/eyoucms-60.png"), [] { return drawAppLogo(0xF57C00); }, QByteArrayLiteral("image/png"));
  const int hues[] = {210, 150, 24, 280};
  for (int i = 0; i < 4; ++i)
    r.addStatic(
        QStringLiteral("/static/websites/shot_%1.png").arg(i + 1),
        [hue = hues[i], i] { return drawPackCover(hue, i % 3); }, QByteArrayLiteral("image/png"));
}

// Two servers with a handful of websites in every state the list shows, two ad codes and two link
// groups: only into a database that has no servers and no websites yet.
void addSampleData(Call &call)
{
  if (!call.backend.options().sampleData)
    return;
  if (call.query(QStringLiteral("SELECT 1 FROM host LIMIT 1")).next() ||
      call.query(QStringLiteral("SELECT 1 FROM websites LIMIT 1")).next())
    return;
  const qint64 now = nowSecs();
  const struct {
    const char *name, *alias, *os;
  } hosts[] = {{"203.0.113.21", "香港-01", "Debian GNU/Linux 12"}, {"198.51.100.45", "美西-02", "Ubuntu 22.04.4 LTS"}};
  QList<qint64> hostIds;
  for (const auto &host : hosts) {
    QSqlQuery q = call.query(
        QStringLiteral(
            "INSERT INTO host (name, alias, port, user, password, panel_name, os, panel_url, config, add_time) "
            "VALUES (?, ?, 22, 'root', ?, 'bt', ?, ?, '{}', ?)"),
        {QString::fromLatin1(host.name), QString::fromUtf8(host.alias),
         call.backend.seal(QStringLiteral("sample-password")), QString::fromLatin1(host.os),
         QStringLiteral("https://%1:8888/sample").arg(QLatin1String(host.name)), now});
    hostIds.append(q.lastInsertId().toLongLong());
  }
  const struct {
    const char *domain, *title, *app;
    int host, gid, ssl, sslAuto, status;
    const char *image, *tip;
  } sites[] = {
      {"www.lvye-tea.com;lvye-tea.com", "绿野茶园", "WordPress", 0, 2, 1, -1, 1, "/static/websites/shot_1.png", ""},
      {"blog.mingri.net", "明日博客", "ZBlog", 0, 3, 0, 0, 1, "/static/websites/shot_2.png", ""},
      {"www.xinhe-jixie.com", "鑫和机械制造", "EYouCms", 1, 2, 0, -2, 1, "/static/websites/shot_3.png",
       "SSL证书申请失败：域名未解析到当前服务器"},
      {"news.tianqi-zixun.cn", "news.tianqi-zixun.cn", "WordPress", 1, 1, 1, 3, 1, "", ""},
      {"www.haoyun-shop.com", "好运生鲜商城", "EYouCms", 0, 2, 0, 0, 1, "/static/websites/shot_4.png", ""},
      {"demo.xiaoyu.site", "小雨测试站", "", 1, 1, 0, 0, 0, "", ""},
  };
  for (const auto &site : sites)
    addWebsite(call, {{"domain", site.domain},
                      {"title", site.title},
                      {"app_base", site.app},
                      {"host_id", hostIds[site.host]},
                      {"host_name", hosts[site.host].name},
                      {"gid", site.gid},
                      {"ssl", site.ssl},
                      {"ssl_auto", site.sslAuto},
                      {"status", site.status},
                      {"image", site.image},
                      {"tip", site.tip}});
  call.query(
      QStringLiteral("INSERT INTO code_web (base, name, setup, script, created_at) VALUES "
                     "('右侧栏广告', '右侧栏广告-夏季促销', '{}', '', ?), ('自定义', '自定义-统计代码', '{}', '', ?)"),
      {now, now});
  call.query(QStringLiteral(
      "INSERT INTO code_link (gid, txt, href) VALUES "
      "(250601093000, '绿茶', 'https://www.lvye-tea.com/'), (250601093000, '茶具', 'https://www.lvye-tea.com/tools'),"
      "(250612150500, '生鲜配送', 'https://www.haoyun-shop.com/')"));
}

} // namespace

bool requestFlag(const Call &call, const char *key, bool fallback)
{
  if (!call.has(key))
    return fallback;
  const QString text = call.text(key).trimmed().toLower();
  if (text == u"true" || text == u"1")
    return true;
  if (text == u"false" || text == u"0" || text.isEmpty())
    return false;
  reject(BadRequestCode, QStringLiteral("参数格式错误: %1").arg(QLatin1String(key)));
}

QStringList requestWords(const Call &call)
{
  QStringList words;
  QSet<QString> seen;
  QStringList items = call.list("keywords");
  if (call.has("keyword"))
    items += call.text("keyword").split(u' ', Qt::SkipEmptyParts);
  for (const QString &item : items) {
    const QString word = item.trimmed();
    if (!word.isEmpty() && !seen.contains(word)) {
      seen.insert(word);
      words.append(word);
    }
  }
  Filter::checkWords(words);
  return words;
}

QList<qint64> selectedWebsiteIds(const Call &call, bool withTap)
{
  const bool checkAll = requestFlag(call, "check_all", false);
  const QList<qint64> checkIds = call.intList("check_ids");
  const QList<qint64> uncheckIds = call.intList("uncheck_ids");
  Filter filter;
  if (checkAll) {
    filter = websiteFilter(call, withTap);
    filter.idNotIn(QStringLiteral("w.id"), uncheckIds);
  } else {
    if (checkIds.isEmpty())
      reject(BadRequestCode, QStringLiteral("请勾选需要操作的网站"));
    filter.idIn(QStringLiteral("w.id"), checkIds);
  }
  settleWebsiteTasks(call);
  QSqlQuery q =
      call.query(QStringLiteral("SELECT w.id FROM websites w") + filter.where() + QStringLiteral(" ORDER BY w.id"),
                 filter.values());
  const QList<qint64> ids = idsOf(q);
  if (ids.isEmpty())
    reject(NotFoundCode, QStringLiteral("所选网站不存在或已删除"));
  return ids;
}

void registerWebsiteMethods(Registry &r)
{
  addPictures(r);

  r.addMigration(5, QStringLiteral("websites_search_indexes"), [](Call &call) {
    for (const char *statement : searchIndexes)
      call.query(QString::fromUtf8(statement));
  });
  r.addMigration(6, QStringLiteral("websites_task_endings"), [](Call &call) {
    QSet<QString> columns;
    QSqlQuery q = call.query(QStringLiteral("SELECT name FROM pragma_table_info('web_tasks')"));
    while (q.next())
      columns.insert(q.value(0).toString());
    if (!columns.contains(QStringLiteral("final_ssl")))
      call.query(QStringLiteral("ALTER TABLE web_tasks ADD COLUMN final_ssl INTEGER"));
    if (!columns.contains(QStringLiteral("remove_when_done")))
      call.query(QStringLiteral("ALTER TABLE web_tasks ADD COLUMN remove_when_done INTEGER NOT NULL DEFAULT 0"));
  });
  r.addMigration(7, QStringLiteral("websites_samples"), addSampleData);
  r.addMigration(20, QStringLiteral("websites_change_counter"), addWebsiteChangeCounter);
  r.addMigration(21, QStringLiteral("websites_change_log"), addWebsiteChangeLog);

  r.add(QStringLiteral("web.group.search"), webGroupSearch, Access::Reads);
  r.add(QStringLiteral("web.search"), webSearch, Access::Reads);
  r.add(QStringLiteral("web.get"), webGet, Access::Reads);
  r.add(QStringLiteral("web.tip.clear"), webTipClear, Cost::Slow);
  r.add(QStringLiteral("web.update"), webUpdate, Cost::Slow);
  r.add(QStringLiteral("web.task.stop"), webTaskStop, Cost::Slow);
  r.add(QStringLiteral("web.ssl.get"), webSslGet, Access::Reads);
  r.add(QStringLiteral("web.ssl.apply"), webSslApply, Cost::Slow);
  r.add(QStringLiteral("web.ssl.close"), webSslClose);
  r.add(QStringLiteral("web.delete"), webDelete, Cost::Slow);
}

} // namespace standin

#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace standin {

namespace {

// ---- tables ----------------------------------------------------------------------------------

const char *const coreSchema[] = {
  // Article categories: a tree keyed by uni_key (6 characters per level).
  "CREATE TABLE IF NOT EXISTS article_cates ("
  " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, parent_id INTEGER NOT NULL DEFAULT 0,"
  " uni_key TEXT NOT NULL UNIQUE, sort INTEGER NOT NULL DEFAULT 0)",
  "INSERT INTO article_cates (id, name, parent_id, uni_key, sort)"
  " SELECT * FROM (VALUES"
  " (1, '新闻资讯', 0, 'k3m9q2', 1), (2, '行业动态', 1, 'k3m9q2a7f4x1', 1), (3, '公司新闻', 1, 'k3m9q2c8n5w6', 2),"
  " (4, '产品中心', 0, 'p5t2h8', 2), (5, '热门产品', 4, 'p5t2h8r1v7d3', 1),"
  " (6, '技术文章', 0, 'z7b4e1', 3))"
  " WHERE NOT EXISTS (SELECT 1 FROM article_cates)",

  // Websites, their domains (one row per domain, for the per-server domain check) and groups.
  "CREATE TABLE IF NOT EXISTS web_groups ("
  " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, sort INTEGER NOT NULL DEFAULT 0)",
  "INSERT INTO web_groups (id, name, sort) SELECT * FROM (VALUES (1, '默认分组', 1), (2, '企业站', 2), (3, '博客站', 3))"
  " WHERE NOT EXISTS (SELECT 1 FROM web_groups)",
  "CREATE TABLE IF NOT EXISTS websites ("
  " id INTEGER PRIMARY KEY AUTOINCREMENT, domain TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',"
  " gid INTEGER NOT NULL DEFAULT 0, host_id INTEGER NOT NULL DEFAULT 0, host_name TEXT NOT NULL DEFAULT '',"
  " image TEXT NOT NULL DEFAULT '', app_base TEXT NOT NULL DEFAULT '', app_pack TEXT NOT NULL DEFAULT '',"
  " ssl INTEGER NOT NULL DEFAULT 0, ssl_auto INTEGER NOT NULL DEFAULT 0, status INTEGER NOT NULL DEFAULT 1,"
  " msg TEXT NOT NULL DEFAULT '', tip TEXT NOT NULL DEFAULT '', up_time INTEGER NOT NULL DEFAULT 0,"
  " created_at INTEGER NOT NULL DEFAULT 0)",
  "CREATE TABLE IF NOT EXISTS web_domains ("
  " web_id INTEGER NOT NULL REFERENCES websites(id) ON DELETE CASCADE, host_id INTEGER NOT NULL,"
  " domain TEXT NOT NULL, UNIQUE (host_id, domain))",

  // Running backend tasks of websites (see WebsiteTask).
  "CREATE TABLE IF NOT EXISTS web_tasks ("
  " web_id INTEGER PRIMARY KEY REFERENCES websites(id) ON DELETE CASCADE, kind TEXT NOT NULL,"
  " started_ms INTEGER NOT NULL, duration_ms INTEGER NOT NULL, steps TEXT NOT NULL,"
  " final_tip TEXT NOT NULL DEFAULT '', final_status INTEGER)",

};

// ---- small helpers ---------------------------------------------------------------------------

Json requireAccount(const Call &call)
{
  const qint64 id = call.needInt("api_id");
  Json account = apiAccountRecord(call, id);
  if (account.is_null())
    reject(NotFoundCode, QStringLiteral("AI账号不存在，请重新选择"));
  return account;
}

// Keywords of a search: blank and repeated items are ignored.
QStringList searchWords(const Call &call)
{
  QStringList words;
  QSet<QString> seen;
  for (const QString &w : call.list("keywords")) {
    const QString word = w.trimmed();
    if (!word.isEmpty() && !seen.contains(word)) {
      seen.insert(word);
      words.append(word);
    }
  }
  return words;
}

// ---- api.* -----------------------------------------------------------------------------------

Json apiInit(Call &call)
{
  call.needInt("agent_id");
  call.backend.markInitialised();
  // Without the online account site, a forgotten password takes the local road (an e-mailed code,
  // kept in mail_outbox); the browser road is a stand-in option.
  return ok({{"config",
              {{"site_url", "https://www.tarvik.example"},
               {"logo", ""},
               {"show_version", true},
               {"open_user_api", call.backend.options().openUserApi},
               {"auto_upgrade", false}}}});
}

Json apiPidGet(Call &)
{
  return ok({{"pid", QCoreApplication::applicationPid()}});
}

Json apiExit(Call &)
{
  return ok();
}

// ---- article.cate.search ---------------------------------------------------------------------

Json articleCateSearch(Call &call)
{
  QSqlQuery q = call.query(QStringLiteral("SELECT id, name, parent_id, uni_key, sort FROM article_cates ORDER BY uni_key"));
  Json all = rowsToJson(q);
  QHash<QString, QString> nameByKey;
  for (const Json &c : all)
    nameByKey.insert(QString::fromStdString(c["uni_key"].get<std::string>()), QString::fromStdString(c["name"].get<std::string>()));

  const QStringList words = searchWords(call);
  QSet<QString> shown; // matching entries and their ancestors, so the tree stays whole
  for (const Json &c : all) {
    const QString name = QString::fromStdString(c["name"].get<std::string>());
    const bool matches = std::all_of(words.cbegin(), words.cend(),
                                     [&](const QString &w) { return name.contains(w, Qt::CaseInsensitive); });
    if (!matches)
      continue;
    QString key = QString::fromStdString(c["uni_key"].get<std::string>());
    while (!key.isEmpty()) {
      shown.insert(key);
      key.chop(6);
    }
  }

  Json list = Json::array();
  for (Json c : all) {
    const QString key = QString::fromStdString(c["uni_key"].get<std::string>());
    if (!shown.contains(key))
      continue;
    Json path = Json::array();
    for (int len = 6; len <= key.size(); len += 6)
      path.push_back(nameByKey.value(key.left(len)).toStdString());
    c["path"] = path;
    list.push_back(c);
  }
  return ok({{"cate_list", list}});
}

// ---- article.keywords.take ---------------------------------------------------------------

// The most frequent terms of a text: Latin words, and two-character runs of Chinese text.
Json aiKeywordsTake(Call &call)
{
  requireAccount(call);
  const QString content = call.text("content");
  if (content.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("文章内容不能为空"));

  static const QSet<QString> stop = {"the", "and", "for", "with", "that", "this", "are", "was", "from", "you",
                                     "我们", "他们", "你们", "一个", "这个", "那个", "没有", "可以", "因为", "所以",
                                     "但是", "如果", "就是", "还是", "已经", "自己", "什么", "进行"};
  QHash<QString, int> counts;
  QList<QString> order;
  auto count = [&](const QString &term) {
    if (stop.contains(term.toLower()))
      return;
    if (!counts.contains(term))
      order.append(term);
    ++counts[term];
  };
  static const QRegularExpression latin(QStringLiteral("[A-Za-z][A-Za-z0-9]{2,}"));
  for (auto it = latin.globalMatch(content); it.hasNext();)
    count(it.next().captured(0));
  static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]{2,}"));
  for (auto it = han.globalMatch(content); it.hasNext();) {
    const QString run = it.next().captured(0);
    for (int i = 0; i + 2 <= run.size(); ++i) {
      const QString pair = run.mid(i, 2);
      // pairs across a particle ("的", "是", ...) are rarely words
      static const QString particles = QStringLiteral("的是了和在有与及等也就都而或这那为把被从向对以之其中很最一种");
      if (particles.contains(pair[0]) || particles.contains(pair[1]))
        continue;
      count(pair);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) { return counts[a] > counts[b]; });
  Json keywords = Json::array();
  for (const QString &term : order.mid(0, 5))
    keywords.push_back(term.toStdString());
  return ok({{"keywords", keywords}});
}

} // namespace

void registerCoreMethods(Registry &r)
{
  for (const char *statement : coreSchema)
    r.addSchema(QString::fromUtf8(statement));

  r.add(QStringLiteral("api.init"), apiInit);
  r.add(QStringLiteral("api.pid.get"), apiPidGet);
  r.add(QStringLiteral("api.exit"), apiExit);
  r.add(QStringLiteral("article.cate.search"), articleCateSearch);
  r.add(QStringLiteral("article.keywords.take"), aiKeywordsTake);
}

} // namespace standin

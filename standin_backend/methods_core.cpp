#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace standin {

namespace {

// ---- tables ----------------------------------------------------------------------------------

const char *const coreSchema[] = {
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

  // Remembered AI instructions ("历史指令"), per kind of form.
  "CREATE TABLE IF NOT EXISTS script_history ("
  " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, content TEXT NOT NULL, created_at INTEGER NOT NULL)",
};

constexpr int kHistoryPerName = 50;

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

// ---- AI helpers ------------------------------------------------------------------------------

// The subject of a prompt: the text after "关于" or the prompt's first clause, without filler.
QString promptTopic(const QString &ask)
{
  QString text = ask;
  static const QRegularExpression about(QStringLiteral("关于([^，。,.;；！!？?\\n]{1,16}?)的"));
  if (const auto m = about.match(text); m.hasMatch())
    return m.captured(1).trimmed();
  static const QRegularExpression clause(QStringLiteral("[，。,.;；！!？?\\n]"));
  text = text.section(clause, 0, 0);
  static const QRegularExpression filler(
    QStringLiteral("^(请|帮我|帮忙|给我|为|替|生成|制作|做|写|一个|一家|一些|几个|\\d+个|的)+"));
  text.remove(filler);
  static const QRegularExpression tail(QStringLiteral("(生成|网站|官网|站点|标题|的)+$"));
  text.remove(tail);
  text = text.trimmed();
  if (text.size() > 12)
    text = text.left(12);
  return text;
}

QStringList chineseTitles(const QString &topic, int count)
{
  const QString t = topic.isEmpty() ? QStringLiteral("品质生活") : topic;
  const QStringList patterns = {
    QStringLiteral("%1网"), QStringLiteral("%1资讯中心"), QStringLiteral("%1之家"), QStringLiteral("%1官方网站"),
    QStringLiteral("%1服务平台"), QStringLiteral("%1百科"), QStringLiteral("%1在线"), QStringLiteral("%1精选"),
    QStringLiteral("%1指南"), QStringLiteral("%1研究院"), QStringLiteral("优选%1"), QStringLiteral("%1交流社区"),
    QStringLiteral("%1知识库"), QStringLiteral("%1行业网"), QStringLiteral("%1导航"), QStringLiteral("%1商城"),
  };
  QStringList titles;
  const int offset = QRandomGenerator::global()->bounded(int(patterns.size()));
  for (int i = 0; i < count; ++i) {
    QString title = patterns[(offset + i) % patterns.size()].arg(t);
    if (i >= patterns.size())
      title += QString::number(i / patterns.size() + 1);
    titles.append(title);
  }
  return titles;
}

QStringList englishTitles(const QString &ask, int count)
{
  static const QStringList first = {"Green", "Blue", "Golden", "Bright", "Urban", "Silver", "Summit", "Harbor",
                                    "Maple", "Cedar", "Nova", "Pioneer", "Crystal", "Sunrise", "Evergreen", "Oak"};
  static const QStringList second = {"Valley", "Point", "Leaf", "Stone", "Bridge", "Field", "Peak", "River",
                                     "Garden", "Light", "Path", "Harvest"};
  static const QStringList third = {"Studio", "Hub", "Journal", "Guide", "Works", "Insights", "Collective",
                                    "Daily", "Lab", "Market", "Co.", "Review"};
  // Latin words of the prompt (a brand or product) lead the titles when there are any.
  static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9]{2,}"));
  QString lead;
  for (auto it = word.globalMatch(ask); it.hasNext();) {
    const QString w = it.next().captured(0);
    if (w.compare(u"AI", Qt::CaseInsensitive) != 0) {
      lead = w.left(1).toUpper() + w.mid(1);
      break;
    }
  }
  QStringList titles;
  auto *rng = QRandomGenerator::global();
  for (int guard = 0; titles.size() < count && guard < count * 20; ++guard) {
    const QString head = lead.isEmpty() ? first[rng->bounded(int(first.size()))] : lead;
    const QString title = head + u' ' + second[rng->bounded(int(second.size()))] + u' ' + third[rng->bounded(int(third.size()))];
    if (!titles.contains(title))
      titles.append(title);
  }
  return titles;
}

Json aiTitleMake(Call &call)
{
  requireAccount(call);
  const QStringList asks = call.list("ask");
  const QString ask = asks.join(u'\n');
  if (ask.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入生成标题的提示"));

  int count = 10;
  static const QRegularExpression number(QStringLiteral("(\\d+)\\s*(个|条|篇|titles?)"));
  if (const auto m = number.match(ask); m.hasMatch())
    count = std::clamp(m.captured(1).toInt(), 1, 50);

  static const QRegularExpression english(QStringLiteral("英文|英语|English"), QRegularExpression::CaseInsensitiveOption);
  const QString topic = promptTopic(asks.isEmpty() ? QString() : asks.first());
  const QStringList titles = english.match(ask).hasMatch() ? englishTitles(ask, count) : chineseTitles(topic, count);
  Json list = Json::array();
  for (const QString &t : titles)
    list.push_back(t.toStdString());
  return ok({{"title_list", list}});
}

Json aiCheck(Call &call)
{
  const QString prompt = call.text("prompt");
  if (prompt.trimmed().isEmpty())
    return fail(BadRequestCode, QStringLiteral("指令不能为空，请填写后再试"));
  if (prompt.size() > 20000)
    return fail(BadRequestCode, QStringLiteral("指令过长，请精简到20000字以内"));
  static const QStringList banned = {QStringLiteral("赌博"), QStringLiteral("博彩"), QStringLiteral("色情"),
                                     QStringLiteral("毒品"), QStringLiteral("枪支")};
  for (const QString &word : banned)
    if (prompt.contains(word))
      return fail(BadRequestCode, QStringLiteral("指令包含违规内容「%1」，请修改后再试").arg(word));
  return ok();
}

// ---- script.history.* ------------------------------------------------------------------------

// A one-line label for the picker: the time and the start of what was remembered.
QString historyTitle(const QString &content, qint64 createdAt)
{
  QString summary;
  const Json script = parseJsonBounded(content.toStdString()).value_or(Json());
  if (script.is_object()) {
    for (const char *key : {"script_title", "title", "script", "prompt", "ask"}) {
      const auto it = script.find(key);
      if (it != script.end() && it->is_string() && !it->get<std::string>().empty()) {
        summary = QString::fromStdString(it->get<std::string>());
        break;
      }
    }
  } else {
    summary = content;
  }
  summary = summary.simplified();
  if (summary.size() > 24)
    summary = summary.left(24) + QStringLiteral("…");
  const QString time = QDateTime::fromSecsSinceEpoch(createdAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  return summary.isEmpty() ? time : time + u' ' + summary;
}

Json scriptHistoryAdd(Call &call)
{
  const QString name = call.needNonEmpty("name");
  const Json script = call.has("script") ? call.req.at("script") : Json();
  QString content;
  if (script.is_object() || script.is_array())
    content = QString::fromStdString(script.dump());
  else
    content = call.needText("script");
  if (content.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("指令内容不能为空"));

  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // The same instruction again only moves to the top.
  call.query(QStringLiteral("DELETE FROM script_history WHERE name = ? AND content = ?"), {name, content});
  QSqlQuery insert = call.query(QStringLiteral("INSERT INTO script_history (name, content, created_at) VALUES (?, ?, ?)"),
                                {name, content, now});
  const qint64 id = insert.lastInsertId().toLongLong();
  call.query(QStringLiteral("DELETE FROM script_history WHERE name = ? AND id NOT IN "
                            "(SELECT id FROM script_history WHERE name = ? ORDER BY id DESC LIMIT ?)"),
             {name, name, kHistoryPerName});
  return ok({{"id", id}});
}

Json scriptHistorySearch(Call &call)
{
  const QString name = call.needNonEmpty("name");
  QSqlQuery q = call.query(QStringLiteral("SELECT id, content, created_at FROM script_history WHERE name = ? ORDER BY id DESC"), {name});
  Json list = Json::array();
  while (q.next()) {
    const QString content = q.value(1).toString();
    const qint64 createdAt = q.value(2).toLongLong();
    list.push_back({{"id", q.value(0).toLongLong()},
                    {"title", historyTitle(content, createdAt).toStdString()},
                    {"content", content.toStdString()},
                    {"created_at", createdAt}});
  }
  return ok({{"script_list", list}});
}

Json scriptHistoryDelete(Call &call)
{
  const qint64 id = call.needInt("id");
  QSqlQuery q = call.query(QStringLiteral("DELETE FROM script_history WHERE id = ?"), {id});
  if (q.numRowsAffected() <= 0)
    reject(NotFoundCode, QStringLiteral("历史指令不存在或已删除"));
  return ok();
}

} // namespace

void registerCoreMethods(Registry &r)
{
  for (const char *statement : coreSchema)
    r.addSchema(QString::fromUtf8(statement));

  r.add(QStringLiteral("api.init"), apiInit);
  r.add(QStringLiteral("api.pid.get"), apiPidGet);
  r.add(QStringLiteral("api.exit"), apiExit);
  r.add(QStringLiteral("ai.title.make"), aiTitleMake);
  r.add(QStringLiteral("ai.check"), aiCheck);
  r.add(QStringLiteral("script.history.add"), scriptHistoryAdd);
  r.add(QStringLiteral("script.history.search"), scriptHistorySearch);
  r.add(QStringLiteral("script.history.delete"), scriptHistoryDelete);
}

} // namespace standin

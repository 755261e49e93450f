// AI site building: titles from a prompt, the vetting of prompts, the remembered instructions
// ("历史指令") and the generated sites themselves, whose preview pages the stand-in serves over
// HTTP. Nothing here reaches a provider: the output is made from the request alone, so the same
// request gives the same titles and the same page.

#include "standin_backend/clock.h"
#include "standin_backend/standin.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

namespace standin {

namespace {

// Each script_history row belongs to the form kind in `name`. An ai_sites row counts as installed
// once its id, as text, is the `app_pack` of a website whose `app_base` is 'AiBuild';
// dropUninstalled relies on that link.
const char *const aiBuildSchema[] = {
    // Remembered AI instructions ("历史指令"), per kind of form.
    "CREATE TABLE IF NOT EXISTS script_history ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, content TEXT NOT NULL, created_at INTEGER NOT NULL)",
    // Sites written by "web.ai.build", waiting to be installed by "web.add" (`app_pack` = the id).
    "CREATE TABLE IF NOT EXISTS ai_sites ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, domain TEXT NOT NULL, title TEXT NOT NULL, gid INTEGER NOT NULL,"
    " host_id INTEGER NOT NULL, lang TEXT NOT NULL, style TEXT NOT NULL, color TEXT NOT NULL, layout TEXT NOT NULL,"
    " script TEXT NOT NULL, script_link TEXT NOT NULL, account_id INTEGER NOT NULL, html TEXT NOT NULL,"
    " created_at INTEGER NOT NULL)",
};

// The most instructions kept per `name`. After every insert, scriptHistoryAdd deletes that name's
// rows that fall outside the newest this many ids.
constexpr int kHistoryPerName = 50;
constexpr int kBuildDelayMs = 700; // a provider takes its time; the page shows its progress meanwhile
// Counted in QString UTF-16 units: a prompt of 20001 units is refused on length alone.
constexpr int kMaxPromptLength = 20000;
// Shared by the page registration and previewAddress. previewPage's own regular expression spells
// the same path out literally, so both have to change together.
const QString previewPrefix = QStringLiteral("/ai_preview/");

// ---- prompts ---------------------------------------------------------------------------------

// Why a prompt cannot be sent to a provider; empty when it can.
QString promptRefusal(const QString &prompt)
{
  // Length is checked before the word list, so an overlong prompt gets the length message even
  // when it also holds a banned word.
  if (prompt.size() > kMaxPromptLength)
    return QStringLiteral("指令过长，请精简到20000字以内");
  static const QStringList banned = {QStringLiteral("赌博"), QStringLiteral("博彩"), QStringLiteral("色情"),
                                     QStringLiteral("毒品"), QStringLiteral("枪支")};
  // Plain substring search in list order. The refusal names the first listed word that occurs
  // anywhere in the prompt, not the first one in the text.
  for (const QString &word : banned)
    if (prompt.contains(word))
      return QStringLiteral("指令包含违规内容「%1」，请修改后再试").arg(word);
  return {};
}

// Reads the id from request field `key` and only checks that the account exists. Unlike
// requireWritingAccount, it looks at neither type nor status.
Json requireAccount(const Call &call, const char *key)
{
  Json account = apiAccountRecord(call, call.needInt(key));
  if (account.is_null())
    reject(NotFoundCode, QStringLiteral("AI账号不存在，请重新选择"));
  return account;
}

// The same prompt gives the same titles.
QRandomGenerator promptRandom(const QString &ask)
{
  // The seed is the prompt's qHash cut to 32 bits. Two equal asks start the generator from the
  // same state and draw the same sequence.
  return QRandomGenerator(quint32(qHash(ask)));
}

// The subject of a prompt: the text after "关于" or the prompt's first clause, without filler.
QString promptTopic(const QString &ask)
{
  QString text = ask;
  // The lazy run stops at the first 的 after 关于 and never crosses punctuation. For example,
  // "关于茶叶的网站" yields "茶叶".
  static const QRegularExpression about(QStringLiteral("关于([^，。,.;；！!？?\\n]{1,16}?)的"));
  if (const auto m = about.match(text); m.hasMatch())
    return m.captured(1).trimmed();
  static const QRegularExpression clause(QStringLiteral("[，。,.;；！!？?\\n]"));
  // Keeps only the text before the first punctuation mark or newline.
  text = text.section(clause, 0, 0);
  static const QRegularExpression filler(
      QStringLiteral("^(请|帮我|帮忙|给我|为|替|生成|制作|做|写|一个|一家|一些|几个|\\d+个|的)+"));
  // The alternation repeats, so a whole run of leading filler goes at once. For example,
  // "帮我生成茶叶网站标题" loses "帮我生成", then the tail step strips "网站标题", leaving "茶叶".
  text.remove(filler);
  static const QRegularExpression tail(QStringLiteral("(生成|网站|官网|站点|标题|的)+$"));
  text.remove(tail);
  text = text.trimmed();
  // Topics longer than 12 UTF-16 units are cut to their first 12.
  if (text.size() > 12)
    text = text.left(12);
  return text;
}

QStringList chineseTitles(const QString &topic, int count, QRandomGenerator &rng)
{
  // A prompt that leaves no topic gets a fixed default subject instead, so titles never consist of
  // a bare pattern.
  const QString t = topic.isEmpty() ? QStringLiteral("品质生活") : topic;
  const QStringList patterns = {
      QStringLiteral("%1网"),       QStringLiteral("%1资讯中心"), QStringLiteral("%1之家"),
      QStringLiteral("%1官方网站"), QStringLiteral("%1服务平台"), QStringLiteral("%1百科"),
      QStringLiteral("%1在线"),     QStringLiteral("%1精选"),     QStringLiteral("%1指南"),
      QStringLiteral("%1研究院"),   QStringLiteral("优选%1"),     QStringLiteral("%1交流社区"),
      QStringLiteral("%1知识库"),   QStringLiteral("%1行业网"),   QStringLiteral("%1导航"),
      QStringLiteral("%1商城"),
  };
  QStringList titles;
  // The generator chooses only the starting pattern; the rest follow in table order and wrap
  // around. With count 20 and offset 5, titles 0–15 use patterns 5…15 then 0…4. Titles 16–19 reuse
  // patterns 5…8 with the suffix "2" (16/16+1).
  const int offset = rng.bounded(int(patterns.size()));
  for (int i = 0; i < count; ++i) {
    QString title = patterns[(offset + i) % patterns.size()].arg(t);
    if (i >= patterns.size())
      title += QString::number(i / patterns.size() + 1);
    titles.append(title);
  }
  return titles;
}

QStringList englishTitles(const QString &ask, int count, QRandomGenerator &rng)
{
  static const QStringList first = {"Green", "Blue",  "Golden", "Bright",  "Urban",   "Silver",  "Summit",    "Harbor",
                                    "Maple", "Cedar", "Nova",   "Pioneer", "Crystal", "Sunrise", "Evergreen", "Oak"};
  static const QStringList second = {"Valley", "Point", "Leaf",   "Stone", "Bridge", "Field",
                                     "Peak",   "River", "Garden", "Light", "Path",   "Harvest"};
  static const QStringList third = {"Studio",     "Hub",   "Journal", "Guide",  "Works", "Insights",
                                    "Collective", "Daily", "Lab",     "Market", "Co.",   "Review"};
  // Latin words of the prompt (a brand or product) lead the titles when there are any.
  static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9]{2,}"));
  // Holds the first Latin word of three or more characters other than AI or English, with its
  // first letter upper-cased; for example, "acme" becomes "Acme".
  QString lead;
  for (auto it = word.globalMatch(ask); it.hasNext();) {
    const QString w = it.next().captured(0);
    if (w.compare(u"AI", Qt::CaseInsensitive) != 0 && w.compare(u"English", Qt::CaseInsensitive) != 0) {
      lead = w.left(1).toUpper() + w.mid(1);
      break;
    }
  }
  QStringList titles;
  // Repeated titles are skipped, and the guard stops after count×20 draws. The reply can therefore
  // hold fewer titles than asked. With a fixed lead word only 12×12 = 144 distinct titles exist.
  for (int guard = 0; titles.size() < count && guard < count * 20; ++guard) {
    const QString head = lead.isEmpty() ? first[rng.bounded(int(first.size()))] : lead;
    const QString title =
        head + u' ' + second[rng.bounded(int(second.size()))] + u' ' + third[rng.bounded(int(third.size()))];
    if (!titles.contains(title))
      titles.append(title);
  }
  return titles;
}

// `ask` is one text or a list of texts; the last number of titles asked for counts (the
// instruction that names it comes after the operator's own text).
Json aiTitleMake(Call &call)
{
  // Only the account's existence matters here; the record itself is discarded.
  requireAccount(call, "api_id");
  const QStringList asks = call.list("ask");
  // All texts are joined, so the count, the English switch and the banned words are searched
  // across every text. The topic, by contrast, comes from the first text only.
  const QString ask = asks.join(u'\n');
  if (ask.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("请输入生成标题的提示"));
  if (const QString refusal = promptRefusal(ask); !refusal.isEmpty())
    reject(BadRequestCode, refusal);

  int count = 10;
  // Each match overwrites the count, so the last number wins, clamped to 1–50. For example,
  // "写5个……共20条" gives 20, "0个" gives 1 and "80 titles" gives 50.
  static const QRegularExpression number(QStringLiteral("(\\d+)\\s*(个|条|篇|titles?)"));
  for (auto it = number.globalMatch(ask); it.hasNext();)
    count = std::clamp(it.next().captured(1).toInt(), 1, 50);

  // Any mention of English anywhere switches to English titles. These are built from the whole ask
  // and ignore the topic.
  static const QRegularExpression english(QStringLiteral("英文|英语|English"),
                                          QRegularExpression::CaseInsensitiveOption);
  QRandomGenerator rng = promptRandom(ask);
  const QString topic = promptTopic(asks.isEmpty() ? QString() : asks.first());
  const QStringList titles =
      english.match(ask).hasMatch() ? englishTitles(ask, count, rng) : chineseTitles(topic, count, rng);
  Json list = Json::array();
  for (const QString &t : titles)
    list.push_back(t.toStdString());
  return ok({{"title_list", list}});
}

Json aiCheck(Call &call)
{
  // An empty prompt (an optional instruction left blank) has nothing to refuse.
  const QString prompt = call.text("prompt");
  // A refusal is returned through fail() instead of reject(), with the same code and message.
  if (const QString refusal = promptRefusal(prompt); !refusal.isEmpty())
    return fail(BadRequestCode, refusal);
  return ok();
}

// ---- script.history.* ------------------------------------------------------------------------

// A one-line label for the picker: the time and the start of what was remembered.
QString historyTitle(const QString &content, qint64 createdAt)
{
  QString summary;
  // Content that parses as an object is searched for the first non-empty string under these keys,
  // in this order. Arrays, other JSON values and text that does not parse are shown as the raw
  // content.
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
  // A 30-character summary, for example, becomes its first 24 characters plus an ellipsis;
  // whitespace runs were already collapsed to single spaces.
  if (summary.size() > 24)
    summary = summary.left(24) + QStringLiteral("…");
  // When nothing could be summarised, the label is the timestamp alone.
  const QString time = QDateTime::fromSecsSinceEpoch(createdAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  return summary.isEmpty() ? time : time + u' ' + summary;
}

Json scriptHistoryAdd(Call &call)
{
  const QString name = call.needNonEmpty("name");
  // An object or array in `script` is stored as its JSON dump, which lets historyTitle read its
  // keys back. Anything else must be text.
  const Json script = call.has("script") ? call.req.at("script") : Json();
  QString content;
  if (script.is_object() || script.is_array())
    content = QString::fromStdString(script.dump());
  else
    content = call.needText("script");
  if (content.trimmed().isEmpty())
    reject(BadRequestCode, QStringLiteral("指令内容不能为空"));

  const qint64 now = nowSecs();
  // The same instruction again only moves to the top.
  call.query(QStringLiteral("DELETE FROM script_history WHERE name = ? AND content = ?"), {name, content});
  QSqlQuery insert = call.query(
      QStringLiteral("INSERT INTO script_history (name, content, created_at) VALUES (?, ?, ?)"), {name, content, now});
  const qint64 id = insert.lastInsertId().toLongLong();
  // This runs after the insert, so the new row is always among the kept newest ids of this name.
  call.query(QStringLiteral("DELETE FROM script_history WHERE name = ? AND id NOT IN "
                            "(SELECT id FROM script_history WHERE name = ? ORDER BY id DESC LIMIT ?)"),
             {name, name, kHistoryPerName});
  return ok({{"id", id}});
}

Json scriptHistorySearch(Call &call)
{
  const QString name = call.needNonEmpty("name");
  QSqlQuery q = call.query(
      QStringLiteral("SELECT id, content, created_at FROM script_history WHERE name = ? ORDER BY id DESC"), {name});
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
  // An unknown id deletes nothing and is reported as not found.
  if (q.numRowsAffected() <= 0)
    reject(NotFoundCode, QStringLiteral("历史指令不存在或已删除"));
  return ok();
}

// ---- web.ai.build ----------------------------------------------------------------------------

struct Palette {
  const char16_t *word;
  const char *main;
  const char *soft;
};

// The page's colours follow the first colour named in the colour line.
Palette paletteOf(const QString &color)
{
  // Colour words are tried in table order, not in the order of the colour line. A line containing
  // both 绿 and 蓝 therefore gets the blue palette wherever each appears.
  static const Palette palettes[] = {
      {u"蓝", "#1e63c6", "#eef3fb"}, {u"绿", "#2e7d32", "#f3f1e7"}, {u"红", "#c62828", "#f4f4f4"},
      {u"紫", "#6a1b9a", "#f6f2fa"}, {u"橙", "#ef6c00", "#eef2f8"},
  };
  for (const Palette &palette : palettes)
    if (color.contains(QString::fromUtf16(palette.word)))
      return palette;
  // A colour line with none of the words gets a neutral grey palette.
  return {u"", "#37474f", "#f5f5f5"};
}

struct Site {
  QString domain, title, lang, style, color, layout, script, link;
};

// A small H5 page; every text from the request is escaped.
QString sitePage(const Site &site)
{
  const Palette palette = paletteOf(site.color);
  // With 左侧 in the layout, the nav leaves the header and is placed after main inside the flex
  // wrapper.
  const bool sideNav = site.layout.contains(QStringLiteral("左侧"));
  const QString nav = QStringLiteral("<nav><a href=\"#\">首页</a><a href=\"#about\">关于</a><a href=\"#news\">资讯</a>"
                                     "<a href=\"#contact\">联系</a></nav>");
  QString html;
  // The soft colour becomes the body background and the main colour the header background. The
  // wrapper switches to flex only for the side-nav layout.
  html +=
      QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                     "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>%1</title>"
                     "<style>body{margin:0;font-family:sans-serif;background:%2;color:#222}"
                     "header{background:%3;color:#fff;padding:24px}nav a{color:inherit;margin-right:16px}"
                     ".wrap{display:%4}main{padding:24px;flex:1}footer{padding:16px;color:#666}</style></head><body>")
          .arg(site.title.toHtmlEscaped(), QString::fromLatin1(palette.soft), QString::fromLatin1(palette.main),
               sideNav ? QStringLiteral("flex") : QStringLiteral("block"));
  html += QStringLiteral("<header><h1>%1</h1>%2</header><div class=\"wrap\"><main>")
              .arg(site.title.toHtmlEscaped(), sideNav ? QString() : nav);
  html += QStringLiteral("<p>%1 · %2 · %3</p>")
              .arg(site.style.toHtmlEscaped(), site.layout.toHtmlEscaped(), site.lang.toHtmlEscaped());
  // A blank or whitespace-only script produces no about section, although the nav still links to
  // #about.
  if (!site.script.trimmed().isEmpty())
    html += QStringLiteral("<section id=\"about\"><p>%1</p></section>").arg(site.script.toHtmlEscaped());
  html +=
      QStringLiteral("</main>%1</div><footer>&copy; %2").arg(sideNav ? nav : QString(), site.domain.toHtmlEscaped());
  if (!site.link.isEmpty())
    html += QStringLiteral("<p class=\"links\">%1</p>").arg(site.link.toHtmlEscaped());
  html += QStringLiteral("</footer></body></html>");
  return html;
}

QString previewAddress(const Call &call, qint64 id)
{
  return QStringLiteral("http://127.0.0.1:%1%2%3.html").arg(call.backend.port()).arg(previewPrefix).arg(id);
}

void requireHost(const Call &call, qint64 hostId)
{
  // Only checks that the host row exists; nothing about the host is read.
  if (!call.query(QStringLiteral("SELECT 1 FROM host WHERE id = ?"), {hostId}).next())
    reject(NotFoundCode, QStringLiteral("服务器不存在或已删除"));
}

// A site-building account whose key is set.
Json requireBuildAccount(const Call &call)
{
  const Json account = requireAccount(call, "account_id");
  if (account.value("type", "") != "web")
    reject(BadRequestCode, QStringLiteral("请选择建站AI接口"));
  const Json &api = account["api"];
  // Only a non-empty API_KEY is required here. The account's status flag and MODEL are not
  // checked.
  if (!api.is_object() || api.value("API_KEY", "").empty())
    reject(
        BadRequestCode,
        QStringLiteral("AI接口「%1」未设置API_KEY，请先设置").arg(QString::fromStdString(account.value("name", ""))));
  return account;
}

// Generated sites that no website installs yet; the newest of a domain replaces them.
void dropUninstalled(const Call &call, qint64 hostId, const QString &domain)
{
  // The id is compared as text against `app_pack`. A generated site survives if any AiBuild
  // website holds its id, even a website on another host.
  call.query(QStringLiteral("DELETE FROM ai_sites WHERE host_id = ? AND domain = ? AND CAST(id AS TEXT) NOT IN "
                            "(SELECT app_pack FROM websites WHERE app_base = 'AiBuild')"),
             {hostId, domain});
}

Json webAiBuild(Call &call)
{
  const qint64 gid = call.needInt("gid");
  const qint64 hostId = call.needInt("host_id");
  const QString domainText = call.needNonEmpty("domain").trimmed();
  Site site;
  site.domain = domainText;
  site.title = call.needText("title").trimmed();
  site.lang = call.needText("lang").trimmed();
  site.style = call.text("style").trimmed();
  site.color = call.text("color").trimmed();
  site.layout = call.text("layout").trimmed();
  site.script = call.needText("script");
  site.link = call.text("script_link").trimmed();
  // How `rebuild` is parsed is left to call.boolean.
  const bool rebuild = call.boolean("rebuild");

  const Json account = requireBuildAccount(call);
  requireHost(call, hostId);
  if (splitDomains(Json(domainText.toStdString())).isEmpty())
    reject(BadRequestCode, QStringLiteral("请填写网站域名"));
  // A rebuild returns before the title, language and prompt checks. It needs only a build account,
  // an existing host and a usable domain.
  if (rebuild) {
    // The next build of this domain starts afresh.
    dropUninstalled(call, hostId, domainText);
    return ok({{"msg", "已重置，等待重新生成"}});
  }
  if (site.title.isEmpty())
    reject(BadRequestCode, QStringLiteral("请先生成网站标题"));
  if (site.lang.isEmpty())
    reject(BadRequestCode, QStringLiteral("请指定语种"));
  // Each field is vetted on its own, so a banned word split across two fields passes. The script
  // is the only field that is not trimmed.
  for (const QString &text : {site.title, site.style, site.color, site.layout, site.script})
    if (const QString refusal = promptRefusal(text); !refusal.isEmpty())
      reject(BadRequestCode, refusal);

  call.deferOnce(kBuildDelayMs);
  qint64 id = 0;
  // Removing the domain's older uninstalled builds and inserting the new row both run inside one
  // call.transaction.
  call.transaction([&] {
    dropUninstalled(call, hostId, domainText);
    QSqlQuery insert = call.query(
        QStringLiteral(
            "INSERT INTO ai_sites (domain, title, gid, host_id, lang, style, color, layout, script, script_link,"
            " account_id, html, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {domainText, site.title, gid, hostId, site.lang, site.style, site.color, site.layout, site.script, site.link,
         account["id"].get<qint64>(), sitePage(site), nowSecs()});
    id = insert.lastInsertId().toLongLong();
  });
  return ok({{"web",
              {{"id", id},
               {"preview", previewAddress(call, id).toStdString()},
               {"domain", domainText.toStdString()},
               {"title", site.title.toStdString()},
               {"gid", gid},
               {"host_id", hostId}}}});
}

// "/ai_preview/<id>.html": the generated page.
std::optional<QPair<QByteArray, QByteArray>> previewPage(Backend &backend, const QString &path)
{
  // At most 18 digits, so toLongLong cannot overflow a qint64.
  static const QRegularExpression pattern(QStringLiteral("^/ai_preview/(\\d{1,18})\\.html$"));
  const QRegularExpressionMatch match = pattern.match(path);
  if (!match.hasMatch())
    return std::nullopt;
  try {
    // The page is served outside any method call, so a fresh Call with an empty request is built
    // on the backend's database. A Rejection from the query gives no page rather than an error
    // reply.
    Call call(backend, Json::object(), backend.database());
    QSqlQuery q =
        call.query(QStringLiteral("SELECT html FROM ai_sites WHERE id = ?"), {match.captured(1).toLongLong()});
    if (!q.next())
      return std::nullopt;
    return QPair<QByteArray, QByteArray>{q.value(0).toString().toUtf8(), QByteArrayLiteral("text/html; charset=utf-8")};
  } catch (const Rejection &) {
    return std::nullopt;
  }
}

} // namespace

// Looks at the ai_sites table only; whether a website already installs the site is not checked.
bool aiBuiltSiteExists(const Call &call, qint64 id)
{
  return call.query(QStringLiteral("SELECT 1 FROM ai_sites WHERE id = ?"), {id}).next();
}

void registerAiBuildMethods(Registry &r)
{
  r.addSchema(aiBuildSchema);
  // Every path under the preview prefix is handed to previewPage. Paths that do not match its
  // pattern get no page.
  r.addPages(previewPrefix, previewPage);

  r.add(QStringLiteral("web.ai.build"), webAiBuild);
  r.add(QStringLiteral("ai.title.make"), aiTitleMake);
  r.add(QStringLiteral("ai.check"), aiCheck);
  r.add(QStringLiteral("script.history.add"), scriptHistoryAdd);
  r.add(QStringLiteral("script.history.search"), scriptHistorySearch, Access::Reads);
  r.add(QStringLiteral("script.history.delete"), scriptHistoryDelete);
}

} // namespace standin

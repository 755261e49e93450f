/*
 * Builds, completes and stores the settings of AI site building, and turns them into the text sent
 * to the backend. Loading takes the stored map or the default, then completeAiBuildSetup fills in
 * the language, the two account arrays and the three line lists. Saving goes through
 * storableAiBuildSetup, so only each account's id and display name are written; applyAccountList
 * later swaps those entries for the backend's current records. The remaining helpers pick a random
 * line, build the title request, spread titles over rows and word a ring-link instruction.
 */
#include "site_packs/ai_build_setup.h"

#include "ai_writing/account_display.h"
#include "core/base/settings_store.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace tarvik {

namespace {

Json defaultLanguage()
{
  return Json{{"id", 1}, {"name", "英文"}};
}

// Fills `key` only when its text is empty, so a list the operator edited, even down to one line,
// is kept. The lines are joined with "\n", the separator pickLine splits on.
void fillLines(Json &setup, const char *key, const QStringList &lines)
{
  if (jsonText(jsonAt(setup, key)).isEmpty())
    setup[key] = toStd(lines.join(u'\n'));
}

} // namespace

QStringList defaultAiStyles()
{
  return {QStringLiteral("极简主义"),   QStringLiteral("复古风格"),  QStringLiteral("现代科技感"),
          QStringLiteral("自然清新"),   QStringLiteral("商务正式"),  QStringLiteral("艺术涂鸦"),
          QStringLiteral("工业风"),     QStringLiteral("扁平化"),    QStringLiteral("拟物化"),
          QStringLiteral("未来主义"),   QStringLiteral("日式禅意"),  QStringLiteral("北欧风"),
          QStringLiteral("蒸汽波风格"), QStringLiteral("原木风"),    QStringLiteral("波西米亚风"),
          QStringLiteral("赛博朋克"),   QStringLiteral("温馨治愈"),  QStringLiteral("暗黑系"),
          QStringLiteral("孟菲斯风格"), QStringLiteral("模块化设计")};
}

QStringList defaultAiColors()
{
  return {QStringLiteral("蓝色为主色调，搭配白色和浅灰色"), QStringLiteral("绿色为主色调，搭配米色和深棕色"),
          QStringLiteral("红色为主色调，搭配黑色和灰色"), QStringLiteral("紫色为主色调，搭配银色和白色"),
          QStringLiteral("橙色为主色调，搭配深蓝色和白色")};
}

QStringList defaultAiLayouts()
{
  return {QStringLiteral("左侧固定导航栏，右侧内容区"), QStringLiteral("顶部导航栏，内容区居中"),
          QStringLiteral("卡片式布局，内容块独立"), QStringLiteral("分栏布局，多列展示"),
          QStringLiteral("全屏横幅 + 滚动内容")};
}

Json defaultAiBuildSetup()
{
  return Json{{"ai_ids", Json::array()},
              {"ai_list", Json::array()},
              {"script_title", ""},
              {"style", ""},
              {"color", ""},
              {"layout", ""},
              {"script", ""},
              {"link", false},
              {"lang", defaultLanguage()}};
}

Json completeAiBuildSetup(const Json &stored)
{
  // Anything that is not an object is replaced by the whole default, so every check below works on
  // a map.
  Json setup = stored.is_object() ? stored : defaultAiBuildSetup();
  // A missing language, or one that is not an object (a bare number, say), becomes the default
  // entry.
  if (!setup.contains("lang") || !setup["lang"].is_object())
    setup["lang"] = defaultLanguage();
  // Both account arrays are forced to be arrays, so chosenAccountIds and storableAiBuildSetup
  // always loop over an array.
  for (const char *key : {"ai_ids", "ai_list"})
    if (!jsonAt(setup, key).is_array())
      setup[key] = Json::array();
  fillLines(setup, "style", defaultAiStyles());
  fillLines(setup, "color", defaultAiColors());
  fillLines(setup, "layout", defaultAiLayouts());
  return setup;
}

Json loadAiBuildSetup(const SettingsStore *store)
{
  const Json stored = store ? store->readJson(aiBuildSetupKey, Json()) : Json();
  // A null store reads as Json() and so gives the default; completeAiBuildSetup checks for an
  // object once more.
  return completeAiBuildSetup(stored.is_object() ? stored : defaultAiBuildSetup());
}

Json storableAiBuildSetup(const Json &setup)
{
  Json storable = setup;
  Json choices = Json::array();
  // Each chosen account is cut down to its id and the name accountDisplayName gives it; every
  // other field of the record is dropped from what is written.
  for (const Json &account : jsonAt(setup, "ai_list"))
    choices.push_back(Json{{"id", jsonAt(account, "id")}, {"name", toStd(accountDisplayName(account))}});
  storable["ai_list"] = choices;
  return storable;
}

void saveAiBuildSetup(SettingsStore *store, const Json &setup)
{
  if (store)
    store->writeJson(aiBuildSetupKey, storableAiBuildSetup(setup));
}

QList<qint64> chosenAccountIds(const Json &setup)
{
  QList<qint64> ids;
  // Entries that jsonNumberToInt rejects are skipped, so the result can be shorter than `ai_ids`.
  for (const Json &id : jsonAt(setup, "ai_ids"))
    if (const std::optional<qint64> value = jsonNumberToInt(id))
      ids.append(*value);
  return ids;
}

void applyAccountList(Json &setup, const Json &accounts)
{
  const QList<qint64> chosen = chosenAccountIds(setup);
  Json ids = Json::array();
  Json list = Json::array();
  QList<qint64> taken;
  if (accounts.is_array()) {
    for (const Json &account : accounts) {
      // An account without a usable id reads as -1. `taken` drops a second listing of the same id,
      // so `ai_ids` and `ai_list` stay parallel and free of duplicates.
      const qint64 id = jsonInt(jsonAt(account, "id"), -1);
      if (!chosen.contains(id) || taken.contains(id))
        continue;
      taken.append(id);
      ids.push_back(id);
      list.push_back(account);
    }
  }
  setup["ai_ids"] = ids;
  setup["ai_list"] = list;
}

QString normalisedLines(QString text)
{
  // The order matters: replacing "\r\n" first keeps it as one break, whereas replacing a lone "\r"
  // first would turn "a\r\nb" into "a\n\nb".
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

QString pickLine(const QString &text, QRandomGenerator &random)
{
  const QStringList lines = text.split(u'\n');
  // An empty text splits into one empty line, so lines.size() is at least 1 and bounded never gets
  // 0. With three lines the index is 0, 1 or 2.
  return lines[int(random.bounded(quint32(lines.size())))];
}

std::optional<QStringList> distributeTitles(const Json &titleList, int rows)
{
  QStringList titles;
  if (titleList.is_array())
    for (const Json &title : titleList)
      titles << jsonText(title);
  // An empty or non-array list gives nothing, so the modulo below never divides by zero.
  if (titles.isEmpty())
    return std::nullopt;
  QStringList shown;
  // Titles cycle over the rows: with titles A and B and 5 rows the result is A, B, A, B, A.
  for (int i = 0; i < rows; ++i)
    shown << titles[i % titles.size()];
  return shown;
}

QStringList titleAsk(const Json &setup, int rows)
{
  return {jsonText(jsonAt(setup, "script_title")),
          QStringLiteral("请根据上面的提示使用") + jsonText(jsonAt(jsonAt(setup, "lang"), "name")) +
              QStringLiteral("生成") + QString::number(rows) + QStringLiteral("个网站的标题")};
}

QString ringLinkText(const Json &rows, int index)
{
  const int count = rows.is_array() ? int(rows.size()) : 0;
  if (index < 0 || index >= count)
    return {};
  // Row 0 links to the last row; with a single row, count - 1 is 0, so the row links to itself.
  // With four rows, row 2 links to row 1.
  const Json &linked = rows[size_t(index == 0 ? count - 1 : index - 1)];
  const QString title = jsonText(jsonAt(linked, "title")).trimmed();
  // Matches the leading run of characters other than -, _, blank, # and @. A title that starts
  // with one of them has no match, and the whole trimmed title is used. Example: "Shop-Online"
  // gives "Shop".
  static const QRegularExpression lead(QStringLiteral("^[^-_ #@]+"));
  const QRegularExpressionMatch match = lead.match(title);
  const QString anchor = match.hasMatch() ? match.captured(0) : title;
  // Only the text before the first ';' of the domain is used, so "a.com;b.com" gives "a.com".
  const QString target = jsonText(jsonAt(linked, "domain")).trimmed().section(u';', 0, 0);
  return QStringLiteral("底部增加友情链接 标题 ") + anchor + QStringLiteral(" 链接到 http://") + target;
}

} // namespace tarvik

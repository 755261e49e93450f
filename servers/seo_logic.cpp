/*
 * Holds the SEO push pages' rules as plain functions on JSON and strings. They split log lines,
 * decide whether a task has sites, check and shape a Bing configuration save, mask stored cookies,
 * and read and write the site selection map. None of them touches a widget or the backend.
 */
#include "servers/seo_logic.h"

namespace tarvik {

namespace {

const QString fieldGap = QStringLiteral("  ");
constexpr int kShownTail = 4;
// Cookies shorter than 12 characters show no tail at all, so the 4 shown are at most a third of
// the whole.
constexpr int kShortestWithTail = 12;

} // namespace

SeoLogLine parseSeoLogLine(const QString &line)
{
  SeoLogLine parsed;
  // The tag is matched anywhere in the line, case-sensitively.
  parsed.warning = line.contains(QStringLiteral("[warning]"));
  const qsizetype gap = line.indexOf(fieldGap);
  if (gap < 0) {
    parsed.rest = line;
    return parsed;
  }
  // The parts after the first, joined again by the two spaces that separated them.
  parsed.first = line.left(gap);
  // Example: "12:00  push  ok" gives first "12:00" and rest "push  ok". A line starting with two
  // spaces gives an empty first.
  parsed.rest = line.mid(gap + fieldGap.size());
  return parsed;
}

bool seoTaskHasSites(const Json &task)
{
  const Json &filter = jsonAt(task, "web_filter");
  const Json &ids = jsonAt(filter, "check_ids");
  // `check_all` alone is enough; otherwise `check_ids` must be a non-empty array.
  return jsonBool(jsonAt(filter, "check_all")) || (ids.is_array() && !ids.empty());
}

std::optional<QString> bingConfigRefusal(const Json &config)
{
  const qint64 web = jsonInt(jsonAt(config, "bing_web"));
  const qint64 article = jsonInt(jsonAt(config, "bing_article"));
  // The rules are checked in this order, so only the first failing one is reported. Both at 0
  // fails the first rule, and 60 plus 50 (110) fails the second, while 50 plus 50 goes on to the
  // running check.
  if (web == 0 && article == 0)
    return QStringLiteral("首页日推和文章日推数不能同时为0");
  if (web + article > 100)
    return QStringLiteral("首页日推加文章日推数量不能大于100");
  if (jsonBool(jsonAt(config, "auto_push")))
    return QStringLiteral("修改配置，请先停止推送任务。");
  return std::nullopt;
}

Json bingSaveFields(const Json &config)
{
  const qint64 web = jsonInt(jsonAt(config, "bing_web"));
  const qint64 article = jsonInt(jsonAt(config, "bing_article"));
  Json fields{{"bing_web", web},
              {"bing_article", article},
              {"link_prefix", toStd(jsonText(jsonAt(config, "link_prefix")))},
              {"username", toStd(jsonText(jsonAt(config, "username")))}};
  if (const QString cookies = jsonText(jsonAt(config, "cookies")); !cookies.isEmpty())
    fields["cookies"] = toStd(cookies);
  // `max_web` and `max_article` repeat the daily numbers.
  fields["base"] = "必应";
  fields["max_web"] = web;
  fields["max_article"] = article;
  return fields;
}

QString maskedCookies(const QString &cookies)
{
  if (cookies.isEmpty())
    return {};
  if (cookies.size() < kShortestWithTail)
    return QStringLiteral("******");
  return QStringLiteral("******") + cookies.right(kShownTail);
}

SiteSelectionStart readSiteSelection(const Json &map)
{
  SiteSelectionStart start;
  // A non-object map gives group 0, no keyword and the default selection.
  if (!map.is_object())
    return start;
  start.gid = jsonInt(jsonAt(map, "gid"));
  start.keyword = jsonText(jsonAt(map, "keyword"));
  const SelectionSnapshot read = SelectionSnapshot::fromMap(map);
  // The shapes of the two halves never mix: ids ticked one by one only without 全选.
  start.ticks =
      read.checkAll() ? SelectionSnapshot(true, {}, read.uncheckIds()) : SelectionSnapshot(false, read.checkIds(), {});
  return start;
}

std::optional<Json> siteSelectionResult(qint64 gid, const QString &appliedKeyword, const SelectionSnapshot &ticks)
{
  // Nothing counts as chosen when the selection is empty or, without 全选, when no ids are ticked.
  if (ticks.isEmpty() || (!ticks.checkAll() && ticks.checkIds().isEmpty()))
    return std::nullopt;
  Json result{{"gid", ticks.checkAll() ? gid : 0},
              {"keyword", ticks.checkAll() ? toStd(appliedKeyword) : std::string()}};
  // writeTo adds the selection keys to the map that already holds `gid` and `keyword`.
  ticks.writeTo(result);
  return result;
}

} // namespace tarvik

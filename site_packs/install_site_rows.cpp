/*
 * Pure JSON and text helpers for the site rows of the install-sites dialog. They create rows,
 * split and check domain text, and convert rows to and from the bulk "domain｜title｜group" text.
 * `normaliseSiteRows` rewrites domains in place as it validates, in row order, and stops at the
 * first failing row. Bulk parsing maps group names back to ids through the same `groups` list that
 * `bulkSiteText` used to print them. It can also draw a random pack for each row.
 */
#include "site_packs/install_site_rows.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace tarvik {

namespace {

const QString placeholderTitle = QStringLiteral("网站标题");
// The group given when bulk text names no known group.
constexpr qint64 defaultGroupId = 1;

QString rowText(const Json &row, const char *key)
{
  return jsonText(jsonAt(row, key));
}

QString groupName(const Json &groups, qint64 gid)
{
  if (groups.is_array())
    for (const Json &group : groups)
      if (jsonInt(jsonAt(group, "id"), -1) == gid)
        return jsonText(jsonAt(group, "name"));
  return {};
}

// The first group with this exact name wins.
qint64 groupIdByName(const Json &groups, const QString &name)
{
  if (groups.is_array())
    for (const Json &group : groups)
      if (jsonText(jsonAt(group, "name")) == name)
        return jsonInt(jsonAt(group, "id"), defaultGroupId);
  return defaultGroupId;
}

QString rowLabel(int row)
{
  return QStringLiteral("网站") + QString::number(row + 1);
}

} // namespace

Json newSiteRow(const Json &server, qint64 gid, const std::optional<Json> &appPack)
{
  Json row{{"domain", ""},
           {"title", ""},
           {"gid", gid},
           {"host_id", jsonInt(jsonAt(server, "id"))},
           {"host_name", toStd(jsonText(jsonAt(server, "name")))}};
  if (appPack)
    row["app_pack"] = *appPack;
  return row;
}

QStringList splitDomainText(const QString &text)
{
  // `edges` trims leading and trailing whitespace and removes every CR or LF anywhere. For
  // example, " A.com，b.COM ;\n" becomes "A.com;b.COM ;" after the separators pass, then
  // "A.com;b.COM;" once blanks go, and finally ["a.com", "b.com"].
  static const QRegularExpression edges(QStringLiteral("^\\s+|\\s+$|[\\r\\n]"));
  static const QRegularExpression separators(QStringLiteral("[；,，]"));
  static const QRegularExpression blanks(QStringLiteral("\\s"));
  QString normal = text;
  normal.remove(edges);
  normal.replace(separators, QStringLiteral(";"));
  normal.remove(blanks);
  QStringList parts = normal.toLower().split(u';', Qt::SkipEmptyParts);
  return parts;
}

bool isValidDomain(const QString &domain)
{
  // For example, "a.com" and "*.a.com" match, while "a.c" (top label too short) and "a-.com"
  // (label ending in "-") do not.
  static const QRegularExpression pattern(
      QStringLiteral("^((?!-)([A-Za-z\\d_-]{1,63}|^[*])(?<!-)\\.)+[A-Za-z\\x{4e00}-\\x{9fa5}]{2,6}$"));
  return pattern.match(domain).hasMatch();
}

bool hasDrawnPack(const Json &row)
{
  // A placeholder pack {"id": 0} counts as not drawn.
  return jsonInt(jsonAt(jsonAt(row, "app_pack"), "id")) > 0;
}

RowsCheck normaliseSiteRows(Json &rows, bool needsPack)
{
  if (!rows.is_array())
    return {};
  // Only the keys are checked; the stored row index is not read.
  QHash<QString, int> seen; // every domain entered so far
  for (int i = 0; i < int(rows.size()); ++i) {
    Json &row = rows[size_t(i)];
    const QStringList parts = splitDomainText(rowText(row, "domain"));
    // On any early return, earlier rows are already normalised while this row and later ones are
    // left as typed.
    if (parts.isEmpty())
      return {i, QStringLiteral("请输入网站域名")};
    for (const QString &part : parts)
      if (!isValidDomain(part))
        return {i, rowLabel(i) + QStringLiteral("：域名 ") + part + QStringLiteral(" 格式不正确")};
    // Only the first domain of a row may not be a wildcard. "*.a.com;a.com" fails and
    // "a.com;*.a.com" passes.
    if (parts.first().startsWith(QStringLiteral("*.")))
      return {i,
              rowLabel(i) + QStringLiteral("：主域名不能为泛解析，请将") + parts.first() + QStringLiteral("域名置后")};
    // A repeat inside the same row is caught too. In "a.com;a.com", the first part is inserted and
    // the second is found.
    for (const QString &part : parts) {
      if (seen.contains(part))
        return {i, QStringLiteral("域名「") + part + QStringLiteral("」重复输入。")};
      seen.insert(part, i);
    }
    if (needsPack && !hasDrawnPack(row))
      return {i, rowLabel(i) + QStringLiteral("：请选择主题站包")};
    // The normalised text is written back only after every check on this row has passed.
    row["domain"] = toStd(parts.join(u';'));
  }
  return {};
}

QString bulkSiteText(const Json &rows, const Json &groups)
{
  QString text;
  if (!rows.is_array())
    return text;
  for (const Json &row : rows) {
    const QString domain = rowText(row, "domain");
    if (domain.isEmpty())
      continue;
    const QString title = rowText(row, "title");
    text += domain + QStringLiteral("｜") + (title.isEmpty() ? placeholderTitle : title) + QStringLiteral("｜") +
            groupName(groups, jsonInt(jsonAt(row, "gid"), -1)) + u'\n';
  }
  return text;
}

QString cleanBulkText(const QString &typed)
{
  QString text = typed;
  // "\r\n" is replaced first so that it becomes one break, not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(u'\r', u'\n')
      .replace(QStringLiteral("｜"), QStringLiteral("|"));
  return text;
}

Json parseBulkSiteText(const QString &text, const Json &groups, const Json &server,
                       const std::function<std::optional<Json>()> &drawPack)
{
  Json rows = Json::array();
  for (const QString &line : text.split(u'\n')) {
    // A line of blanks alone is a gap between entries, not a website.
    if (line.trimmed().isEmpty())
      continue;
    // For example, "a.com|Blog|News" gives domain a.com, title Blog and the id of News. "a.com"
    // alone gives an empty title and group 1. Parts after the third are ignored.
    QStringList parts = line.split(u'|');
    const qint64 gid = parts.size() >= 3 ? groupIdByName(groups, parts[2].trimmed()) : defaultGroupId;
    while (parts.size() < 3)
      parts.append(QString());
    const QString title = parts[1].trimmed();
    std::optional<Json> pack;
    if (drawPack)
      pack = drawPack().value_or(Json{{"id", 0}});
    Json row = newSiteRow(server, gid, pack);
    row["domain"] = toStd(parts[0].trimmed().toLower());
    // The placeholder title turns back into an empty title, so an empty title survives a round
    // trip through `bulkSiteText`.
    row["title"] = toStd(title == placeholderTitle ? QString() : title);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<Json> drawRandomPack(const Json &packs)
{
  if (!packs.is_array() || packs.empty())
    return std::nullopt;
  // `bounded(n)` gives 0 to n-1, so every pack has the same chance.
  const auto index = QRandomGenerator::global()->bounded(quint32(packs.size()));
  return packs[size_t(index)];
}

} // namespace tarvik

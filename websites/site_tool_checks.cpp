/*
 * Validates and normalises the text of a website's dialogs (domains, title, back-office account,
 * export fields) and computes path-bar and folder paths, all as plain functions on strings and
 * numbers.
 */
#include "websites/site_tool_checks.h"

#include <QRegularExpression>

namespace tarvik {

bool isSiteDomain(const QString &domain)
{
  // "-" stands last in the class and CJK is written with \x{...}, as PCRE2 needs them.
  static const QRegularExpression pattern(
      QStringLiteral("^((?!-)([A-Za-z\\d_-]{1,63}|^[*])(?<!-)\\.)+[A-Za-z\\x{4e00}-\\x{9fa5}]{2,6}$"));
  return pattern.match(domain).hasMatch();
}

FieldCheck checkSiteDomains(const QString &text)
{
  const QString empty = QStringLiteral("请输入网站域名");
  QString unified = text.trimmed();
  if (unified.isEmpty())
    return {{}, empty};
  static const QRegularExpression outerSpaceOrBreak(QStringLiteral("^\\s+|\\s+$|[\\r\\n]"));
  unified.remove(outerSpaceOrBreak);
  // Example: "a.com，b.com; *.a.com" becomes "a.com;b.com; *.a.com" here and "a.com;b.com;*.a.com"
  // once spaces go; all three pieces pass and are joined with ";".
  for (const QString &separator : {QStringLiteral("；"), QStringLiteral(","), QStringLiteral("，")})
    unified.replace(separator, QStringLiteral(";"));
  unified.remove(u' ');
  QStringList accepted;
  for (const QString &piece : unified.split(u';', Qt::SkipEmptyParts)) {
    if (!isSiteDomain(piece))
      return {{}, QStringLiteral("域名 ") + piece + QStringLiteral(" 格式不正确")};
    accepted << piece;
  }
  // Text made only of separators, such as ";;", leaves no piece and gets the empty-input message.
  if (accepted.isEmpty())
    return {{}, empty};
  // Checked after every piece is valid, so a malformed piece is reported before a leading
  // wildcard.
  if (accepted.first().startsWith(QStringLiteral("*.")))
    return {{}, QStringLiteral("主域名不能为泛解析，请将") + accepted.first() + QStringLiteral("域名置后")};
  return {accepted.join(u';'), std::nullopt};
}

FieldCheck checkSiteTitle(const QString &text)
{
  const QString title = text.trimmed();
  if (title.isEmpty())
    return {{}, QStringLiteral("请输入网站标题")};
  return {title, std::nullopt};
}

std::optional<QString> adminUserError(const QString &text)
{
  if (text.isEmpty())
    return QStringLiteral("请输入账号");
  // size counts UTF-16 units, so "ab" fails the minimum of 3.
  if (text.size() < kAdminUserMinimum)
    return QStringLiteral("账号长度不能小于%1位").arg(kAdminUserMinimum);
  return std::nullopt;
}

std::optional<QString> adminPasswordError(const QString &text)
{
  if (text.isEmpty())
    return QStringLiteral("请输入密码");
  if (text.size() < kAdminPasswordMinimum)
    return QStringLiteral("密码长度不能小于%1位").arg(kAdminPasswordMinimum);
  return std::nullopt;
}

bool isPackVersion(const QString &text)
{
  if (text.isEmpty())
    return true;
  if (!text.contains(u'.'))
    return false;
  // "1.0.2" passes; "1" (no dot), "1..2" (empty part) and "1.a" do not.
  for (const QString &part : text.split(u'.')) {
    if (part.isEmpty())
      return false;
    for (const QChar c : part)
      if (c < u'0' || c > u'9')
        return false;
  }
  return true;
}

bool isDeveloperSite(const QString &text)
{
  if (text.isEmpty())
    return true;
  return text.size() >= 8 &&
         (text.startsWith(QStringLiteral("http://")) || text.startsWith(QStringLiteral("https://")));
}

bool isCoverSize(qint64 width, qint64 height)
{
  // Integer cross-multiplication keeps 4:3 exact: 640×480 passes (1920 = 1920), 640×481 does not.
  return width >= 400 && width <= 800 && height > 0 && width * 3 == height * 4;
}

QString initialPackVersion(const QDateTime &now)
{
  // Four all-digit parts joined by ".", so the result passes isPackVersion.
  return now.toString(QStringLiteral("yy.MM.dd.hhmm"));
}

QStringList pathBarPieces(const QString &root, const QString &current)
{
  if (current.isEmpty() || current == root)
    return {};
  QString below = current;
  // Example: root "/www" and current "/www/site/a" leave "/site/a", split into "site" and "a".
  const qsizetype at = below.indexOf(root);
  if (!root.isEmpty() && at >= 0)
    below.remove(at, root.size());
  return below.split(u'/', Qt::SkipEmptyParts);
}

QString pathBarTarget(const QString &root, const QStringList &pieces, qsizetype index)
{
  // With the pieces above, index 0 gives "/www/site" and index 1 "/www/site/a".
  return root + u'/' + pieces.mid(0, index + 1).join(u'/');
}

std::optional<QString> childFolderPath(const QString &current, const QString &name)
{
  if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\'))
    return std::nullopt;
  // Avoids a doubled slash: "/www/" and "/www" both give "/www/x" for name "x".
  return current.endsWith(u'/') ? current + name : current + u'/' + name;
}

} // namespace tarvik

#include "servers/server_form_checks.h"

#include "core/base/api_client.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarvik {

namespace {

bool isClassEscape(const QString &token)
{
  static const QString classes = QStringLiteral("dDwWsShHvVpPR");
  return token.size() == 2 && token[0] == u'\\' && classes.contains(token[1]);
}

// Rewrites the tokens of one character class (without its brackets and leading "^").
QString rewriteClass(const QStringList &tokens)
{
  QStringList kept;
  bool literalHyphen = false;
  bool afterRange = false; // the previous token closed a range, so a "-" after it is literal
  for (int i = 0; i < tokens.size(); ++i) {
    const QString &t = tokens[i];
    if (t == u"-") {
      const bool hasNeighbours = !kept.isEmpty() && i + 1 < tokens.size();
      const bool isRange = hasNeighbours && !afterRange && !isClassEscape(kept.last()) &&
                           !isClassEscape(tokens[i + 1]) && tokens[i + 1] != u"-";
      if (isRange) {
        kept << t << tokens[i + 1];
        ++i;
        afterRange = true;
        continue;
      }
      literalHyphen = true;
      afterRange = false;
      continue;
    }
    kept << t;
    afterRange = false;
  }
  if (literalHyphen)
    kept << QStringLiteral("-");
  return kept.join(QString());
}

// One token at `i`: an escape ("\uXXXX" rewritten, "\x{..}", or backslash plus one character)
// or a single character.
QString takeToken(const QString &p, qsizetype &i)
{
  if (p[i] != u'\\' || i + 1 >= p.size())
    return QString(p[i++]);
  static const QRegularExpression unicodeEscape(QStringLiteral("^\\\\u([0-9A-Fa-f]{4})"));
  const auto m = unicodeEscape.match(p.mid(i, 6));
  if (m.hasMatch()) {
    i += m.capturedLength();
    return QStringLiteral("\\x{%1}").arg(m.captured(1).toLower());
  }
  if (p[i + 1] == u'x' && i + 2 < p.size() && p[i + 2] == u'{') {
    const qsizetype close = p.indexOf(u'}', i);
    if (close > 0) {
      const QString t = p.mid(i, close - i + 1);
      i = close + 1;
      return t;
    }
  }
  const QString t = p.mid(i, 2);
  i += 2;
  return t;
}

} // namespace

QString toPcrePattern(const QString &pattern)
{
  QString out;
  qsizetype i = 0;
  while (i < pattern.size()) {
    if (pattern[i] != u'[') {
      out += takeToken(pattern, i);
      continue;
    }
    out += u'[';
    ++i;
    if (i < pattern.size() && pattern[i] == u'^') {
      out += u'^';
      ++i;
    }
    QStringList tokens;
    // A "]" right after the opening bracket is a literal in both dialects.
    if (i < pattern.size() && pattern[i] == u']') {
      tokens << QStringLiteral("\\]");
      ++i;
    }
    while (i < pattern.size() && pattern[i] != u']')
      tokens << takeToken(pattern, i);
    out += rewriteClass(tokens);
    if (i < pattern.size()) {
      out += u']';
      ++i;
    }
  }
  return out;
}

QString checkServerAddress(const QString &text)
{
  // Each part 0-255 written without leading zeros: "192.168.001.010" is refused, since tools
  // disagree on whether such a part is decimal or octal.
  static const QRegularExpression ipv4(
      QStringLiteral("^(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)){3}$"));
  static const QRegularExpression domain(
      toPcrePattern(QStringLiteral("^((?!-)[A-Za-z0-9-]{1,63}(?<!-)\\.)+[A-Za-z\\u4e00-\\u9fa5]{2,6}$")));
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return QStringLiteral("请输入服务器IP");
  if (ipv4.match(trimmed).hasMatch() || domain.match(trimmed).hasMatch())
    return {};
  return QStringLiteral("服务器IP格式错误:") + trimmed;
}

QString checkSshPort(const QString &text)
{
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty())
    return QStringLiteral("请输入端口");
  static const QRegularExpression digits(QStringLiteral("^\\d{1,5}$"));
  const int port = digits.match(trimmed).hasMatch() ? trimmed.toInt() : 0;
  if (port < 1 || port > 65535)
    return QStringLiteral("端口必须是1到65535之间的整数");
  return {};
}

} // namespace tarvik

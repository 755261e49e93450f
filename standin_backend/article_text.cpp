/*
 * Turns article HTML into the plain text a reader sees, escapes text for HTML, and makes file
 * names from titles by replacing, trimming and shortening characters.
 */
#include "standin_backend/article_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace standin {

QString plainTextOfHtml(const QString &html)
{
  static const QRegularExpression blockEnd(QStringLiteral("<\\s*(br\\s*/?|/p|/div|/h[1-6]|/li|/tr)\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString text = html;
  // Block ends become line breaks before the other tags are stripped; otherwise the breaks would
  // vanish with the tags.
  text.replace(blockEnd, QStringLiteral("\n"));
  text.remove(tag);
  static const struct {
    const char16_t *entity;
    const char16_t *plain;
  } entities[] = {{u"&nbsp;", u" "},  {u"&lt;", u"<"},  {u"&gt;", u">"},
                  {u"&quot;", u"\""}, {u"&#39;", u"'"}, {u"&amp;", u"&"}};
  // "&amp;" comes last, so "&amp;lt;" decodes to "&lt;" and not on to "<".
  for (const auto &e : entities)
    text.replace(QString::fromUtf16(e.entity), QString::fromUtf16(e.plain), Qt::CaseInsensitive);
  QStringList lines;
  for (const QString &line : text.split(u'\n')) {
    const QString simple = line.simplified();
    if (!simple.isEmpty())
      lines << simple;
  }
  return lines.join(u'\n');
}

QString escapeHtml(const QString &text)
{
  return text.toHtmlEscaped();
}

QString safeFileName(const QString &title, const QString &fallback, int maxLength)
{
  QString name;
  for (const QChar c : title) {
    if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
      name += u'_';
    else
      name += c;
  }
  name = name.simplified();
  while (!name.isEmpty() && (name.front() == u'.' || name.front() == u' '))
    name.remove(0, 1);
  // A cut that would end on a high surrogate stops one earlier, so no pair is split: with 60, the
  // result is 59 characters.
  if (name.size() > maxLength)
    name.truncate(name.at(maxLength - 1).isHighSurrogate() ? maxLength - 1 : maxLength);
  // Runs after the cut, which can leave a dot or blank at the end.
  while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
    name.chop(1);
  return name.isEmpty() ? fallback : name;
}

} // namespace standin

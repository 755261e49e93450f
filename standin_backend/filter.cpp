/*
 * Filter gathers SQL conditions and their bound values, and where() joins the conditions with AND.
 * Lists of ids, texts or search patterns are bound as one JSON array, which SQL reads back through
 * json_each, so a list of any length needs a single placeholder. add() appends conditions and
 * values in step, so the values stay in the order of their placeholders.
 */
#include "standin_backend/standin.h"

namespace standin {

namespace {

QString likePattern(const QString &word)
{
  QString escaped = word;
  // Backslashes are escaped first, so the ones added for % and _ are not doubled: "50%_" becomes
  // "%50\%\_%".
  escaped.replace(u'\\', QStringLiteral("\\\\"))
      .replace(u'%', QStringLiteral("\\%"))
      .replace(u'_', QStringLiteral("\\_"));
  return u'%' + escaped + u'%';
}

QString jsonList(const Json &list)
{
  return QString::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

void Filter::add(const QString &condition, const QVariantList &values)
{
  m_conditions.append(condition);
  m_values.append(values);
}

void Filter::idIn(const QString &column, const QList<qint64> &ids)
{
  idList(column, ids, QStringLiteral("IN"));
}

void Filter::idNotIn(const QString &column, const QList<qint64> &ids)
{
  idList(column, ids, QStringLiteral("NOT IN"));
}

void Filter::idList(const QString &column, const QList<qint64> &ids, const QString &test)
{
  // An empty selection names no record: "IN ()" holds for none, "NOT IN ()" for all.
  if (ids.isEmpty()) {
    if (test == u"IN")
      add(QStringLiteral("0"));
    return;
  }
  add(QStringLiteral("%1 %2 (SELECT value FROM json_each(?))").arg(column, test), {jsonList(idArray(ids))});
}

void Filter::textIn(const QString &column, const QStringList &texts)
{
  if (texts.isEmpty()) {
    // An empty text list adds the always-false condition "0", so the filter matches no row.
    add(QStringLiteral("0"));
    return;
  }
  Json list = Json::array();
  for (const QString &text : texts)
    list.push_back(text.toStdString());
  add(QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(column), {jsonList(list)});
}

void Filter::likeAll(const QStringList &columns, const QStringList &words)
{
  checkWords(words);
  if (words.isEmpty() || columns.isEmpty())
    return;
  Json patterns = Json::array();
  for (const QString &word : words)
    patterns.push_back(likePattern(word).toStdString());
  QStringList matches;
  for (const QString &column : columns)
    matches.append(QStringLiteral("%1 LIKE k.value ESCAPE '\\'").arg(column));
  // For the columns name and alias this gives "(name LIKE k.value ESCAPE '\' OR alias LIKE k.value
  // ESCAPE '\')", so a row passes when each word matches at least one column.
  const QString anyColumn = u'(' + matches.join(QStringLiteral(" OR ")) + u')';
  // No word is missing from every column.
  add(QStringLiteral("NOT EXISTS (SELECT 1 FROM json_each(?) AS k WHERE NOT %1)").arg(anyColumn), {jsonList(patterns)});
}

void Filter::checkWords(const QStringList &words)
{
  for (const QString &word : words) {
    // Counted in characters: a character past the first plane (an emoji) is two UTF-16 units.
    qsizetype characters = word.size();
    // Each surrogate pair counts once: three emoji are six units, counted as 3. The loop stops
    // once the count is within the limit.
    for (qsizetype i = 1; i < word.size() && characters > maxWordLength; ++i)
      if (word[i].isLowSurrogate() && word[i - 1].isHighSurrogate())
        --characters;
    if (characters > maxWordLength)
      reject(BadRequestCode, QStringLiteral("搜索关键词过长，每个关键词最多%1个字符").arg(maxWordLength));
  }
}

QString Filter::where() const
{
  // An empty filter gives an empty string, so callers can append where() unconditionally.
  return m_conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_conditions.join(QStringLiteral(" AND "));
}

} // namespace standin

/*
 * Holds the rules for mapping workbook columns to article fields, where each column's mark is an
 * option id or -1. preselectMarks guesses the marks from the header. pickMark changes one column
 * and refuses a field already carried by another column. checkMarks requires a title (0) and a
 * content (2) column before the import may start.
 */
#include "articles/import_marks.h"

namespace tarvik {

const Json &importFieldOptions()
{
  static const Json options = [] {
    const char *const names[] = {"请标记当前字段",
                                 "将当前字段标记为文章标题",
                                 "将当前字段标记为文章摘要",
                                 "将当前字段标记为文章内容",
                                 "将当前字段标记为文章缩略图",
                                 "将当前字段标记为文章分类",
                                 "将当前字段标记为文章关键词 多个用，隔开",
                                 "将当前字段标记为来源网址",
                                 "将当前字段标记为发布到网站",
                                 "将当前字段标记为发布时间"};
    Json list = Json::array();
    // Ids count up from -1, so the name at position i gets id i-1.
    qint64 id = -1;
    for (const char *name : names)
      list.push_back(Json{{"id", id++}, {"name", name}});
    return list;
  }();
  return options;
}

std::optional<QString> checkWorkbookDrop(const QStringList &paths)
{
  if (paths.size() > 1)
    return QStringLiteral("每次最多只能导入一个文件");
  // Returns a value rather than nullopt, so an empty drop is not taken, but its message is empty.
  if (paths.isEmpty())
    return QString(); // nothing dropped: nothing to say
  const QString path = paths.first();
  if (!path.endsWith(u".xlsx", Qt::CaseInsensitive) && !path.endsWith(u".csv", Qt::CaseInsensitive))
    return QStringLiteral("请拖入正确的Excel文件，确保文件后缀为.xlsx。");
  return std::nullopt;
}

QList<qint64> preselectMarks(const QStringList &head)
{
  QList<qint64> marks;
  for (const QString &column : head) {
    qint64 mark = -1;
    if (!column.isEmpty())
      for (const Json &option : importFieldOptions()) {
        const qint64 id = jsonInt(jsonAt(option, "id"));
        // Id -1 is skipped, and a later match overwrites an earlier one. A column named "文章" is in
        // the names of ids 0 to 5, so it gets 5 unless an earlier column already took it.
        if (id >= 0 && !marks.contains(id) && jsonText(jsonAt(option, "name")).contains(column))
          mark = id;
      }
    marks << mark;
  }
  return marks;
}

std::optional<QString> pickMark(QList<qint64> &marks, int column, qint64 id)
{
  if (column < 0 || column >= marks.size())
    return std::nullopt;
  for (int other = 0; other < marks.size(); ++other)
    if (id >= 0 && other != column && marks.at(other) == id) {
      marks[column] = -1;
      return QStringLiteral("字段标记重复");
    }
  marks[column] = id;
  return std::nullopt;
}

std::optional<QString> checkMarks(const QList<qint64> &marks)
{
  // In importFieldOptions, 0 is the title and 2 is the content.
  if (!marks.contains(0))
    return QStringLiteral("请标记文章标题");
  if (!marks.contains(2))
    return QStringLiteral("请标记文章内容");
  return std::nullopt;
}

} // namespace tarvik

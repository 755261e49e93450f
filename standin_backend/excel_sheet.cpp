#include "standin_backend/excel_sheet.h"

#include "standin_backend/zip_reader.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

#include <xlsxwriter.h>

namespace standin {

bool writeExcelSheet(const QString &path, const QString &sheetName, const QList<QStringList> &rows,
                     const QList<double> &widths)
{
  // Readable only by the user from the first byte: the writer keeps the mode of the file it replaces.
  QFile claim(path);
  if (!claim.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      !claim.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return false;
  claim.close();
  const QByteArray file = QFile::encodeName(path);
  lxw_workbook *book = workbook_new(file.constData());
  if (!book)
    return false;
  lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.toUtf8().constData());
  lxw_format *bold = workbook_add_format(book);
  format_set_bold(bold);
  if (sheet) {
    for (int c = 0; c < widths.size(); ++c)
      worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c)
        worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(),
                               r == 0 ? bold : nullptr);
  }
  return workbook_close(book) == LXW_NO_ERROR && sheet;
}

namespace {

// A part's name inside the archive from a relationship target: absolute targets ("/xl/...") are
// taken from the archive's root, others from the folder of the part that names them.
QString resolvePart(const QString &fromFolder, const QString &target)
{
  const QString joined = target.startsWith(u'/') ? target.mid(1) : fromFolder + target;
  QStringList parts;
  for (const QString &piece : joined.split(u'/')) {
    if (piece.isEmpty() || piece == u".")
      continue;
    if (piece == u"..") {
      if (!parts.isEmpty())
        parts.removeLast();
    } else {
      parts.append(piece);
    }
  }
  return parts.join(u'/');
}

QString folderOf(const QString &part)
{
  const qsizetype slash = part.lastIndexOf(u'/');
  return slash < 0 ? QString() : part.left(slash + 1);
}

// The relationships of `part` (its "_rels/<name>.rels"): id -> (type, resolved target).
QHash<QString, QPair<QString, QString>> relationshipsOf(const ZipReader &zip, const QString &part)
{
  const QString folder = folderOf(part);
  const auto bytes = zip.read(folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels"));
  QHash<QString, QPair<QString, QString>> found;
  if (!bytes)
    return found;
  QXmlStreamReader xml(*bytes);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"Relationship") {
      const QXmlStreamAttributes a = xml.attributes();
      if (a.value(QLatin1String("TargetMode")) != u"External")
        found.insert(a.value(QLatin1String("Id")).toString(),
                     {a.value(QLatin1String("Type")).toString(),
                      resolvePart(folder, a.value(QLatin1String("Target")).toString())});
    }
  }
  return found;
}

// The target of the first relationship whose type ends with `/kind`.
QString targetOfType(const QHash<QString, QPair<QString, QString>> &relationships, const QString &kind)
{
  for (const auto &[type, target] : relationships)
    if (type.endsWith(u'/' + kind))
      return target;
  return {};
}

// The rows and columns a sheet can have.
constexpr qint64 kSheetRows = 1048576;
constexpr qint64 kSheetColumns = 16384;

struct TextFacts {
  qint64 length = 0;
  bool blank = true;
};

// The text of the element the reader stands on, read up to its end. With `runs`, only the texts of
// its runs (<t>) count, phonetic hints (<rPh>) left out (shared and inline strings); otherwise all
// of its text (<v>). Its length and whether it holds anything but blanks come back, and its text
// in `out` (unless null). Reading stops as soon as the length passes `cap`, in the middle of the
// element: the caller refuses the workbook then.
TextFacts elementText(QXmlStreamReader &xml, bool runs, QString *out, qint64 cap)
{
  TextFacts facts;
  int depth = 1;
  int phonetic = 0; // depth of the hint being skipped
  int run = 0;      // depth of the run being read
  while (depth > 0 && !xml.atEnd()) {
    switch (xml.readNext()) {
    case QXmlStreamReader::StartElement:
      ++depth;
      if (runs && !phonetic && xml.name() == u"rPh")
        phonetic = depth;
      else if (runs && !phonetic && !run && xml.name() == u"t")
        run = depth;
      break;
    case QXmlStreamReader::EndElement:
      if (depth == run)
        run = 0;
      if (depth == phonetic)
        phonetic = 0;
      --depth;
      break;
    case QXmlStreamReader::Characters:
      if (!runs || (run && !phonetic)) {
        const QStringView text = xml.text();
        facts.length += text.size();
        if (facts.blank)
          facts.blank = text.trimmed().isEmpty();
        if (facts.length > cap)
          return facts;
        if (out)
          out->append(text);
      }
      break;
    default:
      break;
    }
  }
  return facts;
}

// The longest run of bytes without markup that a text of `maxCellChars` can take in the XML: a
// character is at most three bytes of UTF-8, or five as an entity ("&amp;").
qint64 maxTextRunBytes(const ExcelReadLimits &limits)
{
  return std::max<qint64>(limits.maxCellChars * 6, 64 * 1024);
}

// The shared string table, read twice without holding it whole: first the length of every item,
// then the text of only the items the cells read use.
class SharedStrings {
public:
  // The first walk; `damaged` when the table cannot be read to its end.
  ExcelRefusal survey(const ZipReader &zip, const QString &part, const ExcelReadLimits &limits, bool *damaged)
  {
    const std::unique_ptr<ZipEntryDevice> device = zip.open(part);
    device->setMaxTextRun(maxTextRunBytes(limits));
    QXmlStreamReader xml(device.get());
    qint64 total = 0;
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement() || xml.name() != u"si")
        continue;
      if (qint64(m_lengths.size()) >= limits.maxSharedStrings)
        return ExcelRefusal::TooManyStrings;
      const TextFacts facts = elementText(xml, true, nullptr, limits.maxSharedChars - total);
      total += facts.length;
      if (total > limits.maxSharedChars)
        return ExcelRefusal::TooManyStrings;
      m_lengths.push_back(facts.length);
      m_blank.push_back(facts.blank);
    }
    m_used.assign(m_lengths.size(), false);
    if (device->textRunTooLong())
      return ExcelRefusal::CellTooLong;
    *damaged = xml.hasError() || device->damaged();
    return ExcelRefusal::None;
  }

  // The second walk; false when the table cannot be read.
  bool fetch(const ZipReader &zip, const QString &part, qint64 maxCellChars)
  {
    const std::unique_ptr<ZipEntryDevice> device = zip.open(part);
    QXmlStreamReader xml(device.get());
    size_t index = 0;
    while (!xml.atEnd() && index < m_used.size()) {
      xml.readNext();
      if (!xml.isStartElement() || xml.name() != u"si")
        continue;
      if (m_used[index]) {
        QString text;
        elementText(xml, true, &text, maxCellChars);
        m_texts.insert(qint64(index), text);
      } else {
        xml.skipCurrentElement();
      }
      ++index;
    }
    return !xml.hasError() && !device->damaged();
  }

  qint64 count() const { return qint64(m_lengths.size()); }
  qint64 length(qint64 index) const { return m_lengths[size_t(index)]; }
  bool blank(qint64 index) const { return m_blank[size_t(index)]; }
  void use(qint64 index) { m_used[size_t(index)] = true; }
  bool anyUsed() const { return std::find(m_used.begin(), m_used.end(), true) != m_used.end(); }
  QString text(qint64 index) const { return m_texts.value(index); }

private:
  std::vector<qint64> m_lengths;
  std::vector<bool> m_blank;
  std::vector<bool> m_used;
  QHash<qint64, QString> m_texts;
};

// "B12" -> column 1 (from 0); -1 when the reference holds no column, kSheetColumns or more when it
// names one past the last.
qint64 columnOf(QStringView reference)
{
  qint64 column = 0;
  qsizetype i = 0;
  for (; i < reference.size() && reference[i].isLetter() && column <= kSheetColumns; ++i)
    column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
  if (i == 0)
    return -1;
  return column > kSheetColumns || column < 1 ? kSheetColumns : column - 1;
}

QString cellText(QStringView type, const QString &value, const QString &inlineText)
{
  if (type == u"inlineStr")
    return inlineText;
  if (type == u"b")
    return value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  if (type == u"str" || type == u"e")
    return value;
  bool number = false;
  const double n = value.trimmed().toDouble(&number);
  return number ? QString::number(n, 'g', 15) : value;
}

struct SheetCell {
  qint64 row = 0;
  qint64 column = 0;
  qint64 shared = -1; // the shared string it shows, or -1
  QString text;
};

} // namespace

QString excelRefusalMessage(ExcelRefusal refusal, const ExcelReadLimits &limits)
{
  switch (refusal) {
  case ExcelRefusal::None:
    return {};
  case ExcelRefusal::Inflated:
    return QStringLiteral("表格解压后超过100MB，无法读取");
  case ExcelRefusal::TooMuchText:
    return QStringLiteral("表格中的文字超过%1万字，请拆分后导入").arg(limits.maxTextChars / 10000);
  case ExcelRefusal::CellTooLong:
    return QStringLiteral("表格中有单元格超过%1万字，无法读取").arg(limits.maxCellChars / 10000);
  case ExcelRefusal::TooManyStrings:
    return QStringLiteral("表格中的文字条目过多，请拆分后导入");
  case ExcelRefusal::OutOfRange:
    return QStringLiteral("表格的行号或列号超出范围，请检查文件");
  }
  return {};
}

std::optional<QList<QStringList>> readExcelSheet(const QString &path, int columns, int maxRows, ExcelReadNotes *notes,
                                                 const ExcelReadLimits &limits)
{
  if (notes)
    *notes = {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  return readExcelSheet(file.readAll(), columns, maxRows, notes, limits);
}

std::optional<QList<QStringList>> readExcelSheet(QByteArray archive, int columns, int maxRows, ExcelReadNotes *notes,
                                                 const ExcelReadLimits &limits)
{
  const bool counting = notes && limits.countRowsLeftOut;
  ExcelReadNotes ignored;
  if (!notes)
    notes = &ignored;
  *notes = {};
  const auto refuse = [notes](ExcelRefusal refusal) -> std::optional<QList<QStringList>> {
    notes->refusal = refusal;
    return std::nullopt;
  };
  const ZipReader zip(std::move(archive));
  if (zip.status() != ZipReader::Status::Ok)
    return zip.status() == ZipReader::Status::TooLarge ? refuse(ExcelRefusal::Inflated) : std::nullopt;

  // package -> workbook -> its first sheet and the shared strings
  QString workbook = targetOfType(relationshipsOf(zip, QString()), QStringLiteral("officeDocument"));
  if (workbook.isEmpty())
    workbook = QStringLiteral("xl/workbook.xml");
  const auto workbookXml = zip.read(workbook);
  if (!workbookXml)
    return std::nullopt;
  QString firstSheetId;
  {
    QXmlStreamReader xml(*workbookXml);
    while (!xml.atEnd() && firstSheetId.isEmpty()) {
      xml.readNext();
      if (xml.isStartElement() && xml.name() == u"sheet")
        for (const QXmlStreamAttribute &a : xml.attributes())
          if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            firstSheetId = a.value().toString();
    }
  }
  const auto relationships = relationshipsOf(zip, workbook);
  const QString sheetPart = relationships.value(firstSheetId).second;
  const std::unique_ptr<ZipEntryDevice> sheet = sheetPart.isEmpty() ? nullptr : zip.open(sheetPart);
  if (!sheet)
    return std::nullopt;
  SharedStrings strings;
  const QString stringsPart = targetOfType(relationships, QStringLiteral("sharedStrings"));
  const bool hasStrings = !stringsPart.isEmpty() && zip.contains(stringsPart);
  if (hasStrings) {
    bool damaged = false;
    if (const ExcelRefusal refusal = strings.survey(zip, stringsPart, limits, &damaged); refusal != ExcelRefusal::None)
      return refuse(refusal);
    if (damaged)
      return std::nullopt;
  }

  // Cells are kept only for the rows wanted; later rows are only counted, and text is summed as
  // it would be held before any of it is copied.
  QList<SheetCell> cells;
  qint64 total = 0;
  qint64 row = -1;
  qint64 column = -1;
  qint64 lastCounted = -1;
  sheet->setMaxTextRun(maxTextRunBytes(limits));
  QXmlStreamReader xml(sheet.get());
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement())
      continue;
    if (xml.name() == u"row") {
      const QStringView number = xml.attributes().value(QLatin1String("r"));
      if (xml.attributes().hasAttribute(QLatin1String("r"))) {
        bool fine = false;
        const qint64 r = number.toLongLong(&fine);
        if (!fine || r < 1 || r > kSheetRows)
          return refuse(ExcelRefusal::OutOfRange);
        row = r - 1;
      } else if (++row >= kSheetRows) {
        return refuse(ExcelRefusal::OutOfRange);
      }
      column = -1;
      if (row >= maxRows && !counting)
        break;
      if (row >= maxRows + limits.maxRowsCounted) {
        notes->moreLeftOut = true;
        break;
      }
    } else if (xml.name() == u"c") {
      const QXmlStreamAttributes a = xml.attributes();
      const qint64 c = columnOf(a.value(QLatin1String("r")));
      column = c >= 0 ? c : column + 1;
      if (column >= kSheetColumns)
        return refuse(ExcelRefusal::OutOfRange);
      if (row < 0 || column >= columns) {
        xml.skipCurrentElement();
        continue;
      }
      const QStringView type = a.value(QLatin1String("t"));
      const bool shared = type == u"s";
      const bool keep = row < maxRows;
      QString value;
      QString inlineText;
      TextFacts valueFacts;
      TextFacts inlineFacts;
      // A formula's cached result is its <v>; the formula itself (<f>) is not needed. Past the
      // rows wanted only a shared string's number is kept, to tell whether the row holds text.
      while (xml.readNextStartElement()) {
        if (xml.name() == u"v")
          valueFacts = elementText(xml, false, keep || shared ? &value : nullptr, limits.maxCellChars);
        else if (xml.name() == u"is")
          inlineFacts = elementText(xml, true, keep ? &inlineText : nullptr, limits.maxCellChars);
        else
          xml.skipCurrentElement();
        if (valueFacts.length > limits.maxCellChars || inlineFacts.length > limits.maxCellChars)
          return refuse(ExcelRefusal::CellTooLong);
      }
      qint64 sharedIndex = -1;
      if (shared) {
        bool number = false;
        const qint64 index = value.trimmed().toLongLong(&number);
        if (number && index >= 0 && index < strings.count())
          sharedIndex = index;
      }
      if (!keep) {
        bool blank = valueFacts.blank;
        if (shared)
          blank = sharedIndex < 0 || strings.blank(sharedIndex);
        else if (type == u"inlineStr")
          blank = inlineFacts.blank;
        else if (type == u"b")
          blank = false;
        if (!blank && row != lastCounted) {
          ++notes->rowsLeftOut;
          lastCounted = row;
        }
        continue;
      }
      SheetCell cell{row, column, sharedIndex, {}};
      qint64 length = 0;
      if (shared) {
        if (sharedIndex >= 0) {
          length = strings.length(sharedIndex);
          strings.use(sharedIndex);
        }
      } else {
        cell.text = cellText(type, value, inlineText);
        length = cell.text.size();
      }
      if (length > limits.maxCellChars)
        return refuse(ExcelRefusal::CellTooLong);
      total += length;
      if (total > limits.maxTextChars)
        return refuse(ExcelRefusal::TooMuchText);
      cells.append(std::move(cell));
    }
  }
  if (sheet->textRunTooLong())
    return refuse(ExcelRefusal::CellTooLong);
  if (xml.hasError() || sheet->damaged())
    return std::nullopt;
  if (hasStrings && strings.anyUsed() && !strings.fetch(zip, stringsPart, limits.maxCellChars))
    return std::nullopt;

  // The last cell written at a place wins.
  std::stable_sort(cells.begin(), cells.end(), [](const SheetCell &a, const SheetCell &b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  QList<QStringList> rows;
  if (!cells.isEmpty())
    rows.resize(cells.last().row + 1);
  for (const SheetCell &cell : cells) {
    QStringList &cellsOfRow = rows[cell.row];
    while (cellsOfRow.size() <= cell.column)
      cellsOfRow.append(QString());
    cellsOfRow[cell.column] = cell.shared >= 0 ? strings.text(cell.shared) : cell.text;
  }
  return rows;
}

} // namespace standin

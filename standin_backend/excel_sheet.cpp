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

// The longest run of bytes without markup that a text of `maxCellChars` can take in the XML: a
// character is at most three bytes of UTF-8, or five as an entity ("&amp;").
qint64 maxTextRunBytes(const ExcelReadLimits &limits)
{
  return std::max<qint64>(limits.maxCellChars * 6, 64 * 1024);
}

// A part inflated a piece at a time, no run of text past what a cell may hold; null when the
// archive has no such part.
std::unique_ptr<ZipEntryDevice> openPart(const ZipReader &zip, const QString &name, const ExcelReadLimits &limits)
{
  std::unique_ptr<ZipEntryDevice> device = zip.open(name);
  if (device)
    device->setMaxTextRun(maxTextRunBytes(limits));
  return device;
}

// A part's XML read within the bounds of `ExcelReadLimits`: an element nested past `maxDepth`, or a
// node count (elements, texts, comments; set anew for each row or string) past `maxNodes`, ends
// the reading as an error, which says which. The XML reader holds each open element, so nesting
// is what its memory grows with; nodes cost reading time only.
class BoundedXml {
public:
  BoundedXml(QIODevice *device, const ExcelReadLimits &limits)
      : m_xml(device), m_maxDepth(limits.maxDepth), m_maxNodes(limits.maxNodes)
  {
  }

  QXmlStreamReader::TokenType next()
  {
    const QXmlStreamReader::TokenType token = m_xml.readNext();
    switch (token) {
    case QXmlStreamReader::EndElement:
      --m_depth;
      return token;
    case QXmlStreamReader::StartElement:
      if (++m_depth > m_maxDepth)
        return stop(m_tooDeep);
      break;
    case QXmlStreamReader::Characters:
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
    case QXmlStreamReader::ProcessingInstruction:
      break;
    default:
      return token;
    }
    if (++m_nodes > m_maxNodes)
      return stop(m_tooManyNodes);
    return token;
  }

  // On to the end of the element the reader stands on.
  void skipElement()
  {
    for (int depth = 1; depth > 0 && !atEnd();) {
      const QXmlStreamReader::TokenType token = next();
      depth += token == QXmlStreamReader::StartElement ? 1 : token == QXmlStreamReader::EndElement ? -1 : 0;
    }
  }

  // On to the next child element of the element the reader is in: false at its end.
  bool nextChild()
  {
    while (!atEnd()) {
      const QXmlStreamReader::TokenType token = next();
      if (token == QXmlStreamReader::StartElement)
        return true;
      if (token == QXmlStreamReader::EndElement)
        return false;
    }
    return false;
  }

  // The nodes counted toward the bound so far, and a count to go on from (a row read before, a
  // new shared string).
  qint64 nodes() const { return m_nodes; }
  void setNodes(qint64 nodes) { m_nodes = nodes; }

  bool atEnd() const { return m_xml.atEnd(); }
  bool isStartElement() const { return m_xml.isStartElement(); }
  QStringView name() const { return m_xml.name(); }
  QStringView text() const { return m_xml.text(); }
  QXmlStreamAttributes attributes() const { return m_xml.attributes(); }
  // The XML is damaged, or a bound ended the reading.
  bool failed() const { return m_xml.hasError(); }
  bool tooDeep() const { return m_tooDeep; }
  bool tooManyNodes() const { return m_tooManyNodes; }

private:
  QXmlStreamReader::TokenType stop(bool &bound)
  {
    bound = true;
    m_xml.raiseError(QStringLiteral("past a bound"));
    return QXmlStreamReader::Invalid;
  }

  QXmlStreamReader m_xml;
  int m_maxDepth;
  qint64 m_maxNodes;
  int m_depth = 0;
  qint64 m_nodes = 0;
  bool m_tooDeep = false;
  bool m_tooManyNodes = false;
};

// What a part listing other parts (the workbook, a relationship part) came to: None, or the
// bound it passed.
ExcelRefusal listingRefusal(const BoundedXml &xml)
{
  if (xml.tooDeep())
    return ExcelRefusal::TooDeep;
  return xml.tooManyNodes() ? ExcelRefusal::PartTooDense : ExcelRefusal::None;
}

// From the relationships of `part` (its "_rels/<name>.rels"), resolved, into `ofId` the target of
// relationship `id` and into `ofKind` that of the first whose type ends with `/<kind>`. Nothing else
// is kept, however many it lists; a damaged part gives neither.
ExcelRefusal wantedRelationships(const ZipReader &zip, const QString &part, const ExcelReadLimits &limits,
                                 const QString &id, QString *ofId, const QString &kind, QString *ofKind)
{
  const QString folder = folderOf(part);
  const std::unique_ptr<ZipEntryDevice> device =
      openPart(zip, folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels"), limits);
  if (!device)
    return ExcelRefusal::None;
  const QString typeEnd = u'/' + kind;
  BoundedXml xml(device.get(), limits);
  while (!xml.atEnd()) {
    if (xml.next() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
      continue;
    const QXmlStreamAttributes a = xml.attributes();
    if (a.value(QLatin1String("TargetMode")) == u"External")
      continue;
    // The last relationship of the id counts (each one found overwrites `ofId`), and the first of
    // the kind (`ofKind` is filled once).
    const bool isId = ofId && a.value(QLatin1String("Id")) == id;
    const bool isKind = ofKind && ofKind->isEmpty() && a.value(QLatin1String("Type")).endsWith(typeEnd);
    if (isId || isKind) {
      const QString target = resolvePart(folder, a.value(QLatin1String("Target")).toString());
      if (isId)
        *ofId = target;
      if (isKind)
        *ofKind = target;
    }
  }
  if (const ExcelRefusal refusal = listingRefusal(xml); refusal != ExcelRefusal::None)
    return refusal;
  if (device->damaged()) {
    if (ofId)
      ofId->clear();
    if (ofKind)
      ofKind->clear();
  }
  return ExcelRefusal::None;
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
TextFacts elementText(BoundedXml &xml, bool runs, QString *out, qint64 cap)
{
  TextFacts facts;
  int depth = 1;
  int phonetic = 0; // depth of the hint being skipped
  int run = 0;      // depth of the run being read
  while (depth > 0 && !xml.atEnd()) {
    switch (xml.next()) {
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

// The shared string table, read twice without holding it whole: first the length of every item,
// then the text of only the items the cells read use.
class SharedStrings {
public:
  // The first walk; `damaged` when the table cannot be read to its end.
  ExcelRefusal survey(const ZipReader &zip, const QString &part, const ExcelReadLimits &limits, bool *damaged)
  {
    const std::unique_ptr<ZipEntryDevice> device = openPart(zip, part, limits);
    BoundedXml xml(device.get(), limits);
    qint64 total = 0;
    while (!xml.atEnd()) {
      xml.next();
      if (!xml.isStartElement() || xml.name() != u"si")
        continue;
      if (qint64(m_lengths.size()) >= limits.maxSharedStrings)
        return ExcelRefusal::TooManyStrings;
      xml.setNodes(0);
      const TextFacts facts = elementText(xml, true, nullptr, limits.maxSharedChars - total);
      total += facts.length;
      if (total > limits.maxSharedChars)
        return ExcelRefusal::TooManyStrings;
      m_lengths.push_back(facts.length);
      m_blank.push_back(facts.blank);
    }
    m_used.assign(m_lengths.size(), false);
    if (xml.tooDeep())
      return ExcelRefusal::TooDeep;
    if (xml.tooManyNodes())
      return ExcelRefusal::StringTooDense;
    if (device->textRunTooLong())
      return ExcelRefusal::CellTooLong;
    *damaged = xml.failed() || device->damaged();
    return ExcelRefusal::None;
  }

  // The second walk; false when the table cannot be read.
  bool fetch(const ZipReader &zip, const QString &part, const ExcelReadLimits &limits)
  {
    const std::unique_ptr<ZipEntryDevice> device = openPart(zip, part, limits);
    BoundedXml xml(device.get(), limits);
    size_t index = 0;
    while (!xml.atEnd() && index < m_used.size()) {
      xml.next();
      if (!xml.isStartElement() || xml.name() != u"si")
        continue;
      xml.setNodes(0);
      if (m_used[index]) {
        QString text;
        elementText(xml, true, &text, limits.maxCellChars);
        m_texts.insert(qint64(index), text);
      } else {
        xml.skipElement();
      }
      ++index;
    }
    return !xml.failed() && !device->damaged();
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

// A cell kept at its place: the shared string it shows (or -1), else its text.
struct HeldCell {
  qint64 shared = -1;
  QString text;
};

// What the rows of one number held, together, however often the number came.
struct RowTally {
  qint64 cells = 0;
  qint64 nodes = 0;
};

} // namespace

QString excelRefusalMessage(ExcelRefusal refusal, const ExcelReadLimits &limits)
{
  const ZipLimits zip;
  switch (refusal) {
  case ExcelRefusal::None:
    return {};
  case ExcelRefusal::Inflated:
    return QStringLiteral("表格解压后超过%1MB，无法读取").arg(zip.maxTotalBytes / (1024 * 1024));
  case ExcelRefusal::Compressed:
    return QStringLiteral("表格的压缩比超过%1倍，无法读取，请检查文件").arg(zip.maxRatio);
  case ExcelRefusal::TooManyEntries:
    return QStringLiteral("表格中的文件超过%1个，无法读取，请检查文件").arg(zip.maxEntries);
  case ExcelRefusal::TooMuchText:
    return QStringLiteral("表格中的文字超过%1万字，请拆分后导入").arg(limits.maxTextChars / 10000);
  case ExcelRefusal::CellTooLong:
    return QStringLiteral("表格中有单元格超过%1万字，无法读取").arg(limits.maxCellChars / 10000);
  case ExcelRefusal::TooManyStrings:
    return QStringLiteral("表格中的文字条目过多，请拆分后导入");
  case ExcelRefusal::OutOfRange:
    return QStringLiteral("表格的行号或列号超出范围，请检查文件");
  case ExcelRefusal::RowTooWide:
    return QStringLiteral("表格中有一行超过%1个单元格，无法读取，请检查文件").arg(kSheetColumns);
  case ExcelRefusal::RowTooDense:
    return QStringLiteral("表格中有一行的XML节点超过%1个，无法读取，请检查文件").arg(limits.maxNodes);
  case ExcelRefusal::StringTooDense:
    return QStringLiteral("表格中有一条共享文字的XML节点超过%1个，无法读取，请检查文件").arg(limits.maxNodes);
  case ExcelRefusal::PartTooDense:
    return QStringLiteral("表格的工作簿或关系部件中XML节点超过%1个，无法读取，请检查文件").arg(limits.maxNodes);
  case ExcelRefusal::TooDeep:
    return QStringLiteral("表格的XML嵌套超过%1层，无法读取，请检查文件").arg(limits.maxDepth);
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
  switch (zip.status()) {
  case ZipReader::Status::Ok:
    break;
  case ZipReader::Status::NotZip:
    return std::nullopt;
  case ZipReader::Status::TooLarge:
    return refuse(ExcelRefusal::Inflated);
  case ZipReader::Status::TooCompressed:
    return refuse(ExcelRefusal::Compressed);
  case ZipReader::Status::TooManyEntries:
    return refuse(ExcelRefusal::TooManyEntries);
  }

  // package -> workbook -> its first sheet and the shared strings
  QString workbook;
  if (const ExcelRefusal refusal =
          wantedRelationships(zip, QString(), limits, {}, nullptr, QStringLiteral("officeDocument"), &workbook);
      refusal != ExcelRefusal::None)
    return refuse(refusal);
  if (workbook.isEmpty())
    workbook = QStringLiteral("xl/workbook.xml");
  QString firstSheetId;
  {
    const std::unique_ptr<ZipEntryDevice> device = openPart(zip, workbook, limits);
    if (!device)
      return std::nullopt;
    BoundedXml xml(device.get(), limits);
    while (!xml.atEnd() && firstSheetId.isEmpty()) {
      xml.next();
      if (xml.isStartElement() && xml.name() == u"sheet")
        for (const QXmlStreamAttribute &a : xml.attributes())
          if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            firstSheetId = a.value().toString();
    }
    if (const ExcelRefusal refusal = listingRefusal(xml); refusal != ExcelRefusal::None)
      return refuse(refusal);
    if (device->damaged())
      return std::nullopt;
  }
  QString sheetPart;
  QString stringsPart;
  if (const ExcelRefusal refusal = wantedRelationships(zip, workbook, limits, firstSheetId, &sheetPart,
                                                       QStringLiteral("sharedStrings"), &stringsPart);
      refusal != ExcelRefusal::None)
    return refuse(refusal);
  const std::unique_ptr<ZipEntryDevice> sheet = sheetPart.isEmpty() ? nullptr : openPart(zip, sheetPart, limits);
  if (!sheet)
    return std::nullopt;
  SharedStrings strings;
  const bool hasStrings = !stringsPart.isEmpty() && zip.contains(stringsPart);
  if (hasStrings) {
    bool damaged = false;
    if (const ExcelRefusal refusal = strings.survey(zip, stringsPart, limits, &damaged); refusal != ExcelRefusal::None)
      return refuse(refusal);
    if (damaged)
      return std::nullopt;
  }

  // Cells are kept only for the rows wanted, one at each place: a cell written again at a place
  // replaces the one before, the last wins. Later rows are only counted. Text is summed as it is
  // read, every cell read counted, before any of it is copied. What each row number holds is
  // tallied as it is read, so that a row no sheet can have is refused at its bound, however often
  // it is written again.
  std::vector<std::vector<HeldCell>> held; // by row, each up to the last column written in it
  std::vector<RowTally> tallies(1);        // by row + 1: what comes before the first row at 0
  qint64 total = 0;
  qint64 row = -1;
  qint64 column = -1;
  qint64 cellsInRow = 0;
  qint64 lastCounted = -1;
  BoundedXml xml(sheet.get(), limits);
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.next();
    // The cells end with their table; what follows (merged ranges, links, ...) is not read.
    if (token == QXmlStreamReader::EndElement && xml.name() == u"sheetData")
      break;
    if (token != QXmlStreamReader::StartElement)
      continue;
    if (xml.name() == u"row") {
      tallies[size_t(row + 1)] = {cellsInRow, xml.nodes()};
      const QXmlStreamAttributes a = xml.attributes();
      if (a.hasAttribute(QLatin1String("r"))) {
        bool fine = false;
        const qint64 r = a.value(QLatin1String("r")).toLongLong(&fine);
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
      if (qint64(tallies.size()) <= row + 1)
        tallies.resize(size_t(row) + 2);
      cellsInRow = tallies[size_t(row + 1)].cells;
      xml.setNodes(tallies[size_t(row + 1)].nodes);
    } else if (xml.name() == u"c") {
      if (++cellsInRow > kSheetColumns)
        return refuse(ExcelRefusal::RowTooWide);
      const QXmlStreamAttributes a = xml.attributes();
      const qint64 c = columnOf(a.value(QLatin1String("r")));
      column = c >= 0 ? c : column + 1;
      if (column >= kSheetColumns)
        return refuse(ExcelRefusal::OutOfRange);
      if (row < 0 || column >= columns) {
        xml.skipElement();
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
      while (xml.nextChild()) {
        if (xml.name() == u"v")
          valueFacts = elementText(xml, false, keep || shared ? &value : nullptr, limits.maxCellChars);
        else if (xml.name() == u"is")
          inlineFacts = elementText(xml, true, keep ? &inlineText : nullptr, limits.maxCellChars);
        else
          xml.skipElement();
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
      HeldCell cell{sharedIndex, {}};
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
      if (qint64(held.size()) <= row)
        held.resize(size_t(row) + 1);
      std::vector<HeldCell> &cellsOfRow = held[size_t(row)];
      if (qint64(cellsOfRow.size()) <= column)
        cellsOfRow.resize(size_t(column) + 1);
      cellsOfRow[size_t(column)] = std::move(cell);
    }
  }
  if (xml.tooDeep())
    return refuse(ExcelRefusal::TooDeep);
  if (xml.tooManyNodes())
    return refuse(ExcelRefusal::RowTooDense);
  if (sheet->textRunTooLong())
    return refuse(ExcelRefusal::CellTooLong);
  if (xml.failed() || sheet->damaged())
    return std::nullopt;
  if (hasStrings && strings.anyUsed() && !strings.fetch(zip, stringsPart, limits))
    return std::nullopt;

  QList<QStringList> rows;
  rows.reserve(qsizetype(held.size()));
  for (const std::vector<HeldCell> &cellsOfRow : held) {
    QStringList texts;
    texts.reserve(qsizetype(cellsOfRow.size()));
    for (const HeldCell &cell : cellsOfRow)
      texts.append(cell.shared >= 0 ? strings.text(cell.shared) : cell.text);
    rows.append(std::move(texts));
  }
  return rows;
}

} // namespace standin

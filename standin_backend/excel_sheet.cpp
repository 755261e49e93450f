#include "standin_backend/excel_sheet.h"

#include <QFile>
#include <QMap>

#include "standin_backend/zip_reader.h"

#include <QSet>
#include <QXmlStreamReader>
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
        worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(), r == 0 ? bold : nullptr);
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
        found.insert(a.value(QLatin1String("Id")).toString(), {a.value(QLatin1String("Type")).toString(), resolvePart(folder, a.value(QLatin1String("Target")).toString())});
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

// The text of the element the reader stands on, with the texts of its runs (<t>) joined and
// phonetic hints (<rPh>) left out.
QString runText(QXmlStreamReader &xml)
{
  QString text;
  int depth = 1;
  int skipping = 0;
  while (depth > 0 && !xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      ++depth;
      if (xml.name() == u"rPh")
        skipping = depth;
      else if (xml.name() == u"t" && !skipping)
        text += xml.readElementText(QXmlStreamReader::IncludeChildElements), --depth;
    } else if (xml.isEndElement()) {
      if (depth == skipping)
        skipping = 0;
      --depth;
    }
  }
  return text;
}

QStringList sharedStrings(const ZipReader &zip, const QString &part)
{
  QStringList strings;
  const auto bytes = part.isEmpty() ? std::nullopt : zip.read(part);
  if (!bytes)
    return strings;
  QXmlStreamReader xml(*bytes);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"si")
      strings.append(runText(xml));
  }
  return strings;
}

// "B12" -> column 1 (from 0); -1 when the reference holds no column.
int columnOf(QStringView reference)
{
  qint64 column = 0;
  qsizetype i = 0;
  for (; i < reference.size() && reference[i].isLetter() && column <= 16384; ++i)
    column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
  return i == 0 || column > 16384 ? -1 : int(column - 1);
}

QString cellText(const QString &type, const QString &value, const QString &inlineText, const QStringList &strings)
{
  if (type == u"s") {
    bool number = false;
    const qint64 index = value.trimmed().toLongLong(&number);
    return number && index >= 0 && index < strings.size() ? strings[index] : QString();
  }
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

} // namespace

std::optional<QList<QStringList>> readExcelSheet(const QString &path, int columns, int maxRows, ExcelReadNotes *notes)
{
  ExcelReadNotes ignored;
  if (!notes)
    notes = &ignored;
  *notes = {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  const ZipReader zip(file.readAll());
  if (zip.status() != ZipReader::Status::Ok) {
    notes->tooLarge = zip.status() == ZipReader::Status::TooLarge;
    return std::nullopt;
  }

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
  const auto sheetXml = sheetPart.isEmpty() ? std::nullopt : zip.read(sheetPart);
  if (!sheetXml)
    return std::nullopt;
  const QStringList strings = sharedStrings(zip, targetOfType(relationships, QStringLiteral("sharedStrings")));

  QMap<int, QMap<int, QString>> cells;
  QSet<int> leftOut;
  QXmlStreamReader xml(*sheetXml);
  int row = -1;
  int column = -1;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement())
      continue;
    if (xml.name() == u"row") {
      bool number = false;
      const int r = xml.attributes().value(QLatin1String("r")).toInt(&number);
      row = number && r > 0 ? r - 1 : row + 1;
      column = -1;
    } else if (xml.name() == u"c") {
      const QXmlStreamAttributes a = xml.attributes();
      const int c = columnOf(a.value(QLatin1String("r")));
      column = c >= 0 ? c : column + 1;
      const QString type = a.value(QLatin1String("t")).toString();
      QString value;
      QString inlineText;
      // A formula's cached result is its <v>; the formula itself (<f>) is not needed.
      while (xml.readNextStartElement()) {
        if (xml.name() == u"v")
          value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.name() == u"is")
          inlineText = runText(xml);
        else
          xml.skipCurrentElement();
      }
      if (row < 0 || column >= columns)
        continue;
      const QString text = cellText(type, value, inlineText, strings);
      if (row >= maxRows) {
        if (!text.trimmed().isEmpty())
          leftOut.insert(row);
      } else {
        cells[row][column] = text;
      }
    }
  }
  if (xml.hasError())
    return std::nullopt;
  notes->rowsLeftOut = leftOut.size();

  QList<QStringList> rows;
  const int lastRow = cells.isEmpty() ? -1 : cells.lastKey();
  for (int r = 0; r <= lastRow; ++r) {
    QStringList cellsOfRow;
    const auto found = cells.constFind(r);
    if (found != cells.constEnd())
      for (int c = 0; c <= found->lastKey(); ++c)
        cellsOfRow.append(found->value(c));
    rows.append(cellsOfRow);
  }
  return rows;
}

} // namespace standin

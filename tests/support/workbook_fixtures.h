#pragma once

// Workbooks as different writers make them, and hostile ones, built in memory: a zip archive from
// parts, deflated whole or a piece at a time. Used by the stand-in's tests, its bench and the seed
// corpus of the workbook fuzzer.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <zlib.h>

namespace testing {

inline void putLe(QByteArray &out, quint32 value, int width)
{
  for (int i = 0; i < width; ++i)
    out.append(char(value >> (8 * i) & 0xFF));
}

struct ZipPart {
  QString name;
  QByteArray stored; // the bytes as they lie in the archive
  quint32 crc = 0;
  quint32 size = 0; // the inflated size the headers declare
  bool deflated = false;
};

inline QByteArray rawDeflate(const QByteArray &data)
{
  QByteArray out(int(compressBound(uLong(data.size()))) + 64, Qt::Uninitialized);
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  s.avail_in = uInt(data.size());
  s.next_out = reinterpret_cast<Bytef *>(out.data());
  s.avail_out = uInt(out.size());
  deflate(&s, Z_FINISH);
  out.resize(qsizetype(s.total_out));
  deflateEnd(&s);
  return out;
}

inline ZipPart deflatedPart(const QString &name, const QByteArray &data)
{
  return {name, rawDeflate(data),
          quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))), quint32(data.size()),
          true};
}

inline QByteArray zipArchive(const QList<ZipPart> &parts)
{
  QByteArray out;
  QByteArray directory;
  for (const ZipPart &p : parts) {
    const QByteArray name = p.name.toUtf8();
    const quint32 offset = quint32(out.size());
    auto common = [&](QByteArray &to) {
      putLe(to, 20, 2);     // version needed
      putLe(to, 0x0800, 2); // UTF-8 names
      putLe(to, p.deflated ? 8 : 0, 2);
      putLe(to, 0, 4); // time and date
      putLe(to, p.crc, 4);
      putLe(to, quint32(p.stored.size()), 4);
      putLe(to, p.size, 4);
      putLe(to, quint32(name.size()), 2);
      putLe(to, 0, 2); // extra
    };
    putLe(out, 0x04034b50, 4);
    common(out);
    out += name + p.stored;
    putLe(directory, 0x02014b50, 4);
    putLe(directory, 20, 2); // made by
    common(directory);
    putLe(directory, 0, 2); // comment
    putLe(directory, 0, 4); // disk, internal attributes
    putLe(directory, 0, 4); // external attributes
    putLe(directory, offset, 4);
    directory += name;
  }
  const quint32 directoryAt = quint32(out.size());
  out += directory;
  putLe(out, 0x06054b50, 4);
  putLe(out, 0, 4);
  putLe(out, quint32(parts.size()), 2);
  putLe(out, quint32(parts.size()), 2);
  putLe(out, quint32(directory.size()), 4);
  putLe(out, directoryAt, 4);
  putLe(out, 0, 2);
  return out;
}

inline QByteArray xmlText(const QString &text)
{
  return text.toHtmlEscaped().toUtf8();
}

// A workbook of `rows` (column A, column B) as a given tool writes it.
struct Flavour {
  bool absoluteTargets = false;
  bool inlineStrings = false;
  bool formulaInB1 = false; // the first statement as a formula with its cached value
};

inline QList<ZipPart> workbookParts(const QList<QStringList> &rows, const Flavour &f)
{
  const QByteArray sheetTarget = f.absoluteTargets ? "/xl/worksheets/sheet1.xml" : "worksheets/sheet1.xml";
  const QByteArray stringsTarget = f.absoluteTargets ? "/xl/sharedStrings.xml" : "sharedStrings.xml";
  const QByteArray rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"" +
      QByteArray(f.absoluteTargets ? "/xl/workbook.xml" : "xl/workbook.xml") + "\"/></Relationships>";
  const QByteArray book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                          "<sheets><sheet name=\"SQL\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>";
  QByteArray bookRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId7\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"" +
      sheetTarget + "\"/>";
  QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  int shared = 0;
  for (int r = 0; r < rows.size(); ++r) {
    sheet += "<row r=\"" + QByteArray::number(r + 1) + "\">";
    for (int c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].isEmpty())
        continue;
      const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
      const QByteArray text = xmlText(rows[r][c]);
      if (f.formulaInB1 && r == 1 && c == 1)
        sheet += "<c r=\"" + ref + "\" t=\"str\"><f>CONCATENATE(\"x\")</f><v>" + text + "</v></c>";
      else if (f.inlineStrings)
        sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><r><t>" + text + "</t></r></is></c>";
      else {
        // A rich-text entry with a phonetic hint, which is not part of the text.
        strings += "<si><r><t xml:space=\"preserve\">" + text + "</t></r><rPh sb=\"0\" eb=\"1\"><t>ヨミ</t></rPh></si>";
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(shared++) + "</v></c>";
      }
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  strings += "</sst>";
  if (!f.inlineStrings)
    bookRels += "<Relationship Id=\"rId9\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"" +
                stringsTarget + "\"/>";
  bookRels += "</Relationships>";
  QList<ZipPart> parts{deflatedPart(QStringLiteral("_rels/.rels"), rels),
                       deflatedPart(QStringLiteral("xl/workbook.xml"), book),
                       deflatedPart(QStringLiteral("xl/_rels/workbook.xml.rels"), bookRels),
                       deflatedPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheet)};
  if (!f.inlineStrings)
    parts.append(deflatedPart(QStringLiteral("xl/sharedStrings.xml"), strings));
  return parts;
}

inline QByteArray workbook(const QList<QStringList> &rows, const Flavour &f)
{
  return zipArchive(workbookParts(rows, f));
}

// Deflates `in` on the stream `s`, flushed as `flush` says; the bytes that come out.
inline QByteArray deflateStep(z_stream &s, const QByteArray &in, int flush)
{
  QByteArray out;
  QByteArray piece(256 * 1024, Qt::Uninitialized);
  s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
  s.avail_in = uInt(in.size());
  do {
    s.next_out = reinterpret_cast<Bytef *>(piece.data());
    s.avail_out = uInt(piece.size());
    deflate(&s, flush);
    out.append(piece.constData(), piece.size() - qsizetype(s.avail_out));
  } while (s.avail_out == 0);
  return out;
}

// A deflated part of `head`, then `count` times `unit(i)`, then `tail`, made a piece at a time so
// that a part of a hundred megabytes never lies whole in the test's memory.
inline ZipPart streamedPart(const QString &name, const QByteArray &head, qint64 count,
                            const std::function<QByteArray(qint64)> &unit, const QByteArray &tail)
{
  ZipPart part{name, {}, 0, 0, true};
  z_stream s{};
  deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  quint64 size = 0;
  uLong crc = crc32(0, nullptr, 0);
  const auto feed = [&](const QByteArray &in, int flush) {
    crc = crc32(crc, reinterpret_cast<const Bytef *>(in.constData()), uInt(in.size()));
    size += quint64(in.size());
    part.stored += deflateStep(s, in, flush);
  };
  feed(head, Z_NO_FLUSH);
  QByteArray chunk;
  for (qint64 i = 0; i < count; ++i) {
    chunk += unit(i);
    if (chunk.size() >= 1024 * 1024) {
      feed(chunk, Z_NO_FLUSH);
      chunk.clear();
    }
  }
  feed(chunk + tail, Z_FINISH);
  deflateEnd(&s);
  part.crc = quint32(crc);
  part.size = quint32(size);
  return part;
}

inline const QByteArray kSheetHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/"
    "spreadsheetml/2006/main\"><sheetData>";
inline const QByteArray kSheetTail = "</sheetData></worksheet>";
inline const QByteArray kStringsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
    "spreadsheetml/2006/main\">";

// A workbook of the given sheet and shared string table (none: an empty one).
inline QByteArray workbookOf(const ZipPart &sheet, const std::optional<ZipPart> &strings = std::nullopt)
{
  QList<ZipPart> parts = workbookParts({}, {});
  parts[3] = sheet;
  parts[3].name = QStringLiteral("xl/worksheets/sheet1.xml");
  if (strings) {
    parts[4] = *strings;
    parts[4].name = QStringLiteral("xl/sharedStrings.xml");
  }
  return zipArchive(parts);
}

inline QByteArray inlineCell(const QByteArray &text)
{
  return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Hostile workbooks, each within every zip bound (under 20 MB, 100 MB inflated, a ratio under 500).

// Every row points at one string of a million characters (about 19 KB).
inline QByteArray sharedStringInEveryRow(int rows)
{
  const auto row = [](qint64 i) {
    const QByteArray n = QByteArray::number(i + 1);
    return "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n +
           "\" t=\"s\"><v>0</v></c></row>";
  };
  const ZipPart strings = streamedPart(
      {}, kStringsHead + "<si><t>", 1000000, [](qint64) { return QByteArray("x"); }, "</t></si></sst>");
  return workbookOf(streamedPart({}, kSheetHead, rows, row, kSheetTail), strings);
}

// 5.4 million one-character shared strings (92 MB inflated).
inline QByteArray manySharedStrings()
{
  return workbookOf(streamedPart(
                        {}, kSheetHead, 3,
                        [](qint64 i) { return "<row><c t=\"s\"><v>" + QByteArray::number(i) + "</v></c></row>"; },
                        kSheetTail),
                    streamedPart(
                        {}, kStringsHead, 5400000, [](qint64) { return QByteArray("<si><t>a</t></si>"); }, "</sst>"));
}

// One cell of 80 million characters that do not repeat, so that the file stays near 17 MB.
inline QByteArray oneLongCell()
{
  return workbookOf(streamedPart(
      {}, kSheetHead + "<row>" + inlineCell("title") + "<c t=\"inlineStr\"><is><t>", 80 * 1000,
      [seed = quint32(1)](qint64) mutable {
        QByteArray text(1000, Qt::Uninitialized);
        for (char &c : text) {
          seed = seed * 1103515245u + 12345u;
          c = "abc"[(seed >> 16) % 3];
        }
        return text;
      },
      "</t></is></c></row>" + kSheetTail));
}

// 2.6 million rows numbered from 30,000.
inline QByteArray farRows()
{
  return workbookOf(streamedPart(
      {}, kSheetHead, 2600000,
      [](qint64 i) { return "<row r=\"" + QByteArray::number(30000 + i) + "\"><c><v>1</v></c></row>"; }, kSheetTail));
}

// 1.9 million rows of shared statements, about 93 MB inflated from some 310 kB (a ratio near 300,
// under the zip bound of 500): each row picks one of two statements, now and then at random.
inline QByteArray manyRows()
{
  const auto row = [seed = quint32(7)](qint64 i) mutable {
    seed = seed * 1103515245u + 12345u;
    const QByteArray statement = i % 64 == 0 ? QByteArray::number(((seed >> 16) & 1) + 1) : QByteArray("1");
    return "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>" + statement + "</v></c></row>";
  };
  return workbookOf(
      streamedPart({}, kSheetHead, 1900000, row, kSheetTail),
      deflatedPart({}, kStringsHead +
                           "<si><t>a.com</t></si><si><t>update t set a=1;</t></si><si><t>select 2;</t></si></sst>"));
}

// Shapes of one row that a sheet cannot hold, each sized by its count: the bench takes them to near
// 100 MB inflated, the tests keep them small. A pseudo-random choice here and there keeps each
// under the zip's ratio bound.

// A number from a linear congruential sequence, below `below`.
inline quint32 nextNoise(quint32 &seed, quint32 below)
{
  seed = seed * 1103515245u + 12345u;
  return (seed >> 16) % below;
}

inline QByteArray rowOf(qint64 count, const std::function<QByteArray(qint64)> &unit)
{
  return workbookOf(streamedPart({}, kSheetHead + "<row r=\"1\">", count, unit, "</row>" + kSheetTail));
}

// Cells written again and again at the same places: `<c r="A1"/>` and 31 cells without a
// reference, `repeats` times (99 MB at 733,000), all in row 1, or (`rows`) each time in a row of
// its own, numbered 1 again. With `values`, each cell holds a number; with `blanks`, each tag holds
// up to 15 blanks.
inline QByteArray readdressedCells(qint64 repeats, bool values, bool blanks, bool rows = false)
{
  const auto cells = [seed = quint32(11), values, blanks, rows](qint64 i) mutable {
    QByteArray out = rows ? "<row r=\"1\">" : "";
    const quint32 spaced = i % 4 == 0 ? nextNoise(seed, 32) : 32; // one cell written as <c />
    for (quint32 c = 0; c < 32; ++c) {
      out += c == 0 ? "<c r=\"A1\"" : "<c";
      if (blanks)
        out += QByteArray(int(nextNoise(seed, 16)), ' ');
      else if (c == spaced)
        out += ' ';
      out += values ? "><v>" + QByteArray::number(nextNoise(seed, 10)) + "</v></c>" : QByteArray("/>");
    }
    return rows ? out + "</row>" : out;
  };
  return rows ? workbookOf(streamedPart({}, kSheetHead, repeats, cells, kSheetTail)) : rowOf(repeats, cells);
}

// A title in A1, then `count` empty cells past the columns read (AG to XFD), in row 1.
inline QByteArray cellsPastReadColumns(qint64 count)
{
  return rowOf(count, [seed = quint32(13)](qint64 i) mutable {
    static const char *const columns[] = {"AG", "BA", "ZZ", "XFD"};
    return (i == 0 ? inlineCell("title") : QByteArray()) + "<c r=\"" + columns[nextNoise(seed, 4)] + "1\"/>";
  });
}

// A title in A1, then `count` elements no sheet has (<x/> or <y/>), in row 1.
inline QByteArray unknownElementsInRow(qint64 count)
{
  return rowOf(count, [seed = quint32(17)](qint64 i) mutable {
    return (i == 0 ? inlineCell("title") : QByteArray()) + (nextNoise(seed, 2) ? "<x/>" : "<y/>");
  });
}

// `depth` elements each inside the one before, in row 1: all named <a> (7 MB at a million, which
// compresses past the zip's ratio bound), or each named by two letters that vary (under it).
inline QByteArray nestedElements(qint64 depth, bool varied)
{
  const auto name = [varied](qint64 level) {
    const quint32 letters = (quint32(level) * 2654435761u >> 16) % 676;
    return varied ? QByteArray(1, char('a' + letters / 26)) + char('a' + letters % 26) : QByteArray("a");
  };
  return rowOf(2 * depth, [name, depth](qint64 i) {
    return i < depth ? "<" + name(i) + ">" : "</" + name(2 * depth - 1 - i) + ">";
  });
}

// A1 shows the one shared string, which holds `count` elements no table has (<x/> or <y/>).
inline QByteArray denseSharedString(qint64 count)
{
  return workbookOf(deflatedPart({}, kSheetHead + "<row><c t=\"s\"><v>0</v></c></row>" + kSheetTail),
                    streamedPart(
                        {}, kStringsHead + "<si><t>title</t>", count,
                        [seed = quint32(29)](qint64) mutable { return nextNoise(seed, 2) ? "<x/>" : "<y/>"; },
                        "</si></sst>"));
}

// A workbook, its parts among `count` entries (the others empty).
inline QByteArray manyEntries(int count)
{
  QList<ZipPart> parts = workbookParts({{QStringLiteral("a.com"), QStringLiteral("select 1;")}}, {false, true, false});
  for (int i = int(parts.size()); i < count; ++i)
    parts.append(ZipPart{QStringLiteral("x/%1").arg(i), {}, 0, 0, false});
  return zipArchive(parts);
}

// `rows` rows of 16,384 empty cells each, as many as a row can hold (98 MB at 1,400).
inline QByteArray fullRows(qint64 rows)
{
  return workbookOf(streamedPart(
      {}, kSheetHead, rows,
      [seed = quint32(23)](qint64 i) mutable {
        QByteArray out = "<row r=\"" + QByteArray::number(i + 1) + "\">";
        for (int c = 0; c < 16384; ++c)
          out += nextNoise(seed, 2) ? "<c/>" : "<c />";
        return out + "</row>";
      },
      kSheetTail));
}

// The workbook's relationships: `count` of them, each with an id of its own, before the sheet's.
inline QByteArray manyRelationships(qint64 count)
{
  QList<ZipPart> parts = workbookParts({{QStringLiteral("a.com"), QStringLiteral("select 1;")}}, {false, true, false});
  parts[2] = streamedPart(
      QStringLiteral("xl/_rels/workbook.xml.rels"),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">",
      count,
      [](qint64 i) {
        return "<Relationship Id=\"r" + QByteArray::number(i) + "\" Type=\"/x\" Target=\"x" + QByteArray::number(i) +
               "\"/>";
      },
      "<Relationship Id=\"rId7\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/></Relationships>");
  return zipArchive(parts);
}

} // namespace testing

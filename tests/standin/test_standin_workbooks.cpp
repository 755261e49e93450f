// Workbooks dropped into the SQL runner: written the way different tools write them, each gives the
// same statements; archives that would inflate past the bounds are refused before anything is
// inflated, with the process's memory peak staying low.

#include "standin/standin_test_support.h"
#include "standin_backend/excel_sheet.h"
#include "standin_backend/zip_reader.h"

#include <QDir>
#include <zlib.h>

namespace {

void putLe(QByteArray &out, quint32 value, int width)
{
  for (int i = 0; i < width; ++i)
    out.append(char(value >> (8 * i) & 0xFF));
}

struct ZipPart {
  QString name;
  QByteArray stored;     // the bytes as they lie in the archive
  quint32 crc = 0;
  quint32 size = 0;      // the inflated size the headers declare
  bool deflated = false;
};

QByteArray rawDeflate(const QByteArray &data)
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

ZipPart deflatedPart(const QString &name, const QByteArray &data)
{
  return {name, rawDeflate(data), quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))),
          quint32(data.size()), true};
}

QByteArray zipArchive(const QList<ZipPart> &parts)
{
  QByteArray out;
  QByteArray directory;
  for (const ZipPart &p : parts) {
    const QByteArray name = p.name.toUtf8();
    const quint32 offset = quint32(out.size());
    auto common = [&](QByteArray &to) {
      putLe(to, 20, 2);                   // version needed
      putLe(to, 0x0800, 2);               // UTF-8 names
      putLe(to, p.deflated ? 8 : 0, 2);
      putLe(to, 0, 4);                    // time and date
      putLe(to, p.crc, 4);
      putLe(to, quint32(p.stored.size()), 4);
      putLe(to, p.size, 4);
      putLe(to, quint32(name.size()), 2);
      putLe(to, 0, 2);                    // extra
    };
    putLe(out, 0x04034b50, 4);
    common(out);
    out += name + p.stored;
    putLe(directory, 0x02014b50, 4);
    putLe(directory, 20, 2);              // made by
    common(directory);
    putLe(directory, 0, 2);               // comment
    putLe(directory, 0, 4);               // disk, internal attributes
    putLe(directory, 0, 4);               // external attributes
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

QByteArray xmlText(const QString &text)
{
  return text.toHtmlEscaped().toUtf8();
}

// A workbook of `rows` (column A, column B) as a given tool writes it.
struct Flavour {
  bool absoluteTargets = false;
  bool inlineStrings = false;
  bool formulaInB1 = false; // the first statement as a formula with its cached value
};

QList<ZipPart> workbookParts(const QList<QStringList> &rows, const Flavour &f)
{
  const QByteArray sheetTarget = f.absoluteTargets ? "/xl/worksheets/sheet1.xml" : "worksheets/sheet1.xml";
  const QByteArray stringsTarget = f.absoluteTargets ? "/xl/sharedStrings.xml" : "sharedStrings.xml";
  const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"" +
                          QByteArray(f.absoluteTargets ? "/xl/workbook.xml" : "xl/workbook.xml") + "\"/></Relationships>";
  const QByteArray book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                          "<sheets><sheet name=\"SQL\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>";
  QByteArray bookRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"" +
                        sheetTarget + "\"/>";
  QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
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
    bookRels += "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"" +
                stringsTarget + "\"/>";
  bookRels += "</Relationships>";
  QList<ZipPart> parts{deflatedPart(QStringLiteral("_rels/.rels"), rels), deflatedPart(QStringLiteral("xl/workbook.xml"), book),
                       deflatedPart(QStringLiteral("xl/_rels/workbook.xml.rels"), bookRels),
                       deflatedPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheet)};
  if (!f.inlineStrings)
    parts.append(deflatedPart(QStringLiteral("xl/sharedStrings.xml"), strings));
  return parts;
}

QByteArray workbook(const QList<QStringList> &rows, const Flavour &f)
{
  return zipArchive(workbookParts(rows, f));
}

// A sheet of 2 GB of blanks in about 2 MB: one megabyte compressed once and repeated (each piece
// ends on a full flush, so the pieces are alike), with the size it declares.
QByteArray bomb(quint32 declaredSize)
{
  const QByteArray megabyte(1024 * 1024, ' ');
  QByteArray piece(64 * 1024, Qt::Uninitialized);
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  auto run = [&](const QByteArray &in, int flush) {
    QByteArray out;
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    s.avail_in = uInt(in.size());
    do {
      s.next_out = reinterpret_cast<Bytef *>(piece.data());
      s.avail_out = uInt(piece.size());
      deflate(&s, flush);
      out.append(piece.constData(), piece.size() - qsizetype(s.avail_out));
    } while (s.avail_out == 0);
    return out;
  };
  run(megabyte, Z_FULL_FLUSH);
  const QByteArray repeated = run(megabyte, Z_FULL_FLUSH);
  const QByteArray last = run(QByteArray(), Z_FINISH);
  deflateEnd(&s);
  QByteArray data = repeated.repeated(2048) + last;
  QList<ZipPart> parts = workbookParts({{QStringLiteral("a.com"), QStringLiteral("select 1;")}}, {false, true, false});
  parts[3] = ZipPart{QStringLiteral("xl/worksheets/sheet1.xml"), data, 0, declaredSize, true};
  return zipArchive(parts);
}

// Under AddressSanitizer the process's figures hold its shadow memory and the runtime's reserves
// from the start: there the bound covers what the peak grew by since it was reset.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_PEAK_FROM_RESET 1
#endif
#endif

qint64 statusKb(const char *field)
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

qint64 g_peakBaseKb = 0; // what the process held when the peak was last reset

qint64 peakRssKb()
{
  const qint64 peak = statusKb("VmHWM:");
#ifdef TARVIK_PEAK_FROM_RESET
  return peak - g_peakBaseKb;
#else
  return peak;
#endif
}

// Resets the peak so that the next reading covers only what follows (Linux 4.0 and later).
bool resetPeakRss()
{
  g_peakBaseKb = statusKb("VmRSS:");
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

class StandinWorkbooksTest : public QObject {
  Q_OBJECT
private slots:
  void init() { startInitialised(m_backend); }
  void cleanup() { m_backend.reset(); }

  void writerFlavours_data();
  void writerFlavours();
  void rowLimit();
  void bombRefused_data();
  void bombRefused();
  void damagedEntries();

private:
  QString write(const QString &name, const QByteArray &bytes)
  {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      return {};
    return path;
  }
  Json make(const QString &path)
  {
    return m_backend->handle({{"method", "web.sql.excel.make"}, {"excel_path", path.toStdString()}});
  }

  QTemporaryDir m_dir;
  std::unique_ptr<Backend> m_backend;
};

void StandinWorkbooksTest::writerFlavours_data()
{
  QTest::addColumn<bool>("absoluteTargets");
  QTest::addColumn<bool>("inlineStrings");
  QTest::addColumn<bool>("formula");
  for (bool absolute : {false, true})
    for (bool inlineStrings : {false, true})
      for (bool formula : {false, true})
        QTest::addRow("%s targets, %s strings%s", absolute ? "absolute" : "relative", inlineStrings ? "inline" : "shared",
                      formula ? ", formula" : "")
          << absolute << inlineStrings << formula;
}

void StandinWorkbooksTest::writerFlavours()
{
  QFETCH(bool, absoluteTargets);
  QFETCH(bool, inlineStrings);
  QFETCH(bool, formula);
  const QList<QStringList> rows{{QStringLiteral("网站域名"), QStringLiteral("SQL语句")},
                                {QStringLiteral("a.com"), QStringLiteral("update t set a='<1>' & 2;")},
                                {QString(), QStringLiteral("update t set b=2;")},
                                {QStringLiteral("b.com"), QStringLiteral("delete from t;")}};
  const QString path = write(QStringLiteral("flavour.xlsx"), workbook(rows, {absoluteTargets, inlineStrings, formula}));
  const Json made = make(path);
  QCOMPARE(made.value("code", -1), 0);
  QCOMPARE(QString::fromStdString(made.value("script", std::string())),
           QStringLiteral("a.com\nupdate t set a='<1>' & 2;\nupdate t set b=2;\n\nb.com\ndelete from t;"));
}

// Past the row limit the workbook is refused with the count of rows that would be left out.
void StandinWorkbooksTest::rowLimit()
{
  QList<QStringList> rows{{QStringLiteral("网站域名"), QStringLiteral("SQL语句")}};
  for (int i = 0; i < 20000 + 6; ++i)
    rows.append({QStringLiteral("a.com"), QStringLiteral("select %1;").arg(i)});
  rows.append({QString(), QString()});
  const Json refused = make(write(QStringLiteral("long.xlsx"), workbook(rows, {false, true, false})));
  QCOMPARE(refused.value("code", 0), int(standin::TooLargeCode));
  QVERIFY2(msgOf(refused).contains(QStringLiteral("另有7行未读取")), qPrintable(msgOf(refused)));
  rows = rows.mid(0, 20000);
  QCOMPARE(make(write(QStringLiteral("full.xlsx"), workbook(rows, {false, true, false}))).value("code", -1), 0);
}

void StandinWorkbooksTest::bombRefused_data()
{
  QTest::addColumn<quint32>("declared");
  QTest::newRow("declares its 2 GB") << quint32(2048u * 1024 * 1024);
  QTest::newRow("declares 50 MB but inflates to 2 GB") << quint32(50 * 1024 * 1024);
}

void StandinWorkbooksTest::bombRefused()
{
  QFETCH(quint32, declared);
  const QByteArray archive = bomb(declared);
  QVERIFY(archive.size() < 3 * 1024 * 1024);
  const QString path = write(QStringLiteral("bomb.xlsx"), archive);
  QVERIFY(resetPeakRss());
  const Json refused = make(path);
  const qint64 peakKb = peakRssKb();
  QVERIFY2(peakKb < 300 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(peakKb)));
  QVERIFY(refused.value("code", 0) != 0);
  QVERIFY(isChinese(msgOf(refused)));
}

// Entries whose data does not match what the directory says are unreadable, never followed.
void StandinWorkbooksTest::damagedEntries()
{
  const QByteArray text = QByteArray(4096, 'x');
  ZipPart longer = deflatedPart(QStringLiteral("a"), text);
  longer.size = 100; // inflates past what it declares
  ZipPart shorter = deflatedPart(QStringLiteral("b"), text);
  shorter.size = 5000;
  ZipPart cut = deflatedPart(QStringLiteral("c"), text);
  cut.stored.chop(3);
  const standin::ZipReader zip(zipArchive({longer, shorter, cut, deflatedPart(QStringLiteral("d"), text)}));
  QCOMPARE(zip.status(), standin::ZipReader::Status::Ok);
  QVERIFY(!zip.read(QStringLiteral("a")));
  QVERIFY(!zip.read(QStringLiteral("b")));
  QVERIFY(!zip.read(QStringLiteral("c")));
  QCOMPARE(zip.read(QStringLiteral("d")).value_or(QByteArray()), text);
  QCOMPARE(standin::ZipReader(QByteArray("PK\x05\x06", 4)).status(), standin::ZipReader::Status::NotZip);
}

QTEST_GUILESS_MAIN(StandinWorkbooksTest)
#include "test_standin_workbooks.moc"

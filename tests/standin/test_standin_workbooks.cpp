// Workbooks dropped into the SQL runner: written the way different tools write them, each gives the
// same statements; archives that would inflate past the bounds are refused before anything is
// inflated, with the process's memory peak staying low.

#include "standin/standin_test_support.h"
#include "standin_backend/excel_sheet.h"
#include "standin_backend/zip_reader.h"
#include "support/peak_memory.h"
#include "support/test_main.h"
#include "support/workbook_fixtures.h"

#include <QDir>

#include <zlib.h>

using namespace testing;

namespace {

// A sheet of 2 GB of blanks in about 2 MB: one megabyte compressed once and repeated (each piece
// ends on a full flush, so the pieces are alike), with the size it declares.
QByteArray bomb(quint32 declaredSize)
{
  const QByteArray megabyte(1024 * 1024, ' ');
  z_stream s{};
  deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  deflateStep(s, megabyte, Z_FULL_FLUSH);
  const QByteArray repeated = deflateStep(s, megabyte, Z_FULL_FLUSH);
  const QByteArray last = deflateStep(s, QByteArray(), Z_FINISH);
  deflateEnd(&s);
  QByteArray data = repeated.repeated(2048) + last;
  QList<ZipPart> parts = workbookParts({{QStringLiteral("a.com"), QStringLiteral("select 1;")}}, {false, true, false});
  parts[3] = ZipPart{QStringLiteral("xl/worksheets/sheet1.xml"), data, 0, declaredSize, true};
  return zipArchive(parts);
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
  void hostileWorkbooks_data();
  void hostileWorkbooks();
  void rowAndColumnBounds_data();
  void rowAndColumnBounds();
  void sharedStringsAsUsed();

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
  // The article import as the dialog drives it: upload, then import column A as titles, B as content.
  Json importArticles(const QString &path)
  {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      return {};
    const Json part{{"file_name", "文章.xlsx"}, {"data_base64", file.readAll().toBase64().toStdString()}};
    const Json uploaded = m_backend->handle({{"method", "file.upload"}, {"is_cache", "true"}, {"file", part}});
    if (uploaded.value("code", -1) != 0)
      return uploaded;
    return m_backend->handle(
        {{"method", "article.import.excel"}, {"file", uploaded["file"]}, {"mark", Json{"0", "2"}}});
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
        QTest::addRow("%s targets, %s strings%s", absolute ? "absolute" : "relative",
                      inlineStrings ? "inline" : "shared", formula ? ", formula" : "")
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

// Small files that expand to far more than they hold, each within every zip bound: refused (or
// read) without the process's peak passing 300 MB, through both roads that read workbooks.
void StandinWorkbooksTest::hostileWorkbooks_data()
{
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("refusal"); // a piece of the refusal's message; empty: read

  // The article import reads only the rows it takes: it neither counts nor refuses rows past them.
  const auto add = [this](const char *name, const QByteArray &archive, const char *refusal,
                          const char *articleRefusal = nullptr) {
    const QString file = write(QString::fromLatin1(name).replace(u' ', u'_') + QStringLiteral(".xlsx"), archive);
    QTest::addRow("%s, sql", name) << file << QString::fromUtf8(refusal);
    QTest::addRow("%s, article", name) << file << QString::fromUtf8(articleRefusal ? articleRefusal : refusal);
  };
  for (const int rows : {300, 2000})
    add(qPrintable(QStringLiteral("one shared string in %1 rows").arg(rows)), sharedStringInEveryRow(rows), "文字");
  add("many shared strings", manySharedStrings(), "文字条目");
  add("one long cell", oneLongCell(), "单元格");
  // Only what follows the rows taken closely is looked at.
  add("far rows", farRows(), "未读取", "没有可以导入的文章");
  add("many rows", manyRows(), "未读取", "");
  // A row that writes its cells again at the same places, or holds what no row has: refused at
  // the bound of what one row can hold (its 16,384 cells), however often its number comes.
  add("A1 again every 32 cells", readdressedCells(600, false, false), "16384个单元格");
  add("A1 again, with values", readdressedCells(600, true, false), "16384个单元格");
  add("A1 again, with blanks in tags", readdressedCells(600, false, true), "16384个单元格");
  add("A1 again, a row 1 each time", readdressedCells(600, false, false, true), "16384个单元格");
  add("cells past the columns read", cellsPastReadColumns(17000), "16384个单元格");
  add("unknown elements in a row", unknownElementsInRow(530000), "一行的XML节点超过524288个");
  add("unknown elements in a shared string", denseSharedString(530000), "共享文字的XML节点超过524288个");
  add("relationships past the bound", manyRelationships(530000), "关系部件中XML节点超过524288个");
  // Each refused with the bound it broke.
  add("nested elements", nestedElements(100, true), "嵌套超过64层");
  add("nested elements past the ratio", nestedElements(200000, false), "压缩比超过500倍");
  add("10,001 entries", manyEntries(10001), "文件超过10000个");
}

void StandinWorkbooksTest::hostileWorkbooks()
{
  QFETCH(QString, file);
  QFETCH(QString, refusal);
  QVERIFY(!file.isEmpty());
  QVERIFY(QFileInfo(file).size() < 20 * 1024 * 1024);
  const bool article = QString::fromLatin1(QTest::currentDataTag()).endsWith(u"article");
  QVERIFY(resetPeakRss());
  const Json answer = article ? importArticles(file) : make(file);
  const qint64 peakKb = peakRssKb();
  QVERIFY2(peakKb < 300 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(peakKb)));
  if (refusal.isEmpty()) {
    QCOMPARE(answer.value("code", -1), 0);
    return;
  }
  QVERIFY(answer.value("code", 0) != 0);
  QVERIFY2(msgOf(answer).contains(refusal), qPrintable(msgOf(answer)));
}

// Row and column numbers past what a sheet can have are refused, never wrapped; so is a row of more
// cells than a sheet has columns, and nesting past its bound. A cell written again at its place
// replaces the one before.
void StandinWorkbooksTest::rowAndColumnBounds_data()
{
  QTest::addColumn<QByteArray>("rows");
  QTest::addColumn<standin::ExcelRefusal>("refusal"); // None: read
  QTest::addColumn<QString>("first");                 // the first cell read
  using standin::ExcelRefusal;
  const QByteArray cell = inlineCell("x");
  const auto nested = [](int depth) { return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth); };
  QTest::newRow("last row numbered, then unnumbered")
      << "<row r=\"2147483647\"/><row/><row/>" + QByteArray() << ExcelRefusal::OutOfRange << QString();
  QTest::newRow("row number past int") << QByteArray("<row r=\"99999999999\">" + cell + "</row>")
                                       << ExcelRefusal::OutOfRange << QString();
  QTest::newRow("row past the last") << QByteArray("<row r=\"1048577\">" + cell + "</row>") << ExcelRefusal::OutOfRange
                                     << QString();
  QTest::newRow("row zero") << QByteArray("<row r=\"0\">" + cell + "</row>") << ExcelRefusal::OutOfRange << QString();
  QTest::newRow("column past the last") << QByteArray("<row><c r=\"XFE1\" t=\"inlineStr\"><is><t>x</t></is></c></row>")
                                        << ExcelRefusal::OutOfRange << QString();
  QTest::newRow("column letters past int")
      << QByteArray("<row><c r=\"ZZZZZZZZZZZZZZZ1\" t=\"inlineStr\"><is><t>x</t></is></c></row>")
      << ExcelRefusal::OutOfRange << QString();
  QTest::newRow("last row and column")
      << QByteArray("<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>x</t></is></c></row>")
      << ExcelRefusal::None << QString();
  QTest::newRow("unnumbered rows") << QByteArray("<row>" + cell + "</row><row>" + cell + "</row>") << ExcelRefusal::None
                                   << QStringLiteral("x");
  QTest::newRow("a cell written again")
      << QByteArray("<row>" + cell + "<c r=\"B1\"/><c r=\"A1\" t=\"inlineStr\"><is><t>y</t></is></c></row>")
      << ExcelRefusal::None << QStringLiteral("y");
  QTest::newRow("a row written again")
      << QByteArray("<row r=\"1\">" + cell +
                    "</row><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>y</t></is></c></row>")
      << ExcelRefusal::None << QStringLiteral("y");
  QTest::newRow("16,384 cells in a row, one of them again")
      << QByteArray("<row>" + cell + QByteArray("<c/>").repeated(16382) + "<c r=\"A1\"/></row>") << ExcelRefusal::None
      << QString();
  QTest::newRow("16,385 cells in a row") << QByteArray("<row>" + cell + QByteArray("<c r=\"B1\"/>").repeated(16384) +
                                                       "</row>")
                                         << ExcelRefusal::RowTooWide << QString();
  QTest::newRow("16,385 cells in two rows of one number")
      << QByteArray("<row r=\"1\">" + cell + QByteArray("<c r=\"B1\"/>").repeated(8191) +
                    "</row><row r=\"2\"/><row r=\"1\">" + QByteArray("<c r=\"B1\"/>").repeated(8193) + "</row>")
      << ExcelRefusal::RowTooWide << QString();
  // Worksheet, sheet data and row are three levels.
  QTest::newRow("nested 64 levels deep") << "<row>" + cell + nested(61) + "</row>" << ExcelRefusal::None
                                         << QStringLiteral("x");
  QTest::newRow("nested 65 levels deep") << "<row>" + cell + nested(62) + "</row>" << ExcelRefusal::TooDeep
                                         << QString();
}

void StandinWorkbooksTest::rowAndColumnBounds()
{
  QFETCH(QByteArray, rows);
  QFETCH(standin::ExcelRefusal, refusal);
  QFETCH(QString, first);
  const QByteArray archive = workbookOf(deflatedPart({}, kSheetHead + rows + kSheetTail));
  standin::ExcelReadNotes notes;
  const auto sheet = standin::readExcelSheet(archive, 2, 100, &notes);
  QCOMPARE(sheet.has_value(), refusal == standin::ExcelRefusal::None);
  QCOMPARE(notes.refusal, refusal);
  if (sheet)
    QCOMPARE(sheet->value(0).value(0), first);
}

// Shared strings come back for the cells that use them; unused ones and rows past the limit cost
// nothing toward the text bound, and blank strings past the limit are not counted as rows left out.
void StandinWorkbooksTest::sharedStringsAsUsed()
{
  QByteArray strings =
      kStringsHead + "<si><t>a.com</t></si><si><t>" + QByteArray(3000, 'y') + "</t></si><si><t> </t></si>";
  strings += "<si><r><t>select</t></r><r><t xml:space=\"preserve\"> 1;</t></r><rPh><t>ヨミ</t></rPh></si></sst>";
  const QByteArray sheet = kSheetHead +
                           "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>3</v></c></row>"
                           "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>3</v></c></row>"
                           "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c></row>"
                           "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>2</v></c></row>"
                           "<row r=\"5\"><c r=\"B5\" t=\"s\"><v>1</v></c><c r=\"A5\" t=\"s\"><v>1</v></c></row>" +
                           kSheetTail;
  const QByteArray archive = workbookOf(deflatedPart({}, sheet), deflatedPart({}, strings));
  standin::ExcelReadNotes notes;
  const auto rows = standin::readExcelSheet(archive, 2, 2, &notes, {.maxTextChars = 100});
  QVERIFY(rows);
  QCOMPARE(*rows, (QList<QStringList>{{QStringLiteral("a.com"), QStringLiteral("select 1;")},
                                      {QStringLiteral("a.com"), QStringLiteral("select 1;")}}));
  QCOMPARE(notes.rowsLeftOut, 2);
  // Counted once per use: three uses of a 3000-character string pass a bound of 8000.
  QVERIFY(!standin::readExcelSheet(archive, 2, 10, &notes, {.maxTextChars = 8000}));
  QCOMPARE(notes.refusal, standin::ExcelRefusal::TooMuchText);
  QVERIFY(standin::readExcelSheet(archive, 2, 10, &notes, {.maxTextChars = 10000}));
  QVERIFY(!standin::readExcelSheet(archive, 2, 10, &notes, {.maxCellChars = 2999}));
  QCOMPARE(notes.refusal, standin::ExcelRefusal::CellTooLong);
  QVERIFY(!standin::readExcelSheet(archive, 2, 10, &notes, {.maxSharedStrings = 3}));
  QCOMPARE(notes.refusal, standin::ExcelRefusal::TooManyStrings);
  QVERIFY(!standin::readExcelSheet(archive, 2, 10, &notes, {.maxSharedChars = 3000}));
  QCOMPARE(notes.refusal, standin::ExcelRefusal::TooManyStrings);
}

TARVIK_TEST_GUILESS_MAIN(StandinWorkbooksTest)
#include "test_standin_workbooks.moc"

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Excel workbooks of the stand-in (the SQL runs, the article export): the template is written with
// libxlsxwriter; a dropped workbook is read here, its first sheet's first columns only, as any
// writer may have made it (relative or absolute part names, shared or inline strings, formulas
// with their cached values).
namespace standin {

// Writes `rows` (the first is the header, set in bold) to a new .xlsx file, column i `widths[i]`
// characters wide (the SQL template's two columns when none are given); false when it fails.
bool writeExcelSheet(const QString &path, const QString &sheetName, const QList<QStringList> &rows,
                     const QList<double> &widths = {28, 80});

// What one workbook may expand to. Text is counted as the cells read hold it, a shared string once
// per cell that uses it, before anything is copied, so that a small file cannot amplify.
struct ExcelReadLimits {
  qint64 maxTextChars = 32 * 1024 * 1024;   // all cells read, together
  qint64 maxCellChars = 4 * 1024 * 1024;    // one cell
  qint64 maxSharedStrings = 1000000;        // items of the shared string table
  qint64 maxSharedChars = 32 * 1024 * 1024; // the shared string table, together
  // Read on past `maxRows` to count the rows left out (otherwise reading stops at the first of
  // them), up to this many rows further.
  bool countRowsLeftOut = true;
  qint64 maxRowsCounted = 100000;
  // How deep a part may nest its elements: a sheet's deepest (a run's properties in an inline
  // string, an extension's rules) lie fewer than ten levels down. The XML reader holds every open
  // element, so unbounded nesting would hold memory at every level.
  int maxDepth = 64;
  // The XML nodes (elements, texts, comments; not end tags) that one row may hold at any depth, up
  // to the next row: 32 for each of the 16,384 cells a row can have (of cells themselves, at most
  // 16,384). So may one shared string, and the workbook and relationship parts, which list a few
  // parts each. Nodes are not held, but each costs reading time.
  qint64 maxNodes = 32 * 16384;
};

enum class ExcelRefusal {
  None,
  Inflated,       // the archive would inflate past the zip's bound of bytes (nothing was read)
  Compressed,     // an entry would inflate past the zip's bound of ratio (nothing was read)
  TooManyEntries, // the archive holds more entries than the zip's bound
  TooMuchText,    // the cells read hold more than `maxTextChars`
  CellTooLong,    // a cell read holds more than `maxCellChars`
  TooManyStrings, // the shared string table is past its bounds
  OutOfRange,     // a row or column number past what a sheet can have
  RowTooWide,     // a row holds more cells than a sheet has columns
  RowTooDense,    // a row holds more XML nodes than `maxNodes`
  StringTooDense, // a shared string holds more XML nodes than `maxNodes`
  PartTooDense,   // the workbook or a relationship part holds more XML nodes than `maxNodes`
  TooDeep,        // a part nests its elements deeper than `maxDepth`
};

struct ExcelReadNotes {
  ExcelRefusal refusal = ExcelRefusal::None;
  qint64 rowsLeftOut = 0;   // rows past `maxRows` that hold text in the columns read
  bool moreLeftOut = false; // the sheet goes on past the rows counted
};

// The operator's words for a refusal (empty for None).
QString excelRefusalMessage(ExcelRefusal refusal, const ExcelReadLimits &limits = {});

// The cell texts of the first sheet, row by row, the first `columns` columns only, at most
// `maxRows` rows; empty rows inside the range are empty lists. Numbers come back as their
// shortest text; of cells written at one place, the last. Later rows are read only to be counted
// in `notes` (see `countRowsLeftOut`). nullopt when the file is not a readable workbook or is past
// a bound (`notes` says which).
std::optional<QList<QStringList>> readExcelSheet(const QString &path, int columns, int maxRows,
                                                 ExcelReadNotes *notes = nullptr, const ExcelReadLimits &limits = {});
std::optional<QList<QStringList>> readExcelSheet(QByteArray archive, int columns, int maxRows,
                                                 ExcelReadNotes *notes = nullptr, const ExcelReadLimits &limits = {});

} // namespace standin

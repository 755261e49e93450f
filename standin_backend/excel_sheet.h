#pragma once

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

struct ExcelReadNotes {
  bool tooLarge = false;  // the workbook would inflate past the reader's bounds (nothing was read)
  qint64 rowsLeftOut = 0; // rows past `maxRows` that hold text in the columns read
};

// The cell texts of the first sheet, row by row, the first `columns` columns only, at most
// `maxRows` rows (later rows are left out and counted in `notes`); empty rows inside the range
// are empty lists. Numbers come back as their shortest text. nullopt when the file is not a
// readable workbook, or would inflate to more than 100 MB.
std::optional<QList<QStringList>> readExcelSheet(const QString &path, int columns, int maxRows,
                                                 ExcelReadNotes *notes = nullptr);

} // namespace standin

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Excel workbooks of the stand-in (the SQL runs, the article export): the template is written with libxlsxwriter, a dropped workbook
// is read with liborcus. Neither ever sees more than the first sheet's first columns.
namespace standin {

// Writes `rows` (the first is the header, set in bold) to a new .xlsx file, column i `widths[i]`
// characters wide (the SQL template's two columns when none are given); false when it fails.
bool writeExcelSheet(const QString &path, const QString &sheetName, const QList<QStringList> &rows,
                     const QList<double> &widths = {28, 80});

// The cell texts of the first sheet, row by row, the first `columns` columns only, at most
// `maxRows` rows (later rows are left out); empty rows inside the range are empty lists. Numbers
// come back as their shortest text. nullopt when the file is not a readable workbook.
std::optional<QList<QStringList>> readExcelSheet(const QString &path, int columns, int maxRows);

} // namespace standin

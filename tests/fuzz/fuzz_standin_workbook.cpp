// Feeds arbitrary bytes to the stand-in's workbook road as a dropped .xlsx file takes it: the zip
// reader, then the sheet reader, with small bounds so that every refusal is within reach. Whatever
// the bytes, what comes back keeps to the bounds it was read with.

#include "standin_backend/excel_sheet.h"
#include "standin_backend/zip_reader.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstdint>

using namespace standin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QByteArray archive(reinterpret_cast<const char *>(data), qsizetype(size));
  constexpr int columns = 3;
  constexpr int maxRows = 8;
  const ExcelReadLimits limits{.maxTextChars = 4096,
                               .maxCellChars = 1024,
                               .maxSharedStrings = 256,
                               .maxSharedChars = 4096,
                               .countRowsLeftOut = size % 2 == 0,
                               .maxRowsCounted = 64,
                               .maxDepth = 16,
                               .maxNodes = 256};
  ExcelReadNotes notes;
  const auto rows = readExcelSheet(archive, columns, maxRows, &notes, limits);
  check(!rows || notes.refusal == ExcelRefusal::None);
  check(notes.rowsLeftOut >= 0 && notes.rowsLeftOut <= limits.maxRowsCounted);
  if (!rows)
    return 0;
  check(rows->size() <= maxRows);
  qint64 total = 0;
  for (const QStringList &row : *rows) {
    check(row.size() <= columns);
    for (const QString &cell : row) {
      check(cell.size() <= limits.maxCellChars);
      total += cell.size();
    }
  }
  check(total <= limits.maxTextChars);
  return 0;
}

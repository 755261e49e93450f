// One read of each hostile workbook shape by the stand-in's sheet reader, as the SQL runner reads
// (counting the rows left out) and as the article import reads (stopping at the rows it takes):
// milliseconds and the process's peak resident memory over that read. Goal: each under 2,000 ms
// and 300 MB.

#include "standin_backend/excel_sheet.h"
#include "tests/support/peak_memory.h"
#include "tests/support/workbook_fixtures.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>

using testing::peakRssKb;
using testing::resetPeakRss;

int main()
{
  const QList<QPair<const char *, std::function<QByteArray()>>> shapes{
      {"one shared string in 2000 rows", [] { return testing::sharedStringInEveryRow(2000); }},
      {"5.4 M shared strings", testing::manySharedStrings},
      {"one 80 MB cell", testing::oneLongCell},
      {"2.6 M far rows", testing::farRows},
      {"1.9 M rows (ratio 300)", testing::manyRows},
  };
  std::printf("%-32s %10s %8s %10s %8s %s\n", "shape", "file kB", "read ms", "peak MB", "rows", "refusal");
  for (const auto &[name, make] : shapes) {
    const QByteArray archive = make();
    for (const bool counting : {true, false}) {
      standin::ExcelReadLimits limits;
      limits.countRowsLeftOut = counting;
      standin::ExcelReadNotes notes;
      resetPeakRss();
      QElapsedTimer timer;
      timer.start();
      const auto rows = standin::readExcelSheet(archive, 32, 20001, &notes, limits);
      const qint64 ms = timer.elapsed();
      std::printf("%-32s %10lld %8lld %10lld %8lld %d%s\n", counting ? name : "  (stopping at the last row)",
                  static_cast<long long>(archive.size() / 1024), static_cast<long long>(ms),
                  static_cast<long long>(peakRssKb() / 1024), static_cast<long long>(rows ? rows->size() : -1),
                  int(notes.refusal), notes.moreLeftOut ? " (more rows left out)" : "");
    }
  }
  return 0;
}

// Feeds arbitrary bytes to the stand-in's product CSV import and to its record reader with small
// bounds: a file is either refused with a reason, or read into rows that keep every bound.

#include "standin_backend/product_csv.h"
#include "tests/fuzz/fuzz_check.h"

#include <QSet>
#include <cstdint>

using namespace standin;

namespace {

// Holds a category or tag list to its bounds: at most `most` pieces, each non-empty, at most 50
// characters and already trimmed, with none twice. `seen` catches a repeat, so two equal tags
// abort.
void checkPieces(const QStringList &pieces, int most)
{
  check(pieces.size() <= most);
  QSet<QString> seen;
  for (const QString &piece : pieces) {
    check(!piece.isEmpty() && piece.size() <= 50 && piece == piece.trimmed());
    check(!seen.contains(piece));
    seen.insert(piece);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const ProductCsv csv = readProductCsv(bytes);
  // A refused file carries its reason and nothing else: neither rows nor row problems come back
  // with it.
  if (!csv.error.isEmpty()) {
    check(csv.rows.isEmpty() && csv.problems.isEmpty());
  } else {
    // Rows and row problems never come back together.
    check(csv.problems.isEmpty() || csv.rows.isEmpty());
    check(csv.rows.size() <= kMaxProductCsvRows);
    for (const ProductCsvRow &row : csv.rows) {
      check(!row.title.isEmpty() && row.title.size() <= 200);
      check(row.minPrice >= 0 && row.maxPrice >= row.minPrice && row.stock >= 0);
      check(!row.currency.isEmpty() && row.currency.size() <= 10 && row.sku.size() <= 100);
      checkPieces(row.category, 5);
      checkPieces(row.tags, 20);
    }
  }

  const QString text = QString::fromUtf8(bytes);
  // Bounds this small let a few bytes reach the refusals for too many or too long fields.
  const CsvReader::Limits limits{.maxFields = 4, .maxFieldChars = 16};
  CsvReader reader(text, limits);
  QStringList record;
  int line = 0;
  int lastLine = 0;
  qsizetype records = 0;
  while (reader.next(record, line)) {
    check(!record.isEmpty() && record.size() <= limits.maxFields);
    for (const QString &field : record)
      check(field.size() <= limits.maxFieldChars);
    check(line > lastLine);
    lastLine = line;
    // Each record must use up input, so there are never more records than characters plus one.
    check(++records <= text.size() + 1);
  }
  return 0;
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace standin {

// One product of an imported CSV file.
struct ProductCsvRow {
  QString title, image, currency, sku;
  double minPrice = 0, maxPrice = 0;
  qint64 stock = 0;
  QStringList category; // from the top level down; empty: none
  QStringList tags;
};

// A CSV file of products read whole: either every row is good, or `problems` names each bad row
// by its line ("第3行：价格不是数字"), or `error` says why the file as a whole cannot be read.
struct ProductCsv {
  QList<ProductCsvRow> rows;
  QStringList problems;
  QString error;
};

constexpr qsizetype kMaxProductCsvBytes = 16 * 1024 * 1024;
constexpr int kMaxProductCsvRows = 20000;

// Fields separated by commas, quoted fields with "" for a quote and line breaks inside them, LF or
// CRLF line ends, UTF-8 with or without a byte-order mark. The first line names the columns
// (English or Chinese names, any order); 标题 and 价格 are required.
ProductCsv readProductCsv(const QByteArray &bytes);

// CSV text read one record at a time, so that only the record at hand is held. A record of more
// than `maxFields` fields stops the reading with `error()` set, as does a quote that is never
// closed; a field keeps at most `maxFieldChars` characters (what follows is dropped, so a column
// nobody reads costs nothing, and a read one is past any length it is checked against).
class CsvReader {
public:
  struct Limits {
    int maxFields = 200;
    qsizetype maxFieldChars = 64 * 1024;
  };
  explicit CsvReader(QStringView text, Limits limits);
  explicit CsvReader(QStringView text) : CsvReader(text, Limits{}) {}
  // The next record and the line it starts on; false at the end of the text or at an error.
  bool next(QStringList &record, int &line);
  const QString &error() const { return m_error; }

private:
  QStringView m_text;
  Limits m_limits;
  qsizetype m_at = 0;
  int m_line = 1;
  QString m_error;
};

// The records of CSV text, each a list of fields, with the line each record starts on. Stops with
// `error` set where the reader does.
struct CsvRecords {
  QList<QStringList> records;
  QList<int> lines;
  QString error;
};
CsvRecords splitCsv(const QString &text, int maxRecords);

} // namespace standin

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

// The records of CSV text, each a list of fields, with the line each record starts on. Stops with
// `error` set at a quote that is never closed.
struct CsvRecords {
  QList<QStringList> records;
  QList<int> lines;
  QString error;
};
CsvRecords splitCsv(const QString &text, int maxRecords);

} // namespace standin

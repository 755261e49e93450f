/*
 * Parses CSV text and turns a product CSV file into checked product rows. CsvReader walks a view
 * of the text, returning one record per call to next() and keeping its position, line count and
 * first error between calls. splitCsv gathers those records into lists. readProductCsv decodes the
 * bytes, takes the first record as the header, maps header names to columns and passes each later
 * record to readProductRow. A file yields all of its rows or none: any bad row empties `rows` and
 * leaves only `problems`, and a reader error discards everything but the error.
 */
#include "standin_backend/product_csv.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <cmath>
#include <optional>

namespace standin {

// m_text is only a view, so the text passed in must outlive the reader.
CsvReader::CsvReader(QStringView text, Limits limits) : m_text(text), m_limits(limits) {}

bool CsvReader::next(QStringList &record, int &line)
{
  // The record is cleared first, so a false return never leaves fields from an earlier record.
  // Once an error is set, every later call returns false at once.
  record.clear();
  if (!m_error.isEmpty())
    return false;
  QString field;
  bool quoted = false;      // inside a quoted field
  bool fieldQuoted = false; // the current field started with a quote
  const qsizetype n = m_text.size();
  // Characters past maxFieldChars are dropped, but scanning goes on, so quotes and line ends are
  // still tracked.
  const auto append = [&](QChar c) {
    if (field.size() < m_limits.maxFieldChars)
      field.append(c);
  };
  // Ends the field; false when the record has too many.
  const auto endField = [&] {
    // The count is checked before appending, so a record may hold exactly maxFields fields. With
    // the default of 200, the 201st field sets the error.
    if (record.size() >= m_limits.maxFields) {
      m_error = QStringLiteral("第%1行：列数过多（最多%2列）").arg(line).arg(m_limits.maxFields);
      return false;
    }
    record.append(field);
    field.clear();
    fieldQuoted = false;
    return true;
  };
  // Each pass reads one physical record. The loop repeats only when that record was a blank line.
  while (m_at < n) {
    // The start line is taken before scanning, so a record whose quoted field spans several lines
    // reports the line it starts on.
    line = m_line;
    bool ended = false;
    // The loop's ++m_at also steps past the line break that ends the record, so the next call
    // starts on the following line.
    for (; m_at < n && !ended; ++m_at) {
      const QChar c = m_text.at(m_at);
      if (quoted) {
        if (c == u'"') {
          // Inside quotes a doubled quote stands for one literal quote, and its second half is
          // skipped: "a""b" reads as a"b. A lone quote closes the quoting, and any characters
          // after it are kept as plain text.
          if (m_at + 1 < n && m_text.at(m_at + 1) == u'"') {
            append(u'"');
            ++m_at;
          } else {
            quoted = false;
          }
        } else {
          // Line breaks inside a quoted field still advance m_line, so later records report their
          // true line.
          if (c == u'\n')
            ++m_line;
          append(c);
        }
        continue;
      }
      // A quote opens quoting only as the first character of a field. fieldQuoted keeps an empty
      // quoted field like "" from reopening on a following quote, which is then kept as text.
      if (c == u'"' && field.isEmpty() && !fieldQuoted) {
        quoted = true;
        fieldQuoted = true;
      } else if (c == u',') {
        if (!endField())
          return false;
      } else if (c == u'\r' || c == u'\n') {
        // CRLF counts as one line end, and a lone CR also ends a line.
        if (c == u'\r' && m_at + 1 < n && m_text.at(m_at + 1) == u'\n')
          ++m_at;
        ++m_line;
        ended = true;
      } else {
        append(c);
      }
    }
    // Reaching the end of the text while still inside quotes is an error, reported at the record's
    // start line.
    if (quoted) {
      m_error = QStringLiteral("第%1行：引号未闭合").arg(line);
      return false;
    }
    // Nothing was read since the last line break and the text is done, so no empty final record is
    // produced.
    if (!ended && field.isEmpty() && record.isEmpty() && !fieldQuoted)
      return false; // the text ends after the last line break
    if (!endField())
      return false;
    // A blank line is no record.
    if (record.size() == 1 && record.first().isEmpty()) {
      record.clear();
      continue;
    }
    return true;
  }
  // Reached when the text ends right after blank lines were skipped.
  return false;
}

CsvRecords splitCsv(const QString &text, int maxRecords)
{
  CsvRecords out;
  CsvReader reader(text);
  QStringList record;
  int line = 0;
  // The test `<= maxRecords` lets up to maxRecords + 1 records through, so a caller can tell the
  // text had more. With maxRecords 0, one record is still read.
  while (out.records.size() <= maxRecords && reader.next(record, line)) {
    out.records.append(record);
    out.lines.append(line);
  }
  // The error is returned alongside the records read before it.
  out.error = reader.error();
  return out;
}

namespace {

// Values are used as int keys of the header map in readProductCsv.
enum class Column { Title, Image, Currency, Price, MaxPrice, Stock, Sku, Category, Tags };

std::optional<Column> columnOf(const QString &name)
{
  // Keys are lower case because lookups lower-case the trimmed header name. Several names share a
  // column: price, min_price, 价格 and 最低价 all mean Price.
  static const QHash<QString, Column> names = {
      {QStringLiteral("title"), Column::Title},
      {QStringLiteral("标题"), Column::Title},
      {QStringLiteral("商品名称"), Column::Title},
      {QStringLiteral("image"), Column::Image},
      {QStringLiteral("图片"), Column::Image},
      {QStringLiteral("currency"), Column::Currency},
      {QStringLiteral("货币"), Column::Currency},
      {QStringLiteral("price"), Column::Price},
      {QStringLiteral("min_price"), Column::Price},
      {QStringLiteral("价格"), Column::Price},
      {QStringLiteral("最低价"), Column::Price},
      {QStringLiteral("max_price"), Column::MaxPrice},
      {QStringLiteral("最高价"), Column::MaxPrice},
      {QStringLiteral("stock"), Column::Stock},
      {QStringLiteral("stock_quantity"), Column::Stock},
      {QStringLiteral("库存"), Column::Stock},
      {QStringLiteral("sku"), Column::Sku},
      {QStringLiteral("category"), Column::Category},
      {QStringLiteral("分类"), Column::Category},
      {QStringLiteral("tags"), Column::Tags},
      {QStringLiteral("标签"), Column::Tags},
  };
  const auto it = names.constFind(name.trimmed().toLower());
  if (it == names.constEnd())
    return std::nullopt;
  return *it;
}

std::optional<double> priceOf(const QString &text)
{
  bool fine = false;
  const double value = text.trimmed().toDouble(&fine);
  if (!fine || !std::isfinite(value) || value < 0 || value > 1e12)
    return std::nullopt;
  return value;
}

// The distinct pieces of `text` between separators, trimmed and cut to 50 characters, at most
// `maxPieces` of them: reading stops as soon as there are enough.
QStringList pieces(const QString &text, const QString &separators, int maxPieces)
{
  QStringList out;
  QSet<QString> seen;
  qsizetype start = 0;
  // i runs one past the end so that the text after the last separator becomes a piece. For
  // example, "a>b>a>c" with separators ">/" gives a, b, c, because the repeated a is skipped.
  for (qsizetype i = 0; i <= text.size() && out.size() < maxPieces; ++i) {
    if (i < text.size() && !separators.contains(text.at(i)))
      continue;
    // Trimmed both before and after the cut at 50, so a cut that lands after a space leaves no
    // trailing blank.
    const QString piece = QStringView(text).sliced(start, i - start).trimmed().left(50).trimmed().toString();
    start = i + 1;
    if (!piece.isEmpty() && !seen.contains(piece)) {
      seen.insert(piece);
      out.append(piece);
    }
  }
  return out;
}

// Reads one record into a product appended to `rows`; the problem with it instead, if any.
std::optional<QString> readProductRow(const QStringList &fields, const QHash<int, int> &at, QList<ProductCsvRow> &rows)
{
  const auto value = [&](Column column) {
    // A column missing from the header, or a record shorter than the header, reads as an empty
    // string, since QList::value returns a default.
    return at.contains(int(column)) ? fields.value(at.value(int(column))).trimmed() : QString();
  };
  ProductCsvRow row;
  row.title = value(Column::Title);
  // Checks stop at the first problem, so each bad row reports one message. The row is appended
  // only after every check passes.
  if (row.title.isEmpty())
    return QStringLiteral("标题为空");
  if (row.title.size() > 200)
    return QStringLiteral("标题过长");
  const auto price = priceOf(value(Column::Price));
  if (!price)
    return QStringLiteral("价格不是有效的数字");
  row.minPrice = *price;
  row.maxPrice = *price;
  // Without a max price the range is the single price. With one, it must not be lower: price 10
  // with max 8 is refused.
  if (const QString max = value(Column::MaxPrice); !max.isEmpty()) {
    const auto maxPrice = priceOf(max);
    if (!maxPrice || *maxPrice < *price)
      return QStringLiteral("最高价不是有效的数字或低于价格");
    row.maxPrice = *maxPrice;
  }
  if (const QString stock = value(Column::Stock); !stock.isEmpty()) {
    bool fine = false;
    // An empty stock field keeps 0. Otherwise the field must parse whole as a non-negative
    // integer.
    row.stock = stock.toLongLong(&fine);
    if (!fine || row.stock < 0)
      return QStringLiteral("库存不是有效的整数");
  }
  row.image = value(Column::Image);
  if (!row.image.isEmpty()) {
    const QUrl url(row.image, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The image must be an http or https URL with a host and at most 2000 characters. The scheme
    // is compared in lower case.
    if (row.image.size() > 2000 || !url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
      return QStringLiteral("图片地址必须以http://或https://开头");
  }
  row.currency = value(Column::Currency).left(10);
  if (row.currency.isEmpty())
    row.currency = QStringLiteral("¥");
  row.sku = value(Column::Sku).left(100);
  row.category = pieces(value(Column::Category), QStringLiteral(">/"), 5);
  row.tags = pieces(value(Column::Tags), QStringLiteral("|,，;；"), 20);
  rows.append(row);
  return std::nullopt;
}

} // namespace

ProductCsv readProductCsv(const QByteArray &bytes)
{
  ProductCsv out;
  // Size is checked before decoding, so an oversized file is never converted.
  if (bytes.size() > kMaxProductCsvBytes) {
    out.error = QStringLiteral("文件过大，请拆分后导入");
    return out;
  }
  QByteArrayView body(bytes);
  // A UTF-8 byte-order mark is dropped so that it does not end up in the first header name.
  if (body.startsWith("\xEF\xBB\xBF"))
    body = body.sliced(3);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(body);
  // Any invalid UTF-8 anywhere in the body refuses the whole file.
  if (decoder.hasError()) {
    out.error = QStringLiteral("文件不是UTF-8编码，请另存为UTF-8格式的CSV文件");
    return out;
  }
  // Records are read and checked one at a time: only the products taken are held.
  CsvReader reader(text);
  // Resets rows and problems, so a failing file returns only its error.
  const auto failed = [&out](const QString &error) {
    out = ProductCsv{};
    out.error = error;
    return out;
  };
  QStringList header;
  QStringList fields;
  int line = 0;
  // The header is the first non-blank record. hasRow is false when only a header exists. A reader
  // error from either read is reported before the check for an empty file.
  const bool hasHeader = reader.next(header, line);
  bool hasRow = hasHeader && reader.next(fields, line);
  if (!reader.error().isEmpty())
    return failed(reader.error());
  if (!hasRow)
    return failed(QStringLiteral("文件中没有商品"));
  QHash<int, int> at; // column -> field index
  for (int i = 0; i < header.size(); ++i)
    if (const auto column = columnOf(header.at(i)); column && !at.contains(int(*column)))
      at.insert(int(*column), i);
  if (!at.contains(int(Column::Title)) || !at.contains(int(Column::Price)))
    return failed(QStringLiteral("缺少标题或价格列，请检查文件的第一行"));

  int count = 0;
  for (; hasRow; hasRow = reader.next(fields, line)) {
    // Counting happens before the row is checked, so the 20001st record fails the whole file even
    // if earlier rows had problems.
    if (++count > kMaxProductCsvRows)
      return failed(QStringLiteral("每次最多导入 %1 个商品").arg(kMaxProductCsvRows));
    if (const std::optional<QString> problem = readProductRow(fields, at, out.rows))
      out.problems.append(QStringLiteral("第%1行：").arg(line) + *problem);
  }
  // A reader error after some rows also discards those rows.
  if (!reader.error().isEmpty())
    return failed(reader.error());
  if (!out.problems.isEmpty())
    out.rows.clear();
  return out;
}

} // namespace standin

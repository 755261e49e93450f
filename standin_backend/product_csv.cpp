#include "standin_backend/product_csv.h"

#include <QHash>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>
#include <optional>

namespace standin {

CsvRecords splitCsv(const QString &text, int maxRecords)
{
  CsvRecords out;
  QStringList record;
  QString field;
  bool quoted = false;     // inside a quoted field
  bool fieldQuoted = false; // the current field started with a quote
  int line = 1;
  int recordLine = 1;
  const auto endField = [&] {
    record.append(field);
    field.clear();
    fieldQuoted = false;
  };
  const auto endRecord = [&] {
    endField();
    // A blank line is no record.
    if (!(record.size() == 1 && record.first().isEmpty())) {
      out.records.append(record);
      out.lines.append(recordLine);
    }
    record.clear();
  };
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (quoted) {
      if (c == u'"') {
        if (i + 1 < n && text.at(i + 1) == u'"') {
          field.append(u'"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == u'\n')
          ++line;
        field.append(c);
      }
      continue;
    }
    if (c == u'"' && field.isEmpty() && !fieldQuoted) {
      quoted = true;
      fieldQuoted = true;
    } else if (c == u',') {
      endField();
    } else if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
        ++i;
      endRecord();
      ++line;
      recordLine = line;
      if (out.records.size() > maxRecords)
        return out;
    } else {
      field.append(c);
    }
  }
  if (quoted) {
    out.error = QStringLiteral("第%1行：引号未闭合").arg(recordLine);
    return out;
  }
  if (!field.isEmpty() || !record.isEmpty() || fieldQuoted)
    endRecord();
  return out;
}

namespace {

enum class Column { Title, Image, Currency, Price, MaxPrice, Stock, Sku, Category, Tags };

std::optional<Column> columnOf(const QString &name)
{
  static const QHash<QString, Column> names = {
    {QStringLiteral("title"), Column::Title},         {QStringLiteral("标题"), Column::Title},
    {QStringLiteral("商品名称"), Column::Title},      {QStringLiteral("image"), Column::Image},
    {QStringLiteral("图片"), Column::Image},          {QStringLiteral("currency"), Column::Currency},
    {QStringLiteral("货币"), Column::Currency},       {QStringLiteral("price"), Column::Price},
    {QStringLiteral("min_price"), Column::Price},     {QStringLiteral("价格"), Column::Price},
    {QStringLiteral("最低价"), Column::Price},        {QStringLiteral("max_price"), Column::MaxPrice},
    {QStringLiteral("最高价"), Column::MaxPrice},     {QStringLiteral("stock"), Column::Stock},
    {QStringLiteral("stock_quantity"), Column::Stock}, {QStringLiteral("库存"), Column::Stock},
    {QStringLiteral("sku"), Column::Sku},             {QStringLiteral("category"), Column::Category},
    {QStringLiteral("分类"), Column::Category},       {QStringLiteral("tags"), Column::Tags},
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

QStringList pieces(const QString &text, const QString &separators, int maxPieces)
{
  QStringList out;
  QString piece;
  const auto flush = [&] {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty() && !out.contains(trimmed))
      out.append(trimmed.left(50));
    piece.clear();
  };
  for (const QChar c : text) {
    if (separators.contains(c))
      flush();
    else
      piece.append(c);
  }
  flush();
  return out.mid(0, maxPieces);
}

} // namespace

ProductCsv readProductCsv(const QByteArray &bytes)
{
  ProductCsv out;
  if (bytes.size() > kMaxProductCsvBytes) {
    out.error = QStringLiteral("文件过大，请拆分后导入");
    return out;
  }
  QByteArray body = bytes;
  if (body.startsWith("\xEF\xBB\xBF"))
    body.remove(0, 3);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(body);
  if (decoder.hasError()) {
    out.error = QStringLiteral("文件不是UTF-8编码，请另存为UTF-8格式的CSV文件");
    return out;
  }
  const CsvRecords csv = splitCsv(text, kMaxProductCsvRows + 1);
  if (!csv.error.isEmpty()) {
    out.error = csv.error;
    return out;
  }
  if (csv.records.size() > kMaxProductCsvRows + 1) {
    out.error = QStringLiteral("每次最多导入 %1 个商品").arg(kMaxProductCsvRows);
    return out;
  }
  if (csv.records.size() < 2) {
    out.error = QStringLiteral("文件中没有商品");
    return out;
  }
  QHash<int, int> at; // column -> field index
  const QStringList header = csv.records.first();
  for (int i = 0; i < header.size(); ++i)
    if (const auto column = columnOf(header.at(i)); column && !at.contains(int(*column)))
      at.insert(int(*column), i);
  if (!at.contains(int(Column::Title)) || !at.contains(int(Column::Price))) {
    out.error = QStringLiteral("缺少标题或价格列，请检查文件的第一行");
    return out;
  }

  for (int r = 1; r < csv.records.size(); ++r) {
    const QStringList &fields = csv.records.at(r);
    const auto value = [&](Column column) { return at.contains(int(column)) ? fields.value(at.value(int(column))).trimmed() : QString(); };
    const QString where = QStringLiteral("第%1行：").arg(csv.lines.at(r));
    ProductCsvRow row;
    row.title = value(Column::Title);
    if (row.title.isEmpty()) {
      out.problems.append(where + QStringLiteral("标题为空"));
      continue;
    }
    if (row.title.size() > 200) {
      out.problems.append(where + QStringLiteral("标题过长"));
      continue;
    }
    const auto price = priceOf(value(Column::Price));
    if (!price) {
      out.problems.append(where + QStringLiteral("价格不是有效的数字"));
      continue;
    }
    row.minPrice = *price;
    row.maxPrice = *price;
    if (const QString max = value(Column::MaxPrice); !max.isEmpty()) {
      const auto maxPrice = priceOf(max);
      if (!maxPrice || *maxPrice < *price) {
        out.problems.append(where + QStringLiteral("最高价不是有效的数字或低于价格"));
        continue;
      }
      row.maxPrice = *maxPrice;
    }
    if (const QString stock = value(Column::Stock); !stock.isEmpty()) {
      bool fine = false;
      row.stock = stock.toLongLong(&fine);
      if (!fine || row.stock < 0) {
        out.problems.append(where + QStringLiteral("库存不是有效的整数"));
        continue;
      }
    }
    row.image = value(Column::Image);
    if (!row.image.isEmpty()) {
      const QUrl url(row.image, QUrl::StrictMode);
      const QString scheme = url.scheme().toLower();
      if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https") || row.image.size() > 2000) {
        out.problems.append(where + QStringLiteral("图片地址必须以http://或https://开头"));
        continue;
      }
    }
    row.currency = value(Column::Currency).left(10);
    if (row.currency.isEmpty())
      row.currency = QStringLiteral("¥");
    row.sku = value(Column::Sku).left(100);
    row.category = pieces(value(Column::Category), QStringLiteral(">/"), 5);
    row.tags = pieces(value(Column::Tags), QStringLiteral("|,，;；"), 20);
    out.rows.append(row);
  }
  if (!out.problems.isEmpty())
    out.rows.clear();
  return out;
}

} // namespace standin

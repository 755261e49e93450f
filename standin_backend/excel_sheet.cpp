#include "standin_backend/excel_sheet.h"

#include <QFile>
#include <QMap>

#include <cctype>
#include <exception>
#include <stdexcept>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <string>
#include <vector>
#include <xlsxwriter.h>

namespace standin {

namespace ss = orcus::spreadsheet;

bool writeExcelSheet(const QString &path, const QString &sheetName, const QList<QStringList> &rows,
                     const QList<double> &widths)
{
  const QByteArray file = QFile::encodeName(path);
  lxw_workbook *book = workbook_new(file.constData());
  if (!book)
    return false;
  lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.toUtf8().constData());
  lxw_format *bold = workbook_add_format(book);
  format_set_bold(bold);
  if (sheet) {
    for (int c = 0; c < widths.size(); ++c)
      worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < rows[r].size(); ++c)
        worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(), r == 0 ? bold : nullptr);
  }
  return workbook_close(book) == LXW_NO_ERROR && sheet;
}

namespace {

// The shared strings of the workbook, rich-text segments joined.
class SharedStrings final : public ss::iface::import_shared_strings {
public:
  std::vector<std::string> strings;

  size_t append(std::string_view s) override
  {
    strings.emplace_back(s);
    return strings.size() - 1;
  }
  size_t add(std::string_view s) override { return append(s); }
  void set_segment_font(size_t) override {}
  void set_segment_bold(bool) override {}
  void set_segment_italic(bool) override {}
  void set_segment_font_name(std::string_view) override {}
  void set_segment_font_size(double) override {}
  void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
  void append_segment(std::string_view s) override { m_segments.append(s); }
  size_t commit_segments() override
  {
    const size_t index = append(m_segments);
    m_segments.clear();
    return index;
  }

private:
  std::string m_segments;
};

// The cells of one sheet within the bounds; shared strings are looked up once reading is done.
class Sheet final : public ss::iface::import_sheet {
public:
  Sheet(int columns, int maxRows) : m_columns(columns), m_maxRows(maxRows) {}

  struct Cell {
    std::string text;
    std::optional<ss::string_id_t> shared;
  };
  QMap<int, QMap<int, Cell>> cells;

  void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { put(row, col, {std::string(s), {}}); }
  void set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) override { put(row, col, {{}, index}); }
  void set_value(ss::row_t row, ss::col_t col, double value) override
  {
    put(row, col, {QString::number(value, 'g', 15).toStdString(), {}});
  }
  void set_bool(ss::row_t row, ss::col_t col, bool value) override { put(row, col, {value ? "TRUE" : "FALSE", {}}); }
  void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute, double second) override
  {
    put(row, col,
        {QStringLiteral("%1-%2-%3 %4:%5:%6")
           .arg(year, 4, 10, QLatin1Char('0'))
           .arg(month, 2, 10, QLatin1Char('0'))
           .arg(day, 2, 10, QLatin1Char('0'))
           .arg(hour, 2, 10, QLatin1Char('0'))
           .arg(minute, 2, 10, QLatin1Char('0'))
           .arg(int(second), 2, 10, QLatin1Char('0'))
           .toStdString(),
         {}});
  }
  void set_format(ss::row_t, ss::col_t, size_t) override {}
  void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
  void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
  ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
  void put(ss::row_t row, ss::col_t col, Cell cell)
  {
    if (row >= 0 && row < m_maxRows && col >= 0 && col < m_columns)
      cells[row][col] = std::move(cell);
  }
  int m_columns;
  int m_maxRows;
};

// Cell addresses in the A1 form ("B12", "$B$12", "Sheet1!B12", ranges "A1:C4"), as the sheets
// name their cells.
class A1Resolver final : public ss::iface::import_reference_resolver {
public:
  ss::src_address_t resolve_address(std::string_view address) override
  {
    if (const size_t bang = address.rfind('!'); bang != std::string_view::npos)
      address.remove_prefix(bang + 1);
    ss::src_address_t result{0, 0, 0};
    qint64 column = 0;
    qint64 row = 0;
    size_t i = 0;
    auto skipDollar = [&] {
      if (i < address.size() && address[i] == '$')
        ++i;
    };
    skipDollar();
    const size_t columnStart = i;
    for (; i < address.size() && std::isalpha(static_cast<unsigned char>(address[i])) && column <= 16384; ++i)
      column = column * 26 + (std::toupper(static_cast<unsigned char>(address[i])) - 'A' + 1);
    skipDollar();
    const size_t rowStart = i;
    for (; i < address.size() && std::isdigit(static_cast<unsigned char>(address[i])) && row <= 1048576; ++i)
      row = row * 10 + (address[i] - '0');
    if (i != address.size() || i == rowStart || rowStart == columnStart || column < 1 || column > 16384 || row < 1 ||
        row > 1048576)
      throw std::invalid_argument("bad cell address");
    result.row = ss::row_t(row - 1);
    result.column = ss::col_t(column - 1);
    return result;
  }
  ss::src_range_t resolve_range(std::string_view range) override
  {
    const size_t colon = range.find(':');
    if (colon == std::string_view::npos) {
      const ss::src_address_t cell = resolve_address(range);
      return {cell, cell};
    }
    return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
  }
};

// Keeps the first sheet; the others are read into a sheet that keeps nothing.
class Factory final : public ss::iface::import_factory {
public:
  Factory(int columns, int maxRows) : first(columns, maxRows), m_ignored(0, 0) {}

  SharedStrings strings;
  Sheet first;

  ss::iface::import_shared_strings *get_shared_strings() override { return &strings; }
  ss::iface::import_reference_resolver *get_reference_resolver(ss::formula_ref_context_t) override { return &m_resolver; }
  ss::iface::import_sheet *append_sheet(ss::sheet_t index, std::string_view name) override
  {
    if (index == 0)
      m_firstName = name;
    return index == 0 ? &first : &m_ignored;
  }
  ss::iface::import_sheet *get_sheet(std::string_view name) override { return name == m_firstName ? &first : &m_ignored; }
  ss::iface::import_sheet *get_sheet(ss::sheet_t index) override { return index == 0 ? &first : &m_ignored; }
  void finalize() override {}

private:
  Sheet m_ignored;
  std::string m_firstName;
  A1Resolver m_resolver;
};

} // namespace

std::optional<QList<QStringList>> readExcelSheet(const QString &path, int columns, int maxRows)
{
  Factory factory(columns, maxRows);
  try {
    orcus::orcus_xlsx reader(&factory);
    reader.read_file(QFile::encodeName(path).toStdString());
  } catch (const std::exception &) {
    return std::nullopt;
  }
  QList<QStringList> rows;
  const int lastRow = factory.first.cells.isEmpty() ? -1 : factory.first.cells.lastKey();
  for (int r = 0; r <= lastRow; ++r) {
    QStringList row;
    const auto found = factory.first.cells.constFind(r);
    if (found != factory.first.cells.constEnd()) {
      const int lastColumn = found->lastKey();
      for (int c = 0; c <= lastColumn; ++c) {
        const Sheet::Cell cell = found->value(c);
        std::string text = cell.text;
        if (cell.shared && *cell.shared < factory.strings.strings.size())
          text = factory.strings.strings[*cell.shared];
        row.append(QString::fromStdString(text));
      }
    }
    rows.append(row);
  }
  return rows;
}

} // namespace standin

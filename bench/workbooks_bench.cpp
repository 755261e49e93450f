// Each hostile workbook shape through the stand-in's three methods that read workbooks, called as
// the application calls them: "web.sql.excel.make" (two columns, counting the rows past the
// 20,000 it takes), "file.excel.head" (32 columns, two rows) and "article.import.excel" (32
// columns, the rows it takes). Per call: wall and CPU milliseconds, the process's peak resident
// memory over the call, and the answer. Goal: each within its time (2,000 ms for the shapes of many
// rows and strings, 3,000 ms for those of one row; none for a large sheet that is sound, whose
// time is what the XML reader takes to read it) and 300 MB, with a clear answer. An argument keeps
// only the shapes whose names hold it: build/bench/workbooks_bench nested

#include "bench/bench_rounds.h"
#include "bench/standin_in_memory.h"
#include "tests/support/peak_memory.h"
#include "tests/support/workbook_fixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using standin::Json;
using testing::peakRssKb;
using testing::resetPeakRss;

namespace {

constexpr qint64 kGoalPeakMb = 300;

struct Shape {
  const char *name;
  qint64 goalMs;
  std::function<QByteArray()> make;
};

// The upload the article dialogs send first; the path it answers, or empty.
std::string uploaded(standin::Backend &backend, const QByteArray &archive)
{
  const Json part{{"file_name", "bench.xlsx"}, {"data_base64", archive.toBase64().toStdString()}};
  const Json answer = backend.handle({{"method", "file.upload"}, {"is_cache", "true"}, {"file", part}});
  return answer.value("code", -1) == 0 ? answer.value("file", std::string()) : std::string();
}

// What the archive's entries declare they inflate to, from its central directory.
qint64 inflatedSize(const QByteArray &archive)
{
  const auto le = [&archive](qint64 at, int width) {
    qint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
      value = value << 8 | quint8(archive[at + i]);
    return value;
  };
  const qint64 end = archive.lastIndexOf("PK\x05\x06");
  qint64 total = 0;
  qint64 at = le(end + 16, 4);
  for (qint64 i = le(end + 10, 2); i > 0; --i) {
    total += le(at + 24, 4);
    at += 46 + le(at + 28, 2) + le(at + 30, 2) + le(at + 32, 2);
  }
  return total;
}

} // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  const std::unique_ptr<standin::Backend> started = bench::startedInMemory();
  if (!started)
    return 1;
  standin::Backend &backend = *started;
  QTemporaryDir dir;

  using namespace testing;
  const QList<Shape> shapes{
      {"one shared string in 2000 rows", 2000, [] { return sharedStringInEveryRow(2000); }},
      {"5.4 M shared strings", 2000, manySharedStrings},
      {"one 80 MB cell", 2000, oneLongCell},
      {"2.6 M far rows", 2000, farRows},
      {"1.9 M rows (ratio 300)", 2000, [] { return manyRows(); }},
      {"A1 again every 32 cells, 99 MB", 3000, [] { return readdressedCells(733000, false, false); }},
      {"  the same with values", 3000, [] { return readdressedCells(210000, true, false); }},
      {"  the same with blanks in tags", 3000, [] { return readdressedCells(270000, false, true); }},
      {"  the same, a row 1 each time", 3000, [] { return readdressedCells(680000, false, false, true); }},
      {"6.8 M cells past the columns", 3000, [] { return cellsPastReadColumns(6800000); }},
      {"15.2 M unknown elements", 3000, [] { return unknownElementsInRow(15200000); }},
      {"1 M nested <a>, 7 MB", 3000, [] { return nestedElements(1000000, false); }},
      {"1 M nested, varied names", 3000, [] { return nestedElements(1000000, true); }},
      {"10 M nested, varied names", 3000, [] { return nestedElements(10000000, true); }},
      {"1.8 M relationships", 3000, [] { return manyRelationships(1800000); }},
      // Rows a sheet can have, only large: no bound refuses them, and they are read to the end.
      {"1,400 rows of 16,384 cells", 0, [] { return fullRows(1400); }},
  };
  std::printf("%-34s %-20s %8s %8s %8s %8s %8s %8s  %s\n", "shape", "method", "file kB", "xml MB", "wall ms", "goal ms",
              "cpu ms", "peak MB", "answer");
  bool met = true;
  // An argument keeps only the shapes whose names hold it.
  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  for (const Shape &shape : shapes) {
    if (!QString::fromLatin1(shape.name).contains(only))
      continue;
    const QByteArray archive = shape.make();
    const QString path = dir.filePath(QStringLiteral("shape.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
      return 1;
    file.close();
    const qint64 inflated = inflatedSize(archive);
    // The article dialogs upload the file first; that is not timed.
    const QList<QPair<const char *, std::function<Json()>>> requests{
        {"web.sql.excel.make",
         [&] {
           return Json{{"method", "web.sql.excel.make"}, {"excel_path", path.toStdString()}};
         }},
        {"file.excel.head",
         [&] {
           return Json{{"method", "file.excel.head"}, {"file", uploaded(backend, archive)}};
         }},
        {"article.import.excel",
         [&] {
           return Json{
               {"method", "article.import.excel"}, {"file", uploaded(backend, archive)}, {"mark", Json{"0", "2"}}};
         }},
    };
    for (const auto &[method, request] : requests) {
      const Json sent = request();
      resetPeakRss();
      Json answer;
      const double cpuBefore = bench::cpuMs();
      const double wall = bench::timedMs([&] { answer = backend.handle(sent); });
      const double cpu = bench::cpuMs() - cpuBefore;
      const qint64 peakMb = peakRssKb() / 1024;
      const bool within = (shape.goalMs == 0 || wall <= shape.goalMs) && peakMb <= kGoalPeakMb;
      met = met && within;
      const std::string msg = answer.value("msg", std::string());
      const QByteArray goal = shape.goalMs ? QByteArray::number(shape.goalMs) : QByteArray("none");
      std::printf("%-34s %-20s %8lld %8lld %8.0f %8s %8.0f %8lld  %d %s%s\n", shape.name, method,
                  static_cast<long long>(archive.size() / 1024), static_cast<long long>(inflated / (1024 * 1024)), wall,
                  goal.constData(), cpu, static_cast<long long>(peakMb), answer.value("code", -1), msg.c_str(),
                  within ? "" : "  (past the goal)");
      std::fflush(stdout);
    }
  }
  std::printf("goal: each call within its time and %lld MB peak: %s\n", static_cast<long long>(kGoalPeakMb),
              met ? "met" : "NOT met");
  return 0;
}

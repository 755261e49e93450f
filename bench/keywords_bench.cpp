// The keyword list's and the publish-task list's requests against a stand-in holding 100,000
// keywords in one library and 100,000 publish tasks, as the backend's handler runs them (the
// request map in, the answer map out).
//
//   build/bench/keywords_bench [rows] [rounds]
//
// Prints, per request shape, the median and the slowest time of `rounds` runs after a warm-up,
// against the goal of 5 ms for a page.

#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using standin::Json;

namespace {

// Each request runs this many times untimed before its measured rounds, so the median covers only
// repeated runs.
constexpr int kWarmUp = 3;

// Adds one keyword group, `rows` keywords in it and `rows` publish tasks, all in one transaction.
// Task i gets gid i % 50 + 1 (1 to 50), article_id i + 1, and status 1 when i % 3 == 0, else 0.
// With 100,000 rows that is 33,334 tasks with status 1 and 66,666 with status 0.
void fill(standin::Backend &backend, int rows)
{
  QSqlQuery q(backend.database());
  q.exec(QStringLiteral("BEGIN"));
  q.exec(QStringLiteral("INSERT INTO keyword_groups (name) VALUES ('大词库')"));
  // Every keyword is bound to the id of the group inserted just above.
  const qint64 gid = q.lastInsertId().toLongLong();
  QSqlQuery keyword(backend.database());
  keyword.prepare(QStringLiteral("INSERT INTO keywords (gid, name) VALUES (?, ?)"));
  QSqlQuery task(backend.database());
  task.prepare(QStringLiteral("INSERT INTO article_publish (gid, title, article_id, web_domain, send_time, status)"
                              " VALUES (?, '每日发布', ?, 'a.example.cn', '2099-01-01T08:00:00', ?)"));
  for (int i = 0; i < rows; ++i) {
    keyword.addBindValue(gid);
    keyword.addBindValue(QStringLiteral("关键词 %1").arg(i));
    keyword.exec();
    task.addBindValue(i % 50 + 1);
    task.addBindValue(i + 1);
    task.addBindValue(i % 3 == 0 ? 1 : 0);
    task.exec();
  }
  // keyword_count is recomputed once from the keywords table after all inserts, not kept up per
  // row.
  q.exec(QStringLiteral(
      "UPDATE keyword_groups SET keyword_count = (SELECT COUNT(*) FROM keywords WHERE gid = keyword_groups.id)"));
  q.exec(QStringLiteral("COMMIT"));
}

// Times `rounds` calls after the warm-up and sorts them. The median, not the slowest, decides the
// 5 ms goal. A single answer whose "code" is not 0, or is missing (read as -1), marks the whole
// shape as failed.
void measure(const char *name, int rounds, const std::function<Json()> &run)
{
  for (int i = 0; i < kWarmUp; ++i)
    run();
  std::vector<double> times;
  bool ok = true;
  for (int i = 0; i < rounds; ++i) {
    QElapsedTimer timer;
    timer.start();
    const Json answer = run();
    times.push_back(timer.nsecsElapsed() / 1e6);
    ok = ok && answer.value("code", -1) == 0;
  }
  std::sort(times.begin(), times.end());
  // With 21 rounds this is the 11th of the sorted times. With an even count, such as 20, index 10
  // takes the upper of the two middle values.
  const double median = times[times.size() / 2];
  std::printf("%-44s median %6.2f ms, slowest %6.2f ms  goal <= 5 ms: %s%s\n", name, median, times.back(),
              median <= 5 ? "met" : "MISSED", ok ? "" : "  [answers failed]");
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  // A non-numeric argument makes atoi return 0, which is raised to 1.
  const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 21;
  QTemporaryDir dir;
  QFile keyFile(dir.filePath(QStringLiteral("backend.json")));
  if (!keyFile.open(QIODevice::WriteOnly))
    return 1;
  // The key file must exist before the Backend is built, because its options name the file.
  keyFile.write(R"({"shared_key":"Hy4cN8rT2wQ6pL0sX9vB3mK7jD5fG1zA"})");
  keyFile.close();
  standin::Backend backend(standin::Options{
      .port = 0, .databasePath = dir.filePath(QStringLiteral("bench.sqlite")), .sharedKeyFile = keyFile.fileName()});
  // Port 0 lets the backend pick any free port. A returned 0 is taken as a failed start.
  if (backend.start() == 0)
    return 1;
  // The backend is initialised through its own handler before fill writes any rows.
  backend.handle({{"method", "api.init"}, {"agent_id", 1000}});
  fill(backend, rows);
  // fill does not return its gid, so this takes 2 as the id of the group inserted there.
  const qint64 gid = 2;
  std::printf("%d keywords, %d publish tasks\n", rows, rows);
  // The keyword requests differ only in page and in the keywords list; all use the library above
  // and 100 rows a page.
  measure("article.keyword.search page 1", rounds, [&] {
    return backend.handle({{"method", "article.keyword.search"},
                           {"gid", gid},
                           {"page", 1},
                           {"limit", 100},
                           {"keywords", Json::array({""})}});
  });
  // The last page is rows / 100: with the default rows that is page 1000, and with fewer than 100
  // rows it is page 0.
  measure("article.keyword.search last page", rounds, [&] {
    return backend.handle({{"method", "article.keyword.search"},
                           {"gid", gid},
                           {"page", rows / 100},
                           {"limit", 100},
                           {"keywords", Json::array({""})}});
  });
  measure("article.keyword.search text (关键词 5)", rounds, [&] {
    return backend.handle({{"method", "article.keyword.search"},
                           {"gid", gid},
                           {"page", 1},
                           {"limit", 100},
                           {"keywords", Json::array({"关键词", "5"})}});
  });
  // One exact keyword from mid-table: with 100,000 rows, "关键词 50007".
  measure("article.keyword.search text (one keyword)", rounds, [&] {
    return backend.handle({{"method", "article.keyword.search"},
                           {"gid", gid},
                           {"page", 1},
                           {"limit", 100},
                           {"keywords", Json::array({QStringLiteral("关键词 %1").arg(rows / 2 + 7).toStdString()})}});
  });
  measure("article.keyword.search text (short word)", rounds, [&] {
    return backend.handle({{"method", "article.keyword.search"},
                           {"gid", gid},
                           {"page", 1},
                           {"limit", 100},
                           {"keywords", Json::array({"99"})}});
  });
  // Both publish requests ask for statuses -1 and 0 at 20 a page, across all groups (gid 0).
  measure("article.publish.search waiting, page 1", rounds, [&] {
    return backend.handle({{"method", "article.publish.search"},
                           {"limit", 20},
                           {"page", 1},
                           {"gid", 0},
                           {"status", Json::array({-1, 0})},
                           {"keywords", Json::array({""})}});
  });
  // Page 300 at 20 a page lies past 5,980 rows, so the cost of a deep page shows against page 1.
  measure("article.publish.search waiting, page 300", rounds, [&] {
    return backend.handle({{"method", "article.publish.search"},
                           {"limit", 20},
                           {"page", 300},
                           {"gid", 0},
                           {"status", Json::array({-1, 0})},
                           {"keywords", Json::array({""})}});
  });
  return 0;
}

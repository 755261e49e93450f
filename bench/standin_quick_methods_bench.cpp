// Every method the stand-in runs on its quick lane, called over 100,000 rows (first argument) of
// websites, articles, products, keywords and publish tasks, with one ad-code item and one link
// group carried by every website: the widest request each takes (everything ticked, the records
// that reach the whole table). The list comes from the registry, so a method that walks a whole
// table and is not marked slow shows up here, however new. Each call runs in a transaction that is
// undone afterwards, so that every method finds the same rows; the median of three calls counts.
// Prints the slowest methods and whether each stays within the goal of 50 ms.

#include "bench/bench_rounds.h"
#include "bench/standin_in_memory.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using standin::Json;

namespace {

constexpr double kGoalMs = 50;
constexpr qint64 kLinkGroup = 250601093000;

// Methods left out: they end the backend or wait on purpose.
bool leftOut(const QString &method)
{
  return method == u"api.exit";
}

bool run(QSqlQuery &q, const QString &sql)
{
  if (q.exec(sql))
    return true;
  std::fprintf(stderr, "filling failed: %s\n", q.lastError().text().toUtf8().constData());
  return false;
}

// The rows, each table filled by one statement.
bool fill(standin::Backend &backend, int count)
{
  QSqlQuery q(backend.database());
  const QString rows =
      QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(count);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  return run(q, QStringLiteral("BEGIN")) &&
         run(q, QStringLiteral("INSERT INTO host (name, alias, add_time) VALUES ('10.0.0.1', '', 0)")) &&
         run(q,
             rows +
                 QStringLiteral(
                     "INSERT INTO websites (domain, title, gid, host_id, host_name, app_base, ssl, status, msg, tip, "
                     "up_time, created_at) SELECT 'site' || i || '.example.com', '站点 ' || i, 1, 1, '10.0.0.1', "
                     "'WordPress', 0, 1, '', '', %1, %1 FROM n")
                     .arg(now)) &&
         run(q,
             QStringLiteral("INSERT INTO web_domains (web_id, host_id, domain) SELECT id, 1, domain FROM websites")) &&
         run(q, QStringLiteral("INSERT OR IGNORE INTO code_web (id, base, name, setup, script) VALUES (1, '自定义', "
                               "'代码-1', '{}', 'x')")) &&
         run(q, QStringLiteral("INSERT INTO code_web_relation (code_id, web_id) SELECT 1, id FROM websites")) &&
         run(q, QStringLiteral("INSERT INTO code_link (gid, txt, href) VALUES (%1, '茶', 'https://tea.example/')")
                    .arg(kLinkGroup)) &&
         run(q, QStringLiteral("INSERT INTO code_link_relation (link_gid, web_id) SELECT %1, id FROM websites")
                    .arg(kLinkGroup)) &&
         run(q,
             rows + QStringLiteral(
                        "INSERT INTO articles (title, content, status, cate_ids, keyword_id, created_at, updated_at) "
                        "SELECT '文章 ' || i, '<p>正文' || i || '</p>', 1, '[1]', 1, %1, %1 FROM n")
                        .arg(now)) &&
         run(q, rows + QStringLiteral(
                           "INSERT INTO products (title, image, currency, min_price, max_price, stock_quantity, sku) "
                           "SELECT '商品 ' || i, '', '¥', 10, 20, 5, 'SKU-' || i FROM n")) &&
         run(q, QStringLiteral("INSERT OR IGNORE INTO keyword_groups (id, name) VALUES (1, '大词库')")) &&
         run(q, rows + QStringLiteral("INSERT INTO keywords (gid, name) SELECT 1, '关键词 ' || i FROM n")) &&
         run(q, rows + QStringLiteral(
                           "INSERT INTO article_publish (gid, title, article_id, web_domain, send_time, status) "
                           "SELECT 1, '每日发布', i, 'site1.example.com', '2099-01-01T08:00:00', 0 FROM n")) &&
         run(q, QStringLiteral("COMMIT"));
}

// The widest request: everything ticked, and every id naming the record that reaches furthest.
Json widest(const QString &method)
{
  return Json{{"method", method.toStdString()},
              {"id", 1},
              {"host_id", 1},
              {"web_id", 1},
              {"code_id", 1},
              {"gid", 1},
              {"link_gid", kLinkGroup},
              {"seo_id", 1},
              {"keyword_id", 0},
              {"check_all", "true"},
              {"page", 1},
              {"type", "publish"},
              {"base", "log"},
              // what methods that name or fill one record need besides
              {"name", "压测"},
              {"title", "压测标题"},
              {"content", "<p>压测正文</p>"},
              {"script", "{}"},
              {"setup", "{}"},
              {"txt", "压测"},
              {"href", "https://bench.example/"},
              {"domain", "site1.example.com"},
              {"username", "admin"},
              {"password", "bench-password"},
              {"version", "1.0"},
              {"ssl_auto", 1},
              {"ssh_id", 0},
              {"image_id", 1},
              {"album_id", 1},
              {"api_id", 1},
              {"admin_id", 1},
              {"publish", "{}"}};
}

struct Figure {
  QString method;
  double ms = 0;
  int code = 0;
  QString msg;
};

} // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const std::unique_ptr<standin::Backend> started = bench::startedInMemory();
  if (!started)
    return 1;
  standin::Backend &backend = *started;
  const double fillMs = bench::timedMs([&] {
    if (!fill(backend, count))
      std::exit(1);
  });
  std::printf("%d rows in each table filled in %.0f ms\n", count, fillMs);

  struct Undo {};
  std::vector<Figure> figures;
  int slow = 0;
  for (const QString &method : backend.registry().methodNames()) {
    const auto entry = backend.registry().method(method);
    if (!entry || entry->cost != standin::Cost::Quick || leftOut(method)) {
      slow += entry && entry->cost == standin::Cost::Slow;
      continue;
    }
    const Json request = widest(method);
    Figure figure{method, 0, 0, {}};
    // Three calls, the median counted: the first may fill a cache that later calls read.
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
      standin::Call call{backend, request, backend.database()};
      try {
        call.transaction([&] {
          Json answer;
          times.push_back(bench::timedMs([&] {
            try {
              answer = entry->handler(call);
            } catch (const standin::Rejection &rejection) {
              answer = standin::fail(rejection.code, rejection.msg);
            } catch (const standin::Deferral &) {
              answer = standin::fail(0, {});
            }
          }));
          figure.code = answer.value("code", -1);
          figure.msg = QString::fromStdString(answer.value("msg", std::string()));
          throw Undo{};
        });
      } catch (const Undo &) {
      }
    }
    std::sort(times.begin(), times.end());
    figure.ms = times[times.size() / 2];
    figures.push_back(figure);
  }
  std::sort(figures.begin(), figures.end(), [](const Figure &a, const Figure &b) { return a.ms > b.ms; });
  std::printf("%zu quick methods called (%d slow ones left to their lane)\n", figures.size(), slow);
  std::printf("%-32s %9s %6s\n", "slowest", "ms", "code");
  int over = 0;
  for (size_t i = 0; i < figures.size(); ++i) {
    const Figure &f = figures[i];
    const bool beyond = f.ms > kGoalMs;
    over += beyond;
    if (i < 15 || beyond)
      std::printf("%-32s %9.1f %6d%s\n", f.method.toUtf8().constData(), f.ms, f.code, beyond ? "  over the goal" : "");
  }
  int refused = 0;
  for (const Figure &f : figures)
    refused += f.code != 0;
  if (qEnvironmentVariableIsSet("TARVIK_BENCH_REFUSALS"))
    for (const Figure &f : figures)
      if (f.code != 0)
        std::printf("  refused %-30s %s\n", f.method.toUtf8().constData(), f.msg.toUtf8().constData());
  std::printf("%d of them refused the generic request (their widest form needs keys of their own)\n", refused);
  std::printf("goal: every quick method within %.0f ms: %s (%d over)\n", kGoalMs, over == 0 ? "met" : "NOT MET", over);
  backend.stop();
  return 0;
}

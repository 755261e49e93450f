// The product list's requests against a stand-in holding 100,000 products in 20 categories with
// 10 tags, end to end through the application's request client (multipart post, loopback HTTP, the
// handler, the JSON answer decoded into a map), and straight into the handler without HTTP.
//
//   build/bench/products_bench [products] [rounds]
//
// Prints, per request shape, the median and the slowest wall time of `rounds` runs after a
// warm-up, and the query plan of the filtered page. The target: a page of 10 in at most 5 ms.

#include "bench/bench_backend.h"
#include "bench/bench_rounds.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "products/product_requests.h"
#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using tarvik::Json;

namespace {

constexpr int kCategories = 20;
constexpr int kTags = 10;

// Products straight into the tables in one transaction: each in one category, most with two tags.
void fill(standin::Backend &backend, int count)
{
  QSqlDatabase db = backend.database();
  QSqlQuery q(db);
  q.exec(QStringLiteral("BEGIN"));
  for (int c = 1; c <= kCategories; ++c)
    q.exec(QStringLiteral("INSERT INTO product_cates (uni_key, parent_key, name) VALUES ('%1', '', '分类%2')")
               .arg(c, 6, 10, QLatin1Char('0'))
               .arg(c));
  for (int t = 1; t <= kTags; ++t)
    q.exec(QStringLiteral("INSERT INTO product_tags (name) VALUES ('标签%1')").arg(t));
  QSqlQuery product(db), cate(db), tag(db);
  product.prepare(
      QStringLiteral("INSERT INTO products (title, image, currency, min_price, max_price, stock_quantity, sku) "
                     "VALUES (?, '/static/products/p1.png', '¥', ?, ?, ?, ?)"));
  cate.prepare(QStringLiteral("INSERT INTO product_cate_links (cate_id, product_id) VALUES (?, ?)"));
  tag.prepare(QStringLiteral("INSERT INTO product_tag_links (tag_id, product_id) VALUES (?, ?)"));
  for (int i = 1; i <= count; ++i) {
    product.addBindValue(QStringLiteral("商品 %1").arg(i));
    product.addBindValue(10 + i % 90);
    product.addBindValue(20 + i % 90);
    product.addBindValue(i % 500);
    product.addBindValue(QStringLiteral("SKU-%1").arg(i));
    product.exec();
    const qint64 id = product.lastInsertId().toLongLong();
    cate.addBindValue(i % kCategories + 1);
    cate.addBindValue(id);
    cate.exec();
    for (const int t : {i % kTags + 1, (i / 3) % kTags + 1}) {
      tag.addBindValue(t);
      tag.addBindValue(id);
      tag.exec();
    }
  }
  q.exec(QStringLiteral("COMMIT"));
  q.exec(QStringLiteral("ANALYZE"));
}

void check(const Json &answer)
{
  if (!tarvik::isSuccess(answer)) {
    std::fprintf(stderr, "product.search failed: %s\n", tarvik::answerMessage(answer).toUtf8().constData());
    std::exit(1);
  }
  bench::g_total = tarvik::jsonInt(tarvik::jsonAt(answer, "total"));
  bench::g_listed = tarvik::jsonAt(answer, "product_list").size();
}

void viaClient(qint64 cate, qint64 page, qint64 tagId)
{
  check(QCoro::waitFor(tarvik::searchProducts(cate, page, tagId)));
}

void direct(standin::Backend &backend, qint64 cate, qint64 page, qint64 tagId)
{
  check(backend.handle(
      {{"method", "product.search"}, {"page", page}, {"limit", 10}, {"cate_id", cate}, {"tag_id", tagId}}));
}

void explain(standin::Backend &backend, const char *name, const QString &sql)
{
  bench::printQueryPlan(backend.database(), name, sql);
}

} // namespace

int main(int argc, char *argv[])
{
  bench::ListBench run(argc, argv);
  run.start(fill,
            QStringLiteral("%1 products in %2 categories with %3 tags").arg(run.count).arg(kCategories).arg(kTags));

  std::vector<double> medians;
  medians.push_back(bench::report("product.search page 1, no filter", run.rounds, [] { viaClient(0, 1, 0); }));
  medians.push_back(bench::report("product.search page 1, category", run.rounds, [] { viaClient(7, 1, 0); }));
  medians.push_back(bench::report("product.search page 1, tag", run.rounds, [] { viaClient(0, 1, 3); }));
  medians.push_back(bench::report("product.search page 1, category and tag", run.rounds, [] { viaClient(7, 1, 3); }));
  // Deep pages, for information: the page number becomes an OFFSET, which SQLite walks.
  bench::report("product.search page 300 of a category", run.rounds, [] { viaClient(7, 300, 0); });
  bench::report("product.search page 5000, no filter", run.rounds, [] { viaClient(0, 5000, 0); });
  bench::report("handler only: page 1, no filter", run.rounds, [&] { direct(run.backend(), 0, 1, 0); });
  bench::report("handler only: page 1, category and tag", run.rounds, [&] { direct(run.backend(), 7, 1, 3); });

  explain(run.backend(), "category page",
          QStringLiteral("SELECT c.product_id FROM product_cate_links c WHERE c.cate_id = 7 "
                         "ORDER BY c.product_id DESC LIMIT 10"));
  explain(run.backend(), "tag run.count",
          QStringLiteral("SELECT COUNT(*) FROM product_tag_links t WHERE t.tag_id = 3"));
  const double worst = *std::max_element(medians.begin(), medians.end());
  std::printf("slowest median of a first page of 10 through the client: %.2f ms (target 5 ms: %s)\n", worst,
              worst <= 5.0 ? "met" : "MISSED");
  return 0;
}

// The article list's requests against a stand-in holding 100,000 articles, end to end through the
// application's request client (multipart post, loopback HTTP, the handler, the answer decoded).
//
//   build/bench/articles_bench [articles] [rounds]
//
// Prints, per request shape, the median and the slowest wall time of `rounds` runs (after a
// warm-up), and the query plan of the list's page, so that a scan shows where an index should be.
// The goal: a page of 20 out of 100,000 in 5 ms or less, whatever the filter and the page, and the
// 任务 tab's list of every running article (200 of them) as well.

#include "articles/article_requests.h"
#include "bench/bench_backend.h"
#include "bench/bench_rounds.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using tarvik::Json;

namespace {

const char *const kWords[] = {"绿茶", "红茶", "乌龙", "普洱", "白茶", "花茶", "茶具", "茶园", "冲泡", "产地"};

// Articles straight into the table in one transaction: a tenth published, one in 500 running.
void fill(standin::Backend &backend, int count)
{
  QSqlDatabase db = backend.database();
  QSqlQuery q(db);
  q.exec(QStringLiteral("DELETE FROM articles"));
  q.exec(QStringLiteral("BEGIN"));
  QSqlQuery insert(db);
  insert.prepare(
      QStringLiteral("INSERT INTO articles (title, content, description, keywords, cate_ids, status, msg, keyword_id,"
                     " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (int i = 1; i <= count; ++i) {
    const QString word = QString::fromUtf8(kWords[i % 10]);
    insert.addBindValue(QStringLiteral("%1的故事 第%2篇").arg(word).arg(i));
    insert.addBindValue(QStringLiteral("<p>%1</p>").arg(QString(word).repeated(200)));
    insert.addBindValue(QStringLiteral("关于%1的一篇文章").arg(word));
    insert.addBindValue(QStringLiteral("[\"%1\",\"%2\"]").arg(word, QString::fromUtf8(kWords[(i / 10) % 10])));
    insert.addBindValue(QStringLiteral("[%1]").arg(i % 6 + 1));
    insert.addBindValue(i % 10 == 0 ? 2 : 1);
    insert.addBindValue(i % 500 == 0 ? QStringLiteral("正在改写") : QStringLiteral(""));
    insert.addBindValue(i % 20);
    insert.addBindValue(now - count + i);
    insert.addBindValue(now - count + i);
    if (!insert.exec()) {
      std::fprintf(stderr, "filling failed: %s\n", insert.lastError().text().toUtf8().constData());
      std::exit(1);
    }
  }
  q.exec(QStringLiteral("COMMIT"));
  q.exec(QStringLiteral("ANALYZE"));
}

// "article.search" as the list sends it (the page's own wrapper).
Json search(qint64 page, QList<qint64> statuses, QString text = {}, QList<qint64> ids = {}, qint64 limit = 20,
            qint64 cateId = 0)
{
  tarvik::ArticleSearch request;
  request.page = page;
  request.limit = limit;
  request.cateId = cateId;
  request.statuses = statuses;
  request.searchText = text;
  request.ids = ids;
  const Json answer = QCoro::waitFor(tarvik::searchArticles(request));
  if (!tarvik::isSuccess(answer)) {
    std::fprintf(stderr, "article.search failed: %s\n", tarvik::answerMessage(answer).toUtf8().constData());
    std::exit(1);
  }
  bench::g_total = tarvik::jsonInt(tarvik::jsonAt(answer, "total"));
  bench::g_listed = tarvik::jsonAt(answer, "article_list").size();
  return answer;
}

void explain(standin::Backend &backend, const char *name, const QString &where)
{
  bench::printQueryPlan(backend.database(), name,
                        QStringLiteral("SELECT a.id FROM articles a WHERE ") + where +
                            QStringLiteral(" ORDER BY a.id DESC LIMIT 20"));
}

} // namespace

int main(int argc, char *argv[])
{
  bench::ListBench run(argc, argv);
  run.start(fill, QStringLiteral("%1 articles").arg(run.count));

  // The shapes the operator meets on the list, each against the goal of 5 ms.
  constexpr double goal = 5;
  const qint64 lastDraftPage = (run.count - run.count / 10 + 19) / 20;
  bench::report(
      "article.search page 1, 全部", run.rounds,
      [] {
        search(1, {0, 1, 2});
      },
      goal);
  bench::report(
      "article.search page 1, 草稿", run.rounds,
      [] {
        search(1, {0, 1});
      },
      goal);
  bench::report(
      "article.search page 1, 已发布", run.rounds, [] { search(1, {2}); }, goal);
  bench::report(
      "article.search page 50, 草稿", run.rounds,
      [] {
        search(50, {0, 1});
      },
      goal);
  bench::report(
      "article.search last page, 草稿", run.rounds,
      [&] {
        search(lastDraftPage, {0, 1});
      },
      goal);
  bench::report(
      "article.search page 1, running (任务)", run.rounds, [] { search(1, {3}); }, goal);
  bench::report(
      "article.search page 1, keyword 乌龙", run.rounds,
      [] {
        search(1, {0, 1}, QStringLiteral("乌龙"));
      },
      goal);
  bench::report(
      "article.search page 1, keyword 茶", run.rounds,
      [] {
        search(1, {0, 1}, QStringLiteral("茶"));
      },
      goal);
  const QString oneRow = QStringLiteral("第%1篇").arg(run.count / 2 + 1);
  bench::report(
      "article.search page 1, one-row keyword", run.rounds,
      [&] {
        search(1, {0, 1}, oneRow);
      },
      goal);
  bench::report(
      "article.search page 1, two keywords", run.rounds,
      [] {
        search(1, {0, 1}, QStringLiteral("乌龙 故事"));
      },
      goal);
  // Category 1 holds categories 2 and 3: the filter covers the category and everything below it.
  bench::report(
      "article.search page 1, category", run.rounds,
      [] {
        search(1, {0, 1}, {}, {}, 20, 1);
      },
      goal);
  bench::report(
      "article.search page 300, category", run.rounds,
      [] {
        search(300, {0, 1}, {}, {}, 20, 1);
      },
      goal);
  bench::report(
      "article.search page 1, category and keyword", run.rounds,
      [] {
        search(1, {0, 1}, QStringLiteral("乌龙"), {}, 20, 1);
      },
      goal);
  QList<qint64> followed;
  for (qint64 id = run.count; id > 0 && followed.size() < 100; id -= 7)
    followed << id;
  // An answer of 100 rows rather than a page of 20: printed for comparison, without the goal.
  bench::report("refresh tick (100 followed ids)", run.rounds, [&] { search(1, {0, 1, 2}, {}, followed, 100); });
  // The 任务 tab lists every running article at once (200 here), against the same goal.
  bench::report(
      "article.task.search", run.rounds,
      [] {
        const Json answer = QCoro::waitFor(tarvik::searchArticleTasks());
        bench::g_total = tarvik::jsonInt(tarvik::jsonAt(answer, "total"));
        bench::g_listed = tarvik::jsonAt(answer, "article_list").size();
      },
      goal);

  std::printf("query plans:\n");
  explain(run.backend(), "草稿", QStringLiteral("a.status IN (SELECT value FROM json_each('[0,1]'))"));
  explain(run.backend(), "running", QStringLiteral("(a.status = 0 OR a.msg <> '')"));
  explain(run.backend(), "followed ids", QStringLiteral("a.id IN (SELECT value FROM json_each('[1,2,3]'))"));
  bench::printQueryPlan(run.backend().database(), "任务 tab",
                        QStringLiteral("SELECT a.id, a.title, a.description, a.thumbnail, a.keywords, a.status, a.msg,"
                                       " a.keyword_id FROM articles a WHERE (a.status = 0 OR a.msg <> '')"
                                       " ORDER BY a.id DESC LIMIT 1000"));
  return 0;
}

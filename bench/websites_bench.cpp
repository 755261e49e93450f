// The website list's requests against a stand-in holding 100,000 websites on 50 servers, end to
// end through the application's request client (multipart post, loopback HTTP, the handler, the
// JSON answer decoded into a map).
//
//   build/bench/websites_bench [websites] [rounds]
//   TARVIK_BENCH_DB=/tmp/b.sqlite build/bench/websites_bench (keeps the filled database there)
//
// Prints, per request shape, the median and the slowest wall time of `rounds` runs (after a
// warm-up) with the CPU time each took (client and backend together), and
// the query plan of each "web.search" shape, so that a scan shows where an index should be.

#include "bench/bench_backend.h"
#include "bench/bench_rounds.h"
#include "bench/bench_servers.h"
#include "core/base/answer_decoding.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/shared_requests.h"
#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

using tarvik::Json;
using tarvik::SiteSearch;

namespace {

// Hosts that fill() inserts. Website i goes to host i % 50 + 1, so with 100,000 websites each host
// holds 2,000. All of host 7's site names end in "example7.com", which is why that keyword is
// labelled 2,000 sites.
constexpr int kServers = 50;
// The total number of servers for the host.search rounds. addServers is given kManyServers -
// kServers, so 950 more are added to the 50 that fill() wrote.
constexpr int kManyServers = 1000;

// Titles join two of these words: kWords[i % 10], then kWords[(i / 10) % 10], then " i". For i =
// 123 that is kWords[3], kWords[2] and " 123", so a two-word keyword matches one site in every
// hundred.
const char *const kWords[] = {"绿野", "茶园", "机械", "博客", "商城", "资讯", "科技", "旅游", "美食", "教育"};

// Websites straight into the tables in one transaction (the search index follows by its triggers).
void fill(standin::Backend &backend, int count)
{
  QSqlDatabase db = backend.database();
  QSqlQuery q(db);
  // All inserts share one transaction up to COMMIT; without it SQLite would commit each of the
  // 100,000 rows on its own.
  q.exec(QStringLiteral("BEGIN"));
  for (int h = 1; h <= kServers; ++h)
    q.exec(QStringLiteral("INSERT INTO host (name, alias, add_time) VALUES ('10.0.%1.%2', '', 0)")
               .arg(h / 250)
               .arg(h % 250 + 1));
  QSqlQuery site(db);
  // One prepared statement is bound again for every row. The nine addBindValue calls must keep the
  // placeholders' order: domain, title, gid, host_id, host_name, ssl, tip, up_time, created_at.
  site.prepare(QStringLiteral(
      "INSERT INTO websites (domain, title, gid, host_id, host_name, app_base, ssl, status, msg, tip, up_time, "
      "created_at) VALUES (?, ?, ?, ?, ?, 'WordPress', ?, 1, '', ?, ?, ?)"));
  QSqlQuery domain(db);
  domain.prepare(QStringLiteral("INSERT INTO web_domains (web_id, host_id, domain) VALUES (?, ?, ?)"));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (int i = 1; i <= count; ++i) {
    // i = 1 gives host 2, and i = 50 gives host 1.
    const int host = i % kServers + 1;
    const QString name = QStringLiteral("site%1.example%2.com").arg(i).arg(host);
    const QString title =
        QString::fromUtf8(kWords[i % 10]) + QString::fromUtf8(kWords[(i / 10) % 10]) + QStringLiteral(" %1").arg(i);
    // The websites row keeps both names joined by ";". The loop below puts each name in
    // web_domains as its own row.
    site.addBindValue(QStringLiteral("%1;www.%1").arg(name));
    site.addBindValue(title);
    // gid cycles 1, 2, 3, so the gid = 2 round matches about a third of the websites.
    site.addBindValue(i % 3 + 1);
    site.addBindValue(host);
    site.addBindValue(QStringLiteral("10.0.%1.%2").arg(host / 250).arg(host % 250 + 1));
    site.addBindValue(i % 2);
    // Only every 500th website has a tip: 200 of 100,000 show on the tip tab.
    site.addBindValue(i % 500 == 0 ? QStringLiteral("证书即将到期") : QStringLiteral(""));
    // up_time rises by one per website, and website count gets up_time = now. Newest-first page 1
    // therefore holds ids count down to count - 19.
    site.addBindValue(now - count + i);
    site.addBindValue(now - count + i);
    site.exec();
    // The new website's id is needed for its two web_domains rows.
    const qint64 id = site.lastInsertId().toLongLong();
    for (const QString &d : {name, QStringLiteral("www.") + name}) {
      domain.addBindValue(id);
      domain.addBindValue(host);
      domain.addBindValue(d);
      domain.exec();
    }
  }
  q.exec(QStringLiteral("COMMIT"));
  // ANALYZE gives the query planner statistics, so the plans printed at the end reflect the filled
  // tables.
  q.exec(QStringLiteral("ANALYZE"));
}

// Runs the client's request to completion with waitFor. Any failure ends the process, so a refused
// search is never timed as a fast one. The answer's total and the length of web_list go into
// bench::g_total and bench::g_listed.
Json search(const SiteSearch &s)
{
  const Json answer = QCoro::waitFor(tarvik::searchSites(s));
  if (!tarvik::isSuccess(answer)) {
    std::fprintf(stderr, "web.search failed: %s\n", tarvik::answerMessage(answer).toUtf8().constData());
    std::exit(1);
  }
  bench::g_total = tarvik::jsonInt(tarvik::jsonAt(answer, "total"));
  bench::g_listed = tarvik::jsonAt(answer, "web_list").size();
  return answer;
}

// The page's first load: page 1 of 20 on the installed tab, newest first.
SiteSearch pageLoad()
{
  // Only limit, tab and order are set; page and the filters keep SiteSearch's defaults.
  SiteSearch s;
  s.limit = 20;
  s.tap = QStringLiteral("installed");
  s.orderBy = QStringLiteral("web.up_time desc");
  return s;
}

// The page's first load changed by `change`, timed.
void reportSearch(const char *name, int rounds, const std::function<void(SiteSearch &)> &change, double goalMs = 0)
{
  // The lambda captures s by value, so every round sends the same request.
  SiteSearch s = pageLoad();
  change(s);
  bench::report(
      name, rounds, [s] { search(s); }, goalMs);
}

// Prints SQLite's plan for a query of the given filter with the newest-first order and a limit of
// 20, binding values to its placeholders.
void explain(standin::Backend &backend, const char *name, const QString &where, const QVariantList &values)
{
  bench::printQueryPlan(backend.database(), name,
                        QStringLiteral("SELECT w.id FROM websites w WHERE ") + where +
                            QStringLiteral(" ORDER BY w.up_time DESC, w.id DESC LIMIT 20"),
                        values);
}

} // namespace

int main(int argc, char *argv[])
{
  bench::ListBench run(argc, argv);
  // run.start is given fill() and a label naming the website and server counts.
  run.start(fill, QStringLiteral("%1 websites on %2 servers").arg(run.count).arg(kServers));

  bench::report("web.search page 1, no filter", run.rounds, [] { search(pageLoad()); });
  reportSearch("web.search page 1, keyword (one site)", run.rounds,
               [](SiteSearch &s) { s.searchText = QStringLiteral("site54321.example"); });
  reportSearch(
      "web.search page 1, keyword (2,000 sites)", run.rounds,
      [](SiteSearch &s) { s.searchText = QStringLiteral("example7.com"); }, 5);
  reportSearch(
      "web.search page 1, two-character keyword", run.rounds,
      [](SiteSearch &s) { s.searchText = QStringLiteral("茶园"); }, 5);
  reportSearch(
      "web.search page 50, two-character keyword", run.rounds,
      [](SiteSearch &s) {
        s.searchText = QStringLiteral("茶园");
        s.page = 50;
      },
      5);
  reportSearch("web.search page 1, group", run.rounds, [](SiteSearch &s) { s.gid = 2; });
  reportSearch("web.search page 1, server", run.rounds, [](SiteSearch &s) { s.hostId = 17; });
  reportSearch("web.search page 1, tip tab", run.rounds, [](SiteSearch &s) { s.tap = QStringLiteral("tip"); });
  // Page 1000 at 20 per page is rows 19,981 to 20,000 of the newest-first order.
  reportSearch(
      "web.search page 1000 (deep page)", run.rounds, [](SiteSearch &s) { s.page = 1000; }, 5);
  // At 100,000 websites, page 5000 holds rows 99,981 to 100,000, the last 20.
  reportSearch(
      "web.search page 5000 (last page)", run.rounds, [](SiteSearch &s) { s.page = 5000; }, 5);
  // Uses a tenth of the rounds, but no fewer than 3. The update writes row 1 with its own up_time,
  // so the search that follows runs after a change without reordering anything.
  bench::report("web.search after a change (one row read again)", std::max(3, run.rounds / 10), [&] {
    QSqlQuery touch(run.backend().database());
    touch.exec(QStringLiteral("UPDATE websites SET up_time = up_time WHERE id = 1"));
    search(pageLoad());
  });

  QList<qint64> watched;
  // Ids count, count - 7, count - 14 and so on, 100 of them: 100,000 down to 99,307. The id > 0
  // test stops early when fewer than 700 websites exist.
  for (qint64 id = run.count; id > 0 && watched.size() < 100; id -= 7)
    watched << id;
  SiteSearch followed;
  followed.limit = 100;
  followed.ids = watched;
  bench::report(
      "refresh, second step (100 watched ids)", run.rounds, [&] { search(followed); }, 10);
  // The same request as a map given straight to the handler, with no HTTP or client, so each "of
  // which" line splits off one part of the refresh.
  standin::Json direct{{"method", "web.search"}, {"page", 1}, {"limit", 100}, {"ids", standin::Json::array()}};
  for (qint64 id : watched)
    direct["ids"].push_back(id);
  bench::report("  of which the handler alone", run.rounds, [&] { run.backend().handle(direct); });
  // Encoded once outside the timing, so the decoding rounds measure decoding alone.
  const QByteArray answerBytes = standin::answerText(run.backend().handle(direct));
  std::printf("  (the answer of 100 records is %lld bytes)\n", static_cast<long long>(answerBytes.size()));
  // Each round calls the handler too; the encoding cost is this time minus the handler-alone time.
  bench::report("  of which encoding the answer", run.rounds,
                [&] { standin::answerText(run.backend().handle(direct)); });
  bench::report("  of which decoding it in the client", run.rounds,
                [&] { tarvik::decodeAnswerBody(answerBytes, QStringLiteral("application/json")); });
  SiteSearch idsOnly = followed;
  // Still sends the 100 ids but takes one record back, so the time is mostly the request and its
  // ids.
  idsOnly.limit = 1;
  bench::report("  of which sending 100 ids (one record back)", run.rounds, [&] { search(idsOnly); });
  // A small request through the same client gives the round trip's fixed cost.
  bench::report("  of which the round trip of a small request", run.rounds,
                [] { QCoro::waitFor(tarvik::callApi(tarvik::apiRequest("api.pid.get"))); });
  bench::report("refresh tick (page 1 + 100 watched ids)", run.rounds, [&] {
    search(pageLoad());
    search(followed);
  });

  bench::addServers(run.backend(), kManyServers - kServers);
  bench::report(
      "host.search, 1,000 servers", run.rounds,
      [] {
        const Json answer = QCoro::waitFor(tarvik::searchServers());
        bench::g_total = tarvik::jsonInt(tarvik::jsonAt(answer, "total"));
        bench::g_listed = tarvik::jsonAt(answer, "host_list").size();
      },
      10);
  bench::report("  of which the handler alone", run.rounds, [&] { run.backend().handle({{"method", "host.search"}}); });
  // The stand-in keeps the records between searches; after a change it reads the changed one again.
  int renamed = 0;
  // The counter makes each round write a different alias, so row 3 really changes every time.
  bench::report("one server renamed, then host.search", run.rounds, [&] {
    QSqlQuery(run.backend().database())
        .exec(QStringLiteral("UPDATE host SET alias = 'bench-%1' WHERE id = 3").arg(++renamed));
    const Json answer = QCoro::waitFor(tarvik::searchServers());
    bench::g_total = tarvik::jsonInt(tarvik::jsonAt(answer, "total"));
    bench::g_listed = tarvik::jsonAt(answer, "host_list").size();
  });
  const QByteArray serversBytes = standin::answerText(run.backend().handle({{"method", "host.search"}}));
  std::printf("  (the answer of 1,000 servers is %lld bytes)\n", static_cast<long long>(serversBytes.size()));
  bench::report("  of which encoding the answer", run.rounds, [&] {
    standin::answerText(run.backend().handle({{"method", "host.search"}}));
  });
  bench::report("  of which decoding it in the client", run.rounds,
                [&] { tarvik::decodeAnswerBody(serversBytes, QStringLiteral("application/json")); });
  // check_all "true" on the installed tab asks for every website at once, hence the fewer rounds.
  const standin::Json allSites{{"method", "web.tdk.make"}, {"check_all", "true"}, {"tap", "installed"}};
  bench::report("web.tdk.make, every website (handler)", std::max(3, run.rounds / 10),
                [&] { bench::g_listed = run.backend().handle(allSites)["tdk_list"].size(); });
  standin::Json sqlAll = allSites;
  // Only the method changes, and an empty script is added.
  sqlAll["method"] = "web.sql.make";
  sqlAll["script"] = "";
  bench::report("web.sql.make, every website (handler)", std::max(3, run.rounds / 10),
                [&] { bench::g_listed = run.backend().handle(sqlAll)["domain_list"].size(); });

  // The product dialogs' list of websites to choose from: no paging keys, so every website of
  // status 1 or 2 comes in one answer. The peak memory of the process (client and stand-in) shows
  // what that answer costs.
  rusage before{};
  // ru_maxrss is the peak resident size, in kilobytes on Linux, so dividing by 1024 gives MB. A
  // peak only grows, so the three readings show how much each step raised it.
  getrusage(RUSAGE_SELF, &before);
  const standin::Json unpaged{{"method", "web.search"},
                              {"status", standin::Json::array({1, 2})},
                              {"gid", nullptr},
                              {"host_id", nullptr},
                              {"keyword", ""}};
  bench::report("web.search without limit, handler alone", 3, [&] {
    const standin::Json answer = run.backend().handle(unpaged);
    bench::g_total = answer.value("total", qint64(0));
    bench::g_listed = answer["web_list"].size();
  });
  rusage handler{};
  getrusage(RUSAGE_SELF, &handler);
  // Encoded once, outside the timing, for the decoding rounds.
  const QByteArray unpagedBytes = standin::answerText(run.backend().handle(unpaged));
  bench::report("  of which decoding it in the client", 3,
                [&] { tarvik::decodeAnswerBody(unpagedBytes, QStringLiteral("application/json")); });
  rusage decoded{};
  getrusage(RUSAGE_SELF, &decoded);
  std::printf("  (the answer is %lld bytes; peak %ld MB after decoding it)\n",
              static_cast<long long>(unpagedBytes.size()), decoded.ru_maxrss / 1024);
  // The whole path: client encoding, HTTP, handler and decoding, on an answer with every website
  // of status 1 or 2.
  bench::report("web.search without limit (product dialogs)", 3, [] {
    tarvik::Json map = tarvik::apiRequest("web.search");
    map["status"] = tarvik::Json::array({1, 2});
    map["gid"] = nullptr;
    map["host_id"] = nullptr;
    map["keyword"] = "";
    const tarvik::Json answer = QCoro::waitFor(tarvik::callApi(std::move(map)));
    bench::g_total = tarvik::jsonInt(tarvik::jsonAt(answer, "total"));
    bench::g_listed = tarvik::jsonAt(answer, "web_list").size();
  });
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  std::printf("  (peak resident memory of the process: %ld MB before, %ld MB after the handler alone, %ld MB after)\n",
              before.ru_maxrss / 1024, handler.ru_maxrss / 1024, after.ru_maxrss / 1024);

  std::printf("query plans:\n");
  explain(run.backend(), "no filter", QStringLiteral("w.status > 0"), {});
  // The keyword shape goes through the full-text table, with the term quoted as a phrase.
  explain(run.backend(), "keyword",
          QStringLiteral("w.status > 0 AND w.id IN (SELECT rowid FROM web_search WHERE web_search MATCH ?)"),
          {QStringLiteral("\"site54321\"")});
  explain(run.backend(), "group", QStringLiteral("w.status > 0 AND w.gid = ?"), {2});
  explain(run.backend(), "server", QStringLiteral("w.status > 0 AND w.host_id = ?"), {17});
  explain(run.backend(), "tip tab", QStringLiteral("w.tip <> ''"), {});
  // Watched ids arrive as a JSON array expanded by json_each.
  explain(run.backend(), "watched ids", QStringLiteral("w.id IN (SELECT value FROM json_each(?))"),
          {QStringLiteral("[1,2,3]")});
  QSqlQuery host(run.backend().database());
  host.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT panel_name FROM host WHERE name = '10.0.0.5'"));
  std::printf("  plan %-22s", "server by name");
  // In SQLite's EXPLAIN QUERY PLAN rows, column 3 holds the plan's detail text.
  while (host.next())
    std::printf(" | %s", host.value(3).toString().toUtf8().constData());
  std::printf("\n");
  return 0;
}

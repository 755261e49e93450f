// The stand-in's publish tasks: which websites a publish setting reaches, what each task holds,
// deduplication and the daily schedule.

#include "standin_backend/publish_tasks.h"
#include "support/standin_client.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QSet>

namespace {

using standin::Json;

// Drives the publish-task queue through a method registered in init, which calls
// queueArticlePublishTasks and answers with every article_publish row, plus a second method that
// wraps addWebsite. Each test builds a publish setting with setting(), overlays its own keys,
// sends it with queue(), and then checks the returned tasks, the count or the refusal message. The
// default setting has fan-out and dedup on and the schedule off. init starts a fresh backend and
// seeds four websites and three articles before every test, and cleanup stops it, so the ids in
// sites and articles hold for one test only. kTimeFormat is the layout used to parse send_time.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// Gives an empty QString for any value that is not a string, such as null or a number, so an
// absent message compares equal to QString().
QString text(const Json &value)
{
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Keys in extra replace the defaults one top-level key at a time, so passing cron swaps the whole
// cron object instead of merging into it. The default gid is wider than 32 bits, and tasksOfOneJob
// relies on that to check the value reaches the tasks unchanged.
Json setting(Json web, Json extra = Json::object())
{
  Json s = {{"gid", 1765000000000001LL},
            {"title", "周报任务"},
            {"one2more", true},
            {"only", true},
            {"web", std::move(web)},
            {"insert_img", Json::object()},
            {"insert_code", Json::object()},
            {"trans", Json::object()},
            {"cron", {{"open", false}, {"start_time", "00:00"}, {"end_time", "23:59"}, {"every", 3}, {"max", 10}}}};
  for (auto it = extra.begin(); it != extra.end(); ++it)
    s[it.key()] = it.value();
  return s;
}

// Selects websites by tick only: check_all is false, the group is 0 and the keyword is empty, so
// only the given ids count.
Json ticks(Json ids)
{
  return {
      {"gid", 0}, {"keyword", ""}, {"check_all", false}, {"check_ids", std::move(ids)}, {"uncheck_ids", Json::array()}};
}

} // namespace

class StandinMediaTest : public QObject {
  Q_OBJECT
  StandinClient f;
  // Websites by name: alpha and beta in group 1, alpha-two in group 2, delta stopped in group 1.
  QHash<QString, qint64> sites;
  // Ids of the three articles made in init, in creation order; the tests index them as articles[0]
  // to articles[2].
  QList<qint64> articles;

  // Queues through the one road, as the publish methods do; the answer carries the job's tasks.
  Json queue(const QList<qint64> &articleIds, const Json &publish)
  {
    Json ids = Json::array();
    for (qint64 id : articleIds)
      ids.push_back(id);
    return f.call({{"method", "test.publish.queue"}, {"article_ids", ids}, {"publish", publish.dump()}});
  }

  // A set, so task order and repeated websites do not matter when compared with the wanted ids.
  QSet<qint64> webIdsOf(const Json &answer)
  {
    QSet<qint64> ids;
    for (const Json &task : answer["tasks"])
      ids.insert(task["web_id"].get<qint64>());
    return ids;
  }

  // Sending id "0" creates a new article each time. A refused save only logs a warning and appends
  // id 0, so the failure shows up in later assertions.
  QList<qint64> makeArticles(int count)
  {
    QList<qint64> ids;
    for (int i = 1; i <= count; ++i) {
      const Json saved = f.call(
          {{"method", "article.save"}, {"id", "0"}, {"title", "文章" + std::to_string(i)}, {"content", "<p>正文</p>"}});
      if (saved.value("code", -1) != 0)
        qWarning("article.save refused: %s", saved.value("msg", "").c_str());
      ids.append(saved["article"].value("id", qint64(0)));
    }
    return ids;
  }

private slots:
  void init()
  {
    f.startBackend();
    // After queueing, the handler returns every article_publish row ordered by id. Tasks from
    // earlier queue calls in the same test therefore stay in tasks, while count is what this one
    // call added.
    f.backend->registry().add(QStringLiteral("test.publish.queue"), [](standin::Call &call) {
      const qint64 count =
          standin::queueArticlePublishTasks(call, call.intList("article_ids"), call.needJson("publish"));
      QSqlQuery q = call.query(QStringLiteral("SELECT * FROM article_publish ORDER BY id"));
      return standin::ok({{"count", count}, {"tasks", standin::rowsToJson(q)}});
    });
    f.backend->registry().add(QStringLiteral("test.web.add"), [](standin::Call &call) {
      return standin::ok({{"id", standin::addWebsite(call, call.needJson("site"))}});
    });
    sites.clear();
    articles.clear();
    // status 1 marks a running website and 0 a stopped one, as the chosenWebsites rows show. alpha
    // lists two domains separated by a semicolon, and tasksOfOneJob expects the first one as
    // web_domain.
    const struct {
      const char *name;
      const char *domain;
      int gid;
      int status;
    } made[] = {{"alpha", "alpha.com;www.alpha.com", 1, 1},
                {"beta", "beta.com", 1, 1},
                {"alpha-two", "alpha-two.com", 2, 1},
                {"delta", "delta.com", 1, 0}};
    for (const auto &site : made) {
      const Json answer = f.call(
          {{"method", "test.web.add"},
           {"site",
            Json{{"domain", site.domain}, {"title", site.name}, {"gid", site.gid}, {"status", site.status}}.dump()}});
      // Every seed must succeed, because later rows look up ids by name in sites.
      QCOMPARE(answer["code"], 0);
      sites.insert(QString::fromUtf8(site.name), answer["id"].get<qint64>());
    }
    // Made after the websites; dailySchedule makes its own twelve articles and does not use these.
    articles = makeArticles(3);
  }
  void cleanup() { f.stop(); }

  // Which websites a setting reaches: ticks alone, or a rule over group and search that keeps only
  // running websites, less the unticked.
  void chosenWebsites_data()
  {
    QTest::addColumn<QString>("web");
    QTest::addColumn<QStringList>("expected");
    // An empty refusal means the queue must succeed and its tasks must cover exactly the expected
    // websites; a non-empty refusal is the expected msg.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("ticks") << R"({"check_all":false,"check_ids":["@beta","@alpha-two"]})"
                           << QStringList{"beta", "alpha-two"} << "";
    QTest::newRow("ticks ignore group and search")
        << R"({"gid":2,"keyword":"zzz","check_all":false,"check_ids":["@beta"]})" << QStringList{"beta"} << "";
    // delta is in group 1 but stopped, so check_all over group 1 yields only alpha and beta.
    QTest::newRow("group, stopped left out") << R"({"gid":1,"check_all":true})" << QStringList{"alpha", "beta"} << "";
    QTest::newRow("group less unticked") << R"({"gid":1,"check_all":true,"uncheck_ids":["@alpha"]})"
                                         << QStringList{"beta"} << "";
    // gid 0 sets no group, so the keyword alpha matches alpha in group 1 and alpha-two in group 2.
    QTest::newRow("search over all groups")
        << R"({"gid":0,"keyword":"alpha","check_all":true})" << QStringList{"alpha", "alpha-two"} << "";
    QTest::newRow("all of them") << R"({"gid":0,"keyword":"","check_all":true})"
                                 << QStringList{"alpha", "beta", "alpha-two"} << "";
    // Unticking every match gives a different message from a rule that matches only stopped
    // websites, as the next row shows.
    QTest::newRow("everything unticked")
        << R"({"gid":0,"keyword":"alpha","check_all":true,"uncheck_ids":["@alpha","@alpha-two"]})" << QStringList{}
        << "所选网站不存在或已删除";
    QTest::newRow("only a stopped one") << R"({"gid":0,"keyword":"delta","check_all":true})" << QStringList{}
                                        << "没有符合条件的网站";
    QTest::newRow("nothing chosen") << R"({"check_all":false,"check_ids":[]})" << QStringList{} << "请选择网站";
    // The web key holds JSON null instead of an object and is refused the same way as an empty
    // tick list.
    QTest::newRow("no web map") << "null" << QStringList{} << "请选择网站";
    // A bare numeric id that is left untouched by the @name substitution.
    QTest::newRow("ticked one gone") << R"({"check_all":false,"check_ids":[99999]})" << QStringList{}
                                     << "所选网站不存在或已删除";
  }
  void chosenWebsites()
  {
    QFETCH(QString, web);
    QFETCH(QStringList, expected);
    QFETCH(QString, refusal);
    // "@name" in the table stands for that website's id.
    for (auto it = sites.cbegin(); it != sites.cend(); ++it)
      web.replace(QStringLiteral("\"@") + it.key() + u'"', QString::number(it.value()));
    // Only articles[0] is queued, so each chosen website gets exactly one task and count equals
    // the number of expected names.
    const Json answer = queue({articles[0]}, setting(Json::parse(web.toStdString())));
    if (!refusal.isEmpty()) {
      QVERIFY(answer["code"] != 0);
      QCOMPARE(text(answer["msg"]), refusal);
      // value() falls back to an empty array, so a refusal passes whether tasks is absent or
      // empty.
      QCOMPARE(answer.value("tasks", Json::array()).size(), size_t(0));
      return;
    }
    QCOMPARE(answer["code"], 0);
    QSet<qint64> wanted;
    for (const QString &name : expected)
      wanted.insert(sites.value(name));
    QCOMPARE(webIdsOf(answer), wanted);
    QCOMPARE(answer["count"].get<qint64>(), qint64(expected.size()));
  }

  // Each article to every website, or each to one in turn; what a task carries of the setting.
  void tasksOfOneJob()
  {
    // one2more false switches to taking websites in turn. The image, snippet and translation keys
    // fill the per-task columns checked in the loop below.
    Json extra = {{"one2more", false},
                  {"insert_img", {{"album_ids", {1}}, {"every", 300}, {"replace", true}, {"align", ""}}},
                  {"insert_code", {{"group_ids", {2}}, {"every", 150}, {"max", 1}}},
                  {"trans", {{"api_name", "百度翻译"}, {"lan_from", "auto"}, {"lan_to", "en"}}}};
    const Json web = ticks({sites["alpha"], sites["beta"]});
    Json answer = queue(articles, setting(web, extra));
    QCOMPARE(answer["code"], 0);
    // Taken in turn, there is one task per article, three here, not articles times websites.
    QCOMPARE(answer["count"], 3);
    const Json tasks = answer["tasks"];
    QCOMPARE(tasks.size(), size_t(3));
    // In turn: article 1 to alpha, 2 to beta, 3 to alpha again.
    const qint64 expectedSites[] = {sites["alpha"], sites["beta"], sites["alpha"]};
    for (size_t i = 0; i < tasks.size(); ++i) {
      const Json &task = tasks[i];
      // Rows come back ordered by id, which follows the order the articles were passed in.
      QCOMPARE(task["article_id"].get<qint64>(), articles[qsizetype(i)]);
      QCOMPARE(task["web_id"].get<qint64>(), expectedSites[i]);
      QCOMPARE(task["gid"].get<qint64>(), 1765000000000001LL); // 64 bits kept whole
      QCOMPARE(text(task["title"]), QStringLiteral("周报任务"));
      QCOMPARE(task["status"], 0);
      QCOMPARE(text(task["msg"]), QString());
      QCOMPARE(text(task["trans_name"]), QStringLiteral("百度翻译"));
      QCOMPARE(task["img_every"], 300);
      // The boolean replace flag is stored as 1.
      QCOMPARE(task["img_replace"], 1);
      QCOMPARE(task["code_every"], 150);
      QVERIFY(QDateTime::fromString(text(task["send_time"]), kTimeFormat).isValid());
    }
    QCOMPARE(text(tasks[0]["web_domain"]), QStringLiteral("alpha.com")); // the main domain
    // The website list counts what still waits for each website.
    const Json listed = f.call(
        {{"method", "web.search"}, {"ids", Json::array({sites["alpha"], sites["beta"]})}, {"order_by", "web.id asc"}});
    // alpha received articles 1 and 3 and beta received article 2, hence 2 and 1. Ordering by
    // web.id puts alpha first because it was added before beta.
    QCOMPARE(listed["web_list"][0]["article_remain"], 2);
    QCOMPARE(listed["web_list"][1]["article_remain"], 1);

    // Every website: the three articles times two websites, none repeated with dedup on.
    answer = queue(articles, setting(web, {{"gid", 7}}));
    // Dedup reaches across jobs: gid 7 differs from the first job's gid, yet the pairs that job
    // queued are still skipped.
    QCOMPARE(answer["count"], 3); // the three pairs not queued yet
    answer = queue(articles, setting(web, {{"gid", 8}}));
    QCOMPARE(answer["code"], 0);
    // A third pass finds all six pairs already queued, so nothing is added, and code is still 0:
    // an empty result is not a refusal.
    QCOMPARE(answer["count"], 0);
    answer = queue(articles, setting(web, {{"gid", 9}, {"only", false}}));
    // With only false, dedup is off, so all six pairs are queued again.
    QCOMPARE(answer["count"], 6);

    // Articles that do not exist are left out; none at all is refused.
    answer = queue({99999}, setting(web));
    QCOMPARE(text(answer["msg"]), QStringLiteral("所选文章不存在或已删除"));
  }

  // On a daily schedule: inside the window, at least the interval apart, at most `max` a day.
  void dailySchedule()
  {
    // every is in minutes, matching the 90*60-second check below, and start_time may drop the
    // leading zero. With max 3 a day, twelve articles need at least four days.
    const Json cron = {{"open", true}, {"start_time", "8:00"}, {"end_time", "20:00"}, {"every", 90}, {"max", 3}};
    const Json answer = queue(makeArticles(12), setting(ticks({sites["beta"]}), {{"cron", cron}, {"only", false}}));
    QCOMPARE(answer["code"], 0);
    QCOMPARE(answer["count"], 12);
    QMap<QDate, int> perDay;
    QDateTime previous;
    for (const Json &task : answer["tasks"]) {
      const QDateTime at = QDateTime::fromString(text(task["send_time"]), kTimeFormat);
      QVERIFY(at.isValid());
      QVERIFY2(at.time() >= QTime(8, 0) && at.time() <= QTime(20, 0), qPrintable(at.toString()));
      if (previous.isValid()) {
        QVERIFY(at > previous);
        // Only neighbours on the same day are held to the 90-minute gap; across a day boundary
        // only the order is checked.
        if (at.date() == previous.date())
          QVERIFY(previous.secsTo(at) >= 90 * 60);
      }
      previous = at;
      ++perDay[at.date()];
    }
    for (int count : perDay)
      QVERIFY(count <= 3);
    // Twelve tasks at no more than three a day must spread over at least four distinct dates.
    QVERIFY(perDay.size() >= 4);
  }

  void refusedSchedules_data()
  {
    QTest::addColumn<QString>("cron");
    QTest::addColumn<QString>("msg");
    // 24:00 fails the time format check even though end_time 23:59 is accepted.
    QTest::newRow("bad start") << R"({"open":true,"start_time":"24:00","end_time":"23:59","every":3,"max":10})"
                               << "定时发布的时间格式错误";
    QTest::newRow("end before start") << R"({"open":true,"start_time":"10:00","end_time":"09:00","every":3,"max":10})"
                                      << "结束时间应该晚于开始时间";
    // A five-minute window cannot fit a six-minute interval, so every is compared in minutes
    // against the window's length.
    QTest::newRow("interval longer than window")
        << R"({"open":true,"start_time":"00:00","end_time":"00:05","every":6,"max":1})"
        << "最少间隔时间设置有误";
    QTest::newRow("interval zero") << R"({"open":true,"start_time":"00:00","end_time":"23:59","every":0,"max":10})"
                                   << "最少间隔时间设置有误";
    QTest::newRow("nothing a day") << R"({"open":true,"start_time":"00:00","end_time":"23:59","every":3,"max":0})"
                                   << "每天发布篇数至少为1";
  }
  void refusedSchedules()
  {
    QFETCH(QString, cron);
    QFETCH(QString, msg);
    const Json answer =
        queue({articles[0]}, setting(ticks({sites["beta"]}), {{"cron", Json::parse(cron.toStdString())}}));
    QCOMPARE(text(answer["msg"]), msg);
    // An empty article list with an empty setting answers NotFoundCode; this is checked on every
    // row, whatever the cron.
    QCOMPARE(f.call({{"method", "test.publish.queue"}, {"article_ids", Json::array()}, {"publish", "{}"}})["code"],
             standin::NotFoundCode);
    // A schedule that is off is not read at all.
    Json off = Json::parse(cron.toStdString());
    off["open"] = false;
    // Code 0 also shows that the refusal above came from the cron alone, since the rest of the
    // setting is the same.
    QCOMPARE(queue({articles[0]}, setting(ticks({sites["beta"]}), {{"cron", off}}))["code"], 0);
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinMediaTest)
#include "tst_standin_media.moc"

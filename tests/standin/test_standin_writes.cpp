// Writes under load and selections that name nothing: concurrent writers wait for each other and
// never fail, a record is never seen half changed, an empty id list touches no row, and a search
// word past its bound is refused in Chinese rather than failing in the database.

#include "standin/standin_test_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSqlQuery>
#include <QThread>
#include <latch>

namespace {

using Fields = QList<QPair<QString, QString>>;
using Files = QList<QPair<QString, QByteArray>>;
// One request for a LoopClient: form fields plus attached files. An empty field list tells the
// client to stop, and the value of the first field is used as the method name in failure messages.
struct Request {
  Fields fields;
  Files files = {};
};

// Runs `sql` through a `standin::Call` on the backend's own database, with an empty JSON object as
// the request. Returns the first column of the first row as an integer, or -1 when the query
// yields no row.
qint64 countOf(Backend &backend, const QString &sql)
{
  const Json none = Json::object();
  standin::Call call{backend, none, backend.database()};
  QSqlQuery q = call.query(sql);
  return q.next() ? q.value(0).toLongLong() : -1;
}

// Like countOf, but the result is dropped; the tests use it to seed and reset tables directly.
void exec(Backend &backend, const QString &sql)
{
  const Json none = Json::object();
  standin::Call call{backend, none, backend.database()};
  call.query(sql);
}

// Rows changed on the test thread's connection so far: `Backend::handle` runs there too.
qint64 totalChanges(Backend &backend)
{
  // In SQLite, total_changes() counts rows inserted, updated or deleted on this connection since
  // it opened. Comparing it before and after a call therefore shows whether the call wrote
  // anything at all.
  return countOf(backend, QStringLiteral("SELECT total_changes()"));
}

// Inserts one website through `standin::addWebsite` on host 1 with status 1 and returns the value
// it gives back; the tests use that value as the new website's id.
qint64 addSite(Backend &backend, const QString &domain)
{
  const Json site{{"domain", domain.toStdString()}, {"title", "站点"},         {"host_id", 1},
                  {"host_name", "10.0.0.1"},        {"app_base", "WordPress"}, {"status", 1}};
  const Json none = Json::object();
  standin::Call call{backend, none, backend.database()};
  return standin::addWebsite(call, site);
}

// One client of the backend over HTTP: sends the requests `next` gives, one after another, until it
// gives none, and counts the answers that are not code 0.
class LoopClient {
public:
  // `check` is optional; it is called with each answer whose code is 0. The proxy is turned off so
  // that posts to the local port go straight to the backend.
  LoopClient(quint16 port, std::function<Request(int round)> next, std::function<void(const Json &)> check = {})
      : m_port(port), m_next(std::move(next)), m_check(std::move(check))
  {
    m_manager.setProxy(QNetworkProxy::NoProxy);
  }

  // Only the first request is sent here; every later one is sent from the previous reply's
  // finished handler. A client therefore has at most one request open at a time, and it advances
  // only while an event loop runs.
  void start() { send(); }
  bool done() const { return m_done; }
  // The number of requests sent so far. `m_round` is raised before each post, so this also counts
  // requests still awaiting an answer.
  int sent() const { return m_round; }
  int failed() const { return m_failures.size(); }
  QStringList failures() const { return m_failures; }

private:
  void send()
  {
    // `m_next` is given the number of requests already sent, starting at 0, so a generator can
    // stop after a fixed count.
    const Request request = m_next(m_round);
    if (request.fields.isEmpty()) {
      m_done = true;
      return;
    }
    ++m_round;
    QNetworkReply *reply = startPost(m_manager, m_port, request.fields, request.files);
    // The reply is the context object, so the handler goes away with it. The method name is copied
    // out now because `request` does not outlive this call.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, method = request.fields.first().second] {
      // Parsing without exceptions: a body that is not JSON comes back as a non-object and is
      // recorded as "no answer" instead of throwing inside the event loop.
      const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
      reply->deleteLater();
      if (!answer.is_object() || answer.value("code", -1) != 0)
        m_failures.append(method + QStringLiteral(": ") +
                          (answer.is_object() ? msgOf(answer) : QStringLiteral("no answer")));
      else if (m_check)
        m_check(answer);
      // The next request is chained whether this one failed or passed, so failures are counted and
      // the loop keeps going.
      send();
    });
  }

  QNetworkAccessManager m_manager;
  quint16 m_port;
  std::function<Request(int)> m_next;
  std::function<void(const Json &)> m_check;
  int m_round = 0;
  bool m_done = false;
  QStringList m_failures;
};

} // namespace

// Every test starts its own backend in init and drops it in cleanup, so tables seeded in one test
// are not shared with others by this class.
class StandinWritesTest : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    // Eight worker threads give the HTTP clients of the concurrency tests several requests in
    // flight at once.
    m_backend = startedBackend([](standin::Options &options) { options.workerThreads = 8; });
    QVERIFY(m_backend);
    initialised(*m_backend, {{"method", "api.pid.get"}});
  }
  void cleanup() { m_backend.reset(); }

  // An id list in a filter: an empty one matches no row, and leaving it out matches every row.
  void emptyIdListMatchesNothing_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::newRow("idIn") << "idIn";
    QTest::newRow("textIn") << "textIn";
    QTest::newRow("idNotIn") << "idNotIn";
  }
  // Two websites are added. An empty idIn or textIn must give a WHERE clause matching none of
  // them, while an empty idNotIn must match both.
  void emptyIdListMatchesNothing()
  {
    QFETCH(QString, kind);
    addSite(*m_backend, QStringLiteral("a.com"));
    addSite(*m_backend, QStringLiteral("b.com"));
    standin::Filter filter;
    if (kind == u"idIn")
      filter.idIn(QStringLiteral("id"), {});
    else if (kind == u"textIn")
      filter.textIn(QStringLiteral("domain"), {});
    else
      filter.idNotIn(QStringLiteral("id"), {});
    const Json none = Json::object();
    standin::Call call{*m_backend, none, m_backend->database()};
    // The filter's WHERE text is appended to the query and its values are bound separately, so an
    // empty list has to yield valid SQL by itself.
    QSqlQuery q = call.query(QStringLiteral("SELECT COUNT(*) FROM websites") + filter.where(), filter.values());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), kind == u"idNotIn" ? 2 : 0);
  }

  // Requests whose id list comes out empty (an item or group no website carries, a selection that
  // names nothing) leave every website as it was: no task starts anywhere.
  void emptySelectionTouchesNoWebsite_data()
  {
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("code.web.delete") << R"({"method":"code.web.delete","id":"1"})" << true;
    QTest::newRow("code.web.save")
        << R"({"method":"code.web.save","id":"1","base":"自定义","setup":"{}","script":"<b>新</b>"})" << true;
    QTest::newRow("code.link.delete") << R"({"method":"code.link.delete","link_gid":"250601093000"})" << true;
    QTest::newRow("code.link.delete links")
        << R"({"method":"code.link.delete","link_gid":"250601093000","link_ids":[]})" << true;
    QTest::newRow("code.web.insert") << R"({"method":"code.web.insert","code_id":"1","check_ids":[]})" << false;
    QTest::newRow("code.link.insert") << R"({"method":"code.link.insert","link_gid":"250601093000","check_ids":[]})"
                                      << false;
    QTest::newRow("web.tip.clear") << R"({"method":"web.tip.clear","check_ids":[]})" << false;
    QTest::newRow("web.task.stop") << R"({"method":"web.task.stop","check_ids":[]})" << true;
    QTest::newRow("web.delete") << R"({"method":"web.delete","check_ids":[]})" << false;
    QTest::newRow("web.ssl.apply") << R"({"method":"web.ssl.apply","check_ids":[]})" << false;
    QTest::newRow("web.sql.run") << R"({"method":"web.sql.run","check_ids":[],"sql":"SELECT 1"})" << false;
    QTest::newRow("host.delete") << R"({"method":"host.delete","check_ids":[]})" << false;
    QTest::newRow("article.delete") << R"({"method":"article.delete","check_ids":[]})" << false;
    QTest::newRow("article.task.stop") << R"({"method":"article.task.stop","check_ids":[]})" << false;
    QTest::newRow("article.publish.delete") << R"({"method":"article.publish.delete","check_ids":[]})" << false;
    QTest::newRow("article.keyword.delete") << R"({"method":"article.keyword.delete","check_ids":[]})" << false;
  }
  void emptySelectionTouchesNoWebsite()
  {
    QFETCH(QString, request);
    QFETCH(bool, succeeds);
    // Seeds five websites, one ad code with id 1, one link group and one article, with no relation
    // between any of them. Every id list these requests derive from that seed is therefore empty.
    for (int i = 0; i < 5; ++i)
      addSite(*m_backend, QStringLiteral("site%1.com").arg(i));
    exec(*m_backend,
         QStringLiteral(
             "INSERT INTO code_web (id, base, name, setup, script) VALUES (1, '自定义', '代码-1', '{}', 'x')"));
    exec(*m_backend,
         QStringLiteral("INSERT INTO code_link (gid, txt, href) VALUES (250601093000, '茶', 'https://tea.example/')"));
    exec(*m_backend, QStringLiteral("INSERT INTO articles (title, content) VALUES ('标题', '正文')"));
    const qint64 websites = countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM websites"));
    const qint64 articles = countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM articles"));
    // Taken after seeding, so only what the request itself writes shows up in the later
    // comparison.
    const qint64 before = totalChanges(*m_backend);

    const Json answer = m_backend->handle(Json::parse(request.toStdString()));
    QVERIFY2((answer.value("code", -1) == 0) == succeeds, qPrintable(msgOf(answer)));
    // Only refusals must leave total_changes as it was. The checks after this block hold for
    // successes and refusals alike.
    if (!succeeds) {
      QVERIFY(isChinese(msgOf(answer)));
      QCOMPARE(totalChanges(*m_backend), before);
    }
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM web_tasks")), 0);
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM websites WHERE msg <> ''")), 0);
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM websites")), websites);
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM articles")), articles);
  }

  // An item carried by some websites starts its task on exactly those, in one go.
  void carriedItemTasksOnlyItsWebsites()
  {
    QList<qint64> sites;
    for (int i = 0; i < 6; ++i)
      sites << addSite(*m_backend, QStringLiteral("carrier%1.com").arg(i));
    // Clearing `app_base` on the second website makes it the one without a known program.
    exec(*m_backend, QStringLiteral("UPDATE websites SET app_base = '' WHERE id = %1").arg(sites[1]));
    const Json saved = m_backend->handle(
        {{"method", "code.web.save"}, {"id", "0"}, {"base", "自定义"}, {"setup", "{}"}, {"script", "<i>x</i>"}});
    QVERIFY2(saved.value("code", -1) == 0, qPrintable(msgOf(saved)));
    // Saving with id 0 gives a new code row whose id comes back in `item.id`, and the insert below
    // uses that id.
    const qint64 codeId = saved["item"]["id"].get<qint64>();
    const Json inserted = m_backend->handle(
        {{"method", "code.web.insert"}, {"code_id", codeId}, {"check_ids", {sites[0], sites[1], sites[2]}}});
    QVERIFY2(inserted.value("code", -1) == 0, qPrintable(msgOf(inserted)));
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM code_web_relation")), 3);
    // One task per website in `check_ids`: three sites, three tasks.
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM web_tasks")), 3);
    // The website without a known program ends its task with a tip saying so; the others end clean.
    QCOMPARE(
        countOf(*m_backend,
                QStringLiteral("SELECT COUNT(*) FROM web_tasks WHERE final_tip <> '' AND web_id = %1").arg(sites[1])),
        1);
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM web_tasks WHERE final_tip <> ''")), 1);

    // Tasks and messages from the insert are cleared so that the delete's tasks and messages are
    // counted by themselves.
    exec(*m_backend, QStringLiteral("DELETE FROM web_tasks"));
    exec(*m_backend, QStringLiteral("UPDATE websites SET msg = ''"));
    const Json deleted = m_backend->handle({{"method", "code.web.delete"}, {"id", codeId}});
    QVERIFY2(deleted.value("code", -1) == 0, qPrintable(msgOf(deleted)));
    // The delete starts tasks on exactly the three carriers, each showing the removal message, and
    // none on the other three websites.
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM web_tasks")), 3);
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM websites WHERE msg = '正在移除广告代码'")), 3);
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM web_tasks WHERE web_id IN (%1, %2, %3)")
                                     .arg(sites[3])
                                     .arg(sites[4])
                                     .arg(sites[5])),
             0);
  }

  // Every method that takes search `keywords` holds one bound on each word, counted in characters
  // (an emoji is one): past it the word is refused with a Chinese message, not a database failure;
  // a word at the bound, emoji or not, is searched for.
  void longSearchWordRefused_data()
  {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("fields"); // the other fields, as JSON
    QTest::addColumn<bool>("search");    // a search, which answers code 0 at the bound
    // The data tag is the method name, so a failing row names the method it broke.
    const auto add = [](const char *method, const char *fields, bool search = false) {
      QTest::newRow(method) << method << fields << search;
    };
    // The websites: the list and every bulk request over its filters.
    const char *allSites = R"({"check_all": "true", "tap": "", "gid": "", "host_id": ""})";
    add("web.search", "{}", true);
    add("web.tip.clear", allSites);
    add("web.update", R"({"column": "gid", "value": "1", "check_all": "true"})");
    add("code.web.insert", R"({"code_id": "1", "check_all": "true"})");
    add("code.link.insert", R"({"link_gid": "1", "check_all": "true"})");
    add("web.task.stop", R"({"gid": "", "host_id": ""})");
    add("web.ssl.apply", R"({"ssl_auto": "-1", "check_all": "true"})");
    add("web.delete", allSites);
    add("web.sql.make", R"({"script": "", "check_all": "true"})");
    add("web.sql.run", R"({"script": "select 1;", "check_all": "true"})");
    add("web.tdk.make", allSites);
    // Ad code and links.
    add("code.web.search", "{}", true);
    add("code.web.relation", R"({"code_id": "1"})", true);
    add("code.link.search", "{}", true);
    add("code.link.relation", R"({"link_gid": "1"})", true);
    // Articles: the list, its categories and every bulk request over its filters.
    const char *allArticles = R"({"status": "1", "check_all": "true", "cate_id": "0", "keyword_id": "0"})";
    add("article.search", "{}", true);
    add("article.cate.search", "{}", true);
    add("article.code.insert.all", R"({"check_all": "true", "gid_list": "1"})");
    add("article.task.add", R"({"name": "配图", "arg": "{}", "check_all": "true"})");
    add("article.cate.set", R"({"reset": "true", "check_all": "true"})");
    add("article.export.txt", allArticles);
    add("article.export.excel", allArticles);
    add("article.publish.add", R"({"publish": "{}", "check_all": "true"})");
    add("article.delete", allArticles);
    // Keyword libraries, publish tasks, pictures.
    add("article.keyword.search", R"({"gid": "0"})", true);
    add("article.keyword.delete", R"({"check_all": "true", "gid": "0"})");
    add("article.keyword.articles", R"({"check_all": "true", "gid": "0"})");
    add("article.keyword.write", R"({"check_all": "true", "api_id": "1", "script": "{}", "gid": "0"})");
    add("article.publish.search", R"({"gid": "0"})", true);
    add("article.publish.delete", R"({"check_all": "true", "gid": "0"})");
    add("image.search", "{}", true);
  }
  void longSearchWordRefused()
  {
    QFETCH(QString, method);
    QFETCH(QString, fields);
    QFETCH(bool, search);
    // Seeds the ad code with id 1 and the link group 1 that the fields below refer to. `OR IGNORE`
    // keeps the seeding from failing when those rows already exist.
    exec(*m_backend, QStringLiteral("INSERT OR IGNORE INTO code_web (id, base, name) VALUES (1, 'js', '统计')"));
    exec(*m_backend,
         QStringLiteral("INSERT OR IGNORE INTO code_link (id, gid, txt, href) VALUES (1, 1, '茶', 'a.com')"));
    // Each request carries two keywords, a one-character one first and the word under test second,
    // so the bound must be applied to every word and not only the first.
    const auto ask = [&](const QString &word) {
      Json request = Json::parse(fields.toStdString());
      request["method"] = method.toStdString();
      request["keywords"] = Json::array({std::string("站"), word.toStdString()});
      return m_backend->handle(request);
    };
    const qsizetype bound = standin::Filter::maxWordLength;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8D\xB5"); // one character, two UTF-16 units
    // Three words exactly at the bound. `emoji.repeated(bound)` holds twice `bound` UTF-16 units,
    // so it passes only if the length is counted in characters.
    for (const QString &atBound : {QString(bound, u'字'), emoji.repeated(bound), QString(bound - 1, u'a') + emoji}) {
      const Json answer = ask(atBound);
      QVERIFY2(!msgOf(answer).contains(QStringLiteral("搜索关键词过长")), qPrintable(msgOf(answer)));
      if (search)
        QVERIFY2(answer.value("code", -1) == 0, qPrintable(msgOf(answer)));
    }
    // Three words past the bound: one character over in CJK, one character over in emoji, and a
    // 60,000-character word.
    for (const QString &past : {QString(bound + 1, u'字'), emoji.repeated(bound + 1), QString(60000, u'a')}) {
      const Json refused = ask(past);
      QCOMPARE(refused.value("code", -1), int(standin::BadRequestCode));
      QVERIFY2(msgOf(refused).contains(QStringLiteral("搜索关键词过长")), qPrintable(msgOf(refused)));
      // The refusal message must also name the bound itself.
      QVERIFY(msgOf(refused).contains(QString::number(bound)));
    }
  }

  // A method that writes runs in one transaction: what it wrote before it was refused is undone.
  void refusedWriteLeavesNothing()
  {
    // The registered method inserts a row and then rejects. The answer carries the rejection's
    // code, and a count of 0 for that title shows the insert was rolled back.
    m_backend->registry().add(QStringLiteral("test.half.write"), [](standin::Call &call) -> Json {
      call.query(QStringLiteral("INSERT INTO articles (title, content) VALUES ('半', '半')"));
      standin::reject(standin::BadRequestCode, QStringLiteral("拒绝"));
    });
    const Json answer = m_backend->handle({{"method", "test.half.write"}});
    QCOMPARE(answer.value("code", -1), int(standin::BadRequestCode));
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM articles WHERE title = '半'")), 0);
  }

  // Two readers settle the articles queued for AI writing at the same moment (two list pages
  // polling on two workers), each having read the same due jobs: each article is written once, so
  // that an edit saved after its writing is never overwritten by a second one.
  void concurrentSettlersWriteEachArticleOnce()
  {
    // Each of the 300 queued articles gets one write job with `due_ms` 0, so every job is due at
    // once. `last_insert_rowid()` ties each job to the article inserted just before it on the same
    // connection.
    constexpr int kJobs = 300;
    for (int i = 0; i < kJobs; ++i) {
      exec(*m_backend, QStringLiteral("INSERT INTO articles (title, content, status, msg) VALUES"
                                      " ('写作%1', '', 0, '排队等待GPT辅写文章')")
                           .arg(i));
      exec(*m_backend, QStringLiteral("INSERT INTO article_write_jobs (article_id, api_id, script, due_ms)"
                                      " VALUES (last_insert_rowid(), 1, '{}', 0)"));
    }
    QMutex mutex;
    QHash<QString, int> writings; // per title
    // Replaces `article.write` with a counter per title. The mutex is needed because both settler
    // threads call it, and the content names the nth writing, so a second writing would show in
    // the article.
    m_backend->registry().replace(QStringLiteral("article.write"), [&](standin::Call &call) {
      const QString title = call.text("title");
      QMutexLocker lock(&mutex);
      const int nth = ++writings[title];
      return standin::ok({{"content", QStringLiteral("<p>第%1次写作</p>").arg(nth).toStdString()}});
    });

    // The latch holds both threads until both have built their Call, then lets them start
    // `settleArticleWriting` together.
    std::latch together(2);
    const auto settler = [&] {
      return QThread::create([&] {
        const Json none = Json::object();
        standin::Call call{*m_backend, none, m_backend->database()};
        together.arrive_and_wait();
        standin::settleArticleWriting(call);
      });
    };
    std::unique_ptr<QThread> first(settler());
    std::unique_ptr<QThread> second(settler());
    first->start();
    second->start();
    // Each thread is given up to 120 seconds to finish.
    QVERIFY(first->wait(120000));
    QVERIFY(second->wait(120000));

    QCOMPARE(writings.size(), kJobs);
    QStringList twice;
    for (auto it = writings.cbegin(); it != writings.cend(); ++it)
      if (it.value() != 1)
        twice << it.key();
    QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("%1 articles written more than once, e.g. %2")
                                             .arg(twice.size())
                                             .arg(twice.mid(0, 3).join(QStringLiteral(", ")))));
    // Every article holds the first writing, with status 1 and an empty message, and every job has
    // been removed.
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM articles WHERE content = '<p>第1次写作</p>'"
                                                " AND status = 1 AND msg = ''")),
             kJobs);
    QCOMPARE(countOf(*m_backend, QStringLiteral("SELECT COUNT(*) FROM article_write_jobs")), 0);
  }

  // Four writers change servers while four readers list them, and a fifth client runs the slow
  // imports and exports: no call fails, and no reader sees a server half changed.
  void concurrentWritersNeverFail()
  {
    const quint16 port = m_backend->port();
    QList<qint64> hosts;
    for (int i = 0; i < 4; ++i) {
      // Four servers start with the alias 起始, which checkHosts accepts as the one value that need
      // not match the name.
      const Json added = m_backend->handle({{"method", "host.add"},
                                            {"name", QStringLiteral("10.9.0.%1").arg(i + 1).toStdString()},
                                            {"port", "22"},
                                            {"user", "root"},
                                            {"password", "pw"},
                                            {"alias", "起始"},
                                            {"panel_name", "installed"}});
      QVERIFY2(added.value("code", -1) == 0, qPrintable(msgOf(added)));
      hosts << added["host"]["id"].get<qint64>();
    }
    // 200 articles with 400-character bodies, together with the ad group, text files and CSV
    // below, give the slow calls enough to work on.
    for (int i = 0; i < 200; ++i)
      exec(*m_backend, QStringLiteral("INSERT INTO articles (title, content, status) VALUES ('文章%1', '<p>%2</p>', 1)")
                           .arg(i)
                           .arg(QString(400, u'文')));
    const qint64 groupId = 900;
    exec(*m_backend, QStringLiteral("INSERT INTO code_groups (id, name) VALUES (%1, '推广')").arg(groupId));
    exec(*m_backend,
         QStringLiteral("INSERT INTO code_snippets (gid, content) VALUES (%1, '<b>广告</b>')").arg(groupId));
    QTemporaryDir txtFolder;
    for (int i = 0; i < 20; ++i) {
      QFile file(txtFolder.filePath(QStringLiteral("文%1.txt").arg(i)));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QStringLiteral("标题%1\n正文正文正文\n").arg(i).toUtf8());
    }
    QByteArray csv = "标题,价格,最高价,库存,SKU,分类,标签,图片\r\n";
    for (int i = 0; i < 100; ++i)
      csv += QStringLiteral("商品%1,%2,%3,5,SK-%1,服装,新品,\r\n").arg(i).arg(10 + i).arg(20 + i).toUtf8();

    constexpr int kUpdates = 60;
    std::vector<std::unique_ptr<LoopClient>> writers;
    for (int w = 0; w < 4; ++w) {
      const qint64 id = hosts[w];
      // Each writer sends 60 updates. A name is 10.(w+10).(round/200).(round%200+1); for example,
      // writer 0 at round 59 sends 10.10.0.60. The second octet keeps every writer's names apart
      // from the others'.
      writers.push_back(std::make_unique<LoopClient>(port, [id, w](int round) -> Request {
        if (round >= kUpdates)
          return {};
        // A new name each time (which probes the server again) and an alias that goes with it.
        const QString name = QStringLiteral("10.%1.%2.%3").arg(w + 10).arg(round / 200).arg(round % 200 + 1);
        return {{{QStringLiteral("method"), QStringLiteral("host.update")},
                 {QStringLiteral("id"), QString::number(id)},
                 {QStringLiteral("name"), name},
                 {QStringLiteral("port"), QStringLiteral("22")},
                 {QStringLiteral("user"), QStringLiteral("root")},
                 {QStringLiteral("password"), QStringLiteral("pw")},
                 {QStringLiteral("alias"), QStringLiteral("别名-") + name},
                 {QStringLiteral("ssh_id"), QStringLiteral("0")}}};
      }));
    }
    // True while any writer still has updates to send; both the readers and the slow client stop
    // on it.
    const auto writing = [&] {
      return std::any_of(writers.cbegin(), writers.cend(), [](const auto &writer) { return !writer->done(); });
    };
    QStringList torn;
    QHash<QString, QString> probed; // what a server's name was first seen with
    // A server is torn if its alias is neither the starting one nor the one paired with its name,
    // or if its cpu, mem and os facts differ from those first seen with that name. The callbacks
    // run on the test thread's event loop, so `torn` and `probed` are shared by all readers
    // without a lock.
    const auto checkHosts = [&](const Json &answer) {
      for (const Json &host : answer.value("host_list", Json::array())) {
        const QString name = QString::fromStdString(host.value("name", std::string()));
        const QString alias = QString::fromStdString(host.value("alias", std::string()));
        if (alias != u"起始" && alias != QStringLiteral("别名-") + name)
          torn << name + u'/' + alias;
        const QString facts = QString::fromStdString(
            Json{host.value("cpu", Json()), host.value("mem", Json()), host.value("os", Json())}.dump());
        if (const auto seen = probed.constFind(name); seen != probed.cend() && *seen != facts)
          torn << name + u'/' + facts;
        probed.insert(name, facts);
      }
    };
    std::vector<std::unique_ptr<LoopClient>> readers;
    for (int r = 0; r < 4; ++r)
      readers.push_back(std::make_unique<LoopClient>(
          port,
          [&](int) -> Request {
            // Readers keep listing until every writer has finished, then stop.
            if (!writing())
              return {};
            return {
                {{QStringLiteral("method"), QStringLiteral("host.search")}, {QStringLiteral("keyword"), QString()}}};
          },
          checkHosts));
    // Four slow calls: ad code insertion, Excel export, text import from the folder, and a CSV
    // product import sent as a file part.
    const QList<Request> slowCalls{
        {{{QStringLiteral("method"), QStringLiteral("article.code.insert.all")},
          {QStringLiteral("check_all"), QStringLiteral("true")},
          {QStringLiteral("gid_list"), QString::number(groupId)},
          {QStringLiteral("every"), QStringLiteral("100")},
          {QStringLiteral("max"), QStringLiteral("1")}}},
        {{{QStringLiteral("method"), QStringLiteral("article.export.excel")},
          {QStringLiteral("check_all"), QStringLiteral("true")}}},
        {{{QStringLiteral("method"), QStringLiteral("article.import.txt")},
          {QStringLiteral("txt_list"), txtFolder.path()}}},
        {{{QStringLiteral("method"), QStringLiteral("product.import.csv")}}, {{QStringLiteral("file"), csv}}},
    };
    // This fifth client cycles through the slow calls while writers run, and it always sends at
    // least all four, even if the writers finish first.
    readers.push_back(std::make_unique<LoopClient>(port, [&](int round) -> Request {
      if (!writing() && round >= slowCalls.size())
        return {};
      return slowCalls[round % slowCalls.size()];
    }));

    for (auto &client : writers)
      client->start();
    for (auto &client : readers)
      client->start();
    // Spins the event loop, for up to 240 seconds, until the writers and all five other clients
    // are done.
    QTRY_VERIFY_WITH_TIMEOUT(
        !writing() && std::all_of(readers.cbegin(), readers.cend(), [](const auto &c) { return c->done(); }), 240000);

    QStringList failures;
    int reads = 0;
    for (const auto &client : writers)
      failures += client->failures();
    for (const auto &client : readers) {
      failures += client->failures();
      reads += client->sent();
    }
    QVERIFY2(
        failures.isEmpty(),
        qPrintable(
            QStringLiteral("%1 failed: %2").arg(failures.size()).arg(failures.mid(0, 5).join(QStringLiteral("; ")))));
    QVERIFY2(torn.isEmpty(), qPrintable(torn.mid(0, 5).join(QStringLiteral("; "))));
    // The slow client alone sends at least four requests, so more than four means at least one
    // more request came from the readers or the slow client.
    QVERIFY(reads > 4);
    // Every server holds the last name its writer gave it, with the alias of that name.
    for (int w = 0; w < 4; ++w) {
      const Json host = m_backend->handle({{"method", "host.get"}, {"host_id", hosts[w]}})["host"];
      // For round kUpdates - 1 = 59, the last name is 10.(w+10).0.60, and its alias must be the
      // one paired with it.
      const QString last =
          QStringLiteral("10.%1.%2.%3").arg(w + 10).arg((kUpdates - 1) / 200).arg((kUpdates - 1) % 200 + 1);
      QCOMPARE(QString::fromStdString(host.value("name", std::string())), last);
      QCOMPARE(QString::fromStdString(host.value("alias", std::string())), QStringLiteral("别名-") + last);
    }
  }

private:
  std::unique_ptr<Backend> m_backend;
};

TARVIK_TEST_GUILESS_MAIN(StandinWritesTest)
#include "test_standin_writes.moc"

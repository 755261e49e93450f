// The stand-in's keyword libraries, keywords, scheduled writing and article publish tasks.

#include "standin_backend/clock.h"
#include "support/standin_client.h"
#include "support/test_main.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

using standin::Json;

// Returns the JSON string as a QString. Any non-string value, including null or a missing key,
// gives a null QString, so comparing an absent field fails instead of throwing.
QString text(const Json &value)
{
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Builds count names by appending the index to prefix: count 3 with prefix "词" gives "词0", "词1",
// "词2", and count 0 gives an empty array. Each prefix yields distinct names, so batches with
// different prefixes never repeat each other in one library.
Json keywordList(int count, const QString &prefix)
{
  Json list = Json::array();
  for (int i = 0; i < count; ++i)
    list.push_back(QStringLiteral("%1%2").arg(prefix).arg(i).toStdString());
  return list;
}

} // namespace

class StandinKeywordsTest : public QObject {
  Q_OBJECT
  StandinClient f;

  // Looks the library up by id in the full group search answer and returns JSON null when no entry
  // has that id; the tests use that null to confirm a deletion.
  Json group(qint64 id)
  {
    const Json answer = f.call({{"method", "article.keyword.group.search"}});
    for (const Json &entry : answer["group_list"])
      if (entry["id"] == id)
        return entry;
    return nullptr;
  }

  // Saving with id 0 creates a library, and the new id is read from group.id in the answer. If the
  // save fails and no id comes back, get<qint64> throws.
  qint64 newGroup(const char *name)
  {
    const Json saved = f.call({{"method", "article.keyword.group.save"}, {"id", 0}, {"name", name}});
    return saved["group"]["id"].get<qint64>();
  }

  // Searches at 100 rows per page. The default words list, one empty string, means no word filter,
  // and gid 0 covers every library, as the SQL comparisons below confirm.
  Json search(qint64 gid, int page, Json words = Json::array({""}))
  {
    return f.call(
        {{"method", "article.keyword.search"}, {"gid", gid}, {"page", page}, {"limit", 100}, {"keywords", words}});
  }

  // Runs a statement directly on the backend's database, binding values in order to the ?
  // placeholders. A SELECT gives the first column of its first row, or -1 when there is no row.
  // Any other statement gives the last insert id. A failed exec only logs a warning and does not
  // stop the test.
  qint64 sql(const QString &statement, const QVariantList &values = {})
  {
    QSqlQuery q(f.backend->database());
    q.prepare(statement);
    for (const QVariant &value : values)
      q.addBindValue(value);
    if (!q.exec())
      qWarning() << q.lastError().text();
    if (q.isSelect())
      return q.next() ? q.value(0).toLongLong() : -1;
    return q.lastInsertId().toLongLong();
  }

private slots:
  // Every slot starts with a signed-in client and ends with the client stopped, so the helpers
  // above can assume a running session.
  void init() { f.startSignedIn(); }
  void cleanup() { f.stop(); }

  // The first library is everyone's: it can be neither renamed nor deleted, whatever a client sends.
  void librariesAndTheDefaultOne()
  {
    QCOMPARE(text(group(1)["name"]), QStringLiteral("默认词库"));
    // Library 1 refuses a rename with code 400, and a delete below is refused the same way.
    const Json renamed = f.call({{"method", "article.keyword.group.save"}, {"id", 1}, {"name", "别的名字"}});
    QCOMPARE(renamed["code"].get<int>(), 400);
    QCOMPARE(f.call({{"method", "article.keyword.group.delete"}, {"id", 1}})["code"].get<int>(), 400);

    // A name of only spaces counts as empty, so it must be trimmed before the check. A negative id
    // is refused with 400 rather than treated as a new library.
    QCOMPARE(f.call({{"method", "article.keyword.group.save"}, {"id", 0}, {"name", "  "}})["msg"], "请输入分组名称");
    QCOMPARE(f.call({{"method", "article.keyword.group.save"}, {"id", -5}, {"name", "x"}})["code"].get<int>(), 400);

    // Keys the stand-in does not know travel with the record; what only travels with a request does not.
    const qint64 id = newGroup("茶叶");
    const Json saved = f.call({{"method", "article.keyword.group.save"},
                               {"id", id},
                               {"name", "茶叶词库"},
                               {"colour", "green"},
                               {"written", "今日已完成0/0个关键词"},
                               {"clear_cache", false}});
    QCOMPARE(saved["code"].get<int>(), 0);
    QCOMPARE(saved["group"]["colour"], "green");
    // access_token is not among the keys sent in this call, so this check guards against any
    // request-level key being stored into the record.
    QVERIFY(!saved["group"].contains("written"));
    QVERIFY(!saved["group"].contains("access_token"));

    // Two keywords go in first, so deleting the library must take them with it.
    f.call({{"method", "article.keyword.add"}, {"gid", id}, {"keywords", Json::array({"红茶", "绿茶"})}});
    QCOMPARE(f.call({{"method", "article.keyword.group.delete"}, {"id", id}})["code"].get<int>(), 0);
    QVERIFY(group(id).is_null());
    // gid 0 searches every library, so a total of 0 shows the deleted library's keywords went too.
    QCOMPARE(search(0, 1)["total"].get<qint64>(), 0);
  }

  void keywordsPageSearchAndSelection()
  {
    const qint64 id = newGroup("词库");
    // Adds 250 keywords in batches of 100, 100 and 50. Each add answers total with the number of
    // rows it inserted.
    for (const Json &chunk : {keywordList(100, "词"), keywordList(100, "字"), keywordList(50, "句")})
      QCOMPARE(f.call({{"method", "article.keyword.add"}, {"gid", id}, {"keywords", chunk}})["total"].get<qint64>(),
               qint64(chunk.size()));
    // Blanks and repeats are dropped; a keyword is kept trimmed.
    const Json again =
        f.call({{"method", "article.keyword.add"}, {"gid", id}, {"keywords", Json::array({"词1", " ", " 新词 "})}});
    // Of "词1", " " and " 新词 ", only the trimmed "新词" is new. "词1" came with the first batch and
    // the blank is dropped, so total is 1 and the library now holds 251.
    QCOMPARE(again["total"].get<qint64>(), 1);
    // gid 0 names no library, so an add is refused with a message rather than a code.
    QCOMPARE(f.call({{"method", "article.keyword.add"}, {"gid", 0}, {"keywords", Json::array({"x"})}})["msg"],
             "请选择关键词库");

    const Json first = search(id, 1);
    // 251 rows at 100 a page: pages 1 and 2 are full and page 3 holds 51.
    QCOMPARE(first["total"].get<qint64>(), 251);
    QCOMPARE(first["keyword_list"].size(), size_t(100));
    QCOMPARE(search(id, 3)["keyword_list"].size(), size_t(51));
    // Only the third batch of 50 contains "句".
    QCOMPARE(search(id, 1, Json::array({"句"}))["total"].get<qint64>(), 50);
    // This is the only library with keywords, so the all-libraries total matches it.
    QCOMPARE(search(0, 1)["total"].get<qint64>(), 251);

    // Everything the search matches but two.
    const Json sentences = search(id, 1, Json::array({"句"}))["keyword_list"];
    // The first two matches on page 1 are the ones excluded from the delete below.
    const qint64 kept1 = sentences[0]["id"].get<qint64>(), kept2 = sentences[1]["id"].get<qint64>();
    // With check_all, the selection is every row matching gid and keywords, minus uncheck_ids.
    // Here 50 matches minus 2 kept gives 48 deleted, leaving 251 − 48 = 203.
    const Json removed = f.call({{"method", "article.keyword.delete"},
                                 {"check_all", true},
                                 {"check_ids", Json::array()},
                                 {"uncheck_ids", Json::array({kept1, kept2})},
                                 {"gid", id},
                                 {"keywords", Json::array({"句"})}});
    QCOMPARE(removed["total"].get<qint64>(), 48);
    QCOMPARE(search(id, 1)["total"].get<qint64>(), 203);
    // With check_all false and empty check_ids nothing is selected, so the delete is refused.
    QCOMPARE(f.call({{"method", "article.keyword.delete"},
                     {"check_all", false},
                     {"check_ids", Json::array()},
                     {"uncheck_ids", Json::array()},
                     {"gid", id},
                     {"keywords", Json::array({""})}})["msg"],
             "请选择关键词");

    // Counting articles written for a keyword.
    sql(QStringLiteral("INSERT INTO articles (title, keyword_id) VALUES ('a', ?), ('b', ?)"), {kept1, kept1});
    // The two articles were inserted straight into the table with keyword_id kept1. With check_all
    // false, only the ids in check_ids are counted.
    const Json counted = f.call({{"method", "article.keyword.articles"},
                                 {"check_all", false},
                                 {"check_ids", Json::array({kept1})},
                                 {"uncheck_ids", Json::array()},
                                 {"gid", id},
                                 {"keywords", Json::array({""})}});
    QCOMPARE(counted["total"].get<qint64>(), 2);
    // Search rows carry each keyword's article count. kept1 is still the first "句" match because
    // only rows other than the first two were deleted.
    QCOMPARE(search(id, 1, Json::array({"句"}))["keyword_list"][0]["articles"].get<qint64>(), 2);
  }

  // The keyword list's in-memory search against LIKE in SQL, on names that trip up a matcher, in
  // two libraries, across pages, and after keywords are added, renamed and deleted.
  void keywordSearchMatchesSql()
  {
    // 300 rows are inserted directly: every i with i % 3 nonzero goes to a, so a gets 200 and b
    // gets 100. Each name carries i as a suffix, which keeps all names distinct.
    const qint64 a = newGroup("甲"), b = newGroup("乙");
    // The names mix LIKE wildcards (% and _), a backslash, Latin and non-ASCII letters in both
    // cases, and "12" as a prefix of "123".
    const QStringList names = {QStringLiteral("乌龙茶"),   QStringLiteral("ABC"),       QStringLiteral("abc"),
                               QStringLiteral("100%"),     QStringLiteral("a_b"),       QStringLiteral("axb"),
                               QStringLiteral("Äpfel"),    QStringLiteral("äpfel"),     QStringLiteral("茶"),
                               QStringLiteral("C:\\路径"), QStringLiteral("关键词 12"), QStringLiteral("关键词 123")};
    // With 12 names, row i is named names[i % 12] + i. For example, i = 13 gives "ABC13" in
    // library a.
    for (int i = 0; i < 300; ++i)
      sql(QStringLiteral("INSERT INTO keywords (gid, name) VALUES (?, ?)"),
          {i % 3 ? a : b, names.at(i % names.size()) + QString::number(i)});
    const QList<QStringList> wordSets = {{},
                                         {QStringLiteral("乌龙")},
                                         {QStringLiteral("茶")},
                                         {QStringLiteral("%")},
                                         {QStringLiteral("_")},
                                         {QStringLiteral("a")},
                                         {QStringLiteral("ABC")},
                                         {QStringLiteral("ä")},
                                         {QStringLiteral("\\")},
                                         {QStringLiteral("关键词"), QStringLiteral("12")},
                                         {QStringLiteral("1")},
                                         {QStringLiteral("无")}};
    // For every library choice, word set and page, this builds the same filter in SQL. The answer
    // must list identical ids in id order and report the same total.
    const auto compareAll = [&](const char *when) {
      for (const qint64 gid : {qint64(0), a, b})
        for (const QStringList &words : wordSets)
          for (const int page : {1, 2}) {
            Json sent = Json::array();
            // "1" keeps the WHERE clause valid when gid 0 chooses no library.
            QStringList conditions = {gid > 0 ? QStringLiteral("gid = %1").arg(gid) : QStringLiteral("1")};
            for (const QString &word : words) {
              sent.push_back(word.toStdString());
              // The backslash is escaped first and % and _ after, so every one of them matches
              // literally. Escaping the backslash last would double the escapes just added. For
              // example, "100%" becomes "100\%". Single quotes are then doubled for the SQL
              // literal.
              QString pattern = word;
              pattern.replace(u'\\', QStringLiteral("\\\\"))
                  .replace(u'%', QStringLiteral("\\%"))
                  .replace(u'_', QStringLiteral("\\_"));
              // Each word adds its own LIKE joined by AND, so a keyword must contain every word.
              // SQLite's LIKE folds case only for ASCII letters: "ABC" matches "abc", but "ä" does
              // not match "Ä", and the search must agree on both.
              conditions
                  << QStringLiteral("name LIKE '%%1%' ESCAPE '\\'").arg(pattern.replace(u'\'', QStringLiteral("''")));
            }
            // An empty word set is sent as one empty string, the same no-filter form the search
            // helper uses by default.
            if (sent.empty())
              sent.push_back("");
            const Json answer = search(gid, page, sent);
            QList<qint64> listed;
            for (const Json &keyword : answer["keyword_list"])
              listed << keyword["id"].get<qint64>();
            QSqlQuery q(f.backend->database());
            const QString where = QStringLiteral(" FROM keywords WHERE ") + conditions.join(QStringLiteral(" AND "));
            // Page p skips (p − 1) × 100 rows, so page 2 starts at offset 100.
            QVERIFY(q.exec(QStringLiteral("SELECT id") + where +
                           QStringLiteral(" ORDER BY id LIMIT 100 OFFSET %1").arg((page - 1) * 100)));
            QList<qint64> expected;
            while (q.next())
              expected << q.value(0).toLongLong();
            // The count uses the same WHERE without paging, to check the answer's total.
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*)") + where) && q.next());
            if (listed != expected || answer["total"].get<qint64>() != q.value(0).toLongLong())
              QFAIL(qPrintable(QStringLiteral("%1: library %2, words %3, page %4: %5 of %6 instead of %7 of %8")
                                   .arg(QLatin1String(when))
                                   .arg(gid)
                                   .arg(words.join(u'|'))
                                   .arg(page)
                                   .arg(listed.size())
                                   .arg(answer["total"].get<qint64>())
                                   .arg(expected.size())
                                   .arg(q.value(0).toLongLong())));
          }
    };
    compareAll("fresh");
    // Between the two passes, keywords are added through the API, renamed and moved directly in
    // SQL, and deleted by filter. The search must follow changes made both ways.
    f.call({{"method", "article.keyword.add"}, {"gid", b}, {"keywords", Json::array({"新乌龙", "NEW abc"})}});
    // Every id divisible by 5 gains a suffix, so it newly matches the word set for that character.
    sql(QStringLiteral("UPDATE keywords SET name = name || '茶' WHERE id % 5 = 0"));
    // Ids divisible by 7 move to library a, whichever library they were in.
    sql(QStringLiteral("UPDATE keywords SET gid = ? WHERE id % 7 = 0"), {a});
    // Deletes every keyword in a that contains the word. check_ids is left out of the request
    // entirely.
    f.call({{"method", "article.keyword.delete"},
            {"check_all", true},
            {"gid", a},
            {"keywords", Json::array({"乌龙"})},
            {"uncheck_ids", Json::array()}});
    compareAll("changed");
  }

  // A tab's total comes from counts the triggers keep: it follows new, changed and deleted tasks.
  void publishTotalsFollowChanges()
  {
    const QString insert =
        QStringLiteral("INSERT INTO article_publish (gid, title, article_id, web_domain, send_time, status)"
                       " VALUES (?, '每日发布', 1, 'a.example.cn', '2099-01-01T08:00:00', ?)");
    // Row i gets gid i % 3 + 1 and status i % 3 − 1. That pairs gid 1 with status −1, gid 2 with 0
    // and gid 3 with 1, at 20 rows each.
    for (int i = 0; i < 60; ++i)
      sql(insert, {i % 3 + 1, i % 3 - 1});
    // Checks the total for gid 0 (all jobs) through 3 against four status filters: none, −1 and 0
    // together, 1 alone, and 0 alone.
    const auto compareTotals = [&](const char *when) {
      for (const qint64 gid : {0, 1, 2, 3})
        for (const Json &statuses : {Json::array(), Json::array({-1, 0}), Json::array({1}), Json::array({0})}) {
          const Json answer = f.call({{"method", "article.publish.search"},
                                      {"limit", 20},
                                      {"page", 1},
                                      {"gid", gid},
                                      {"status", statuses},
                                      {"keywords", Json::array({""})}});
          QStringList conditions = {gid > 0 ? QStringLiteral("gid = %1").arg(gid) : QStringLiteral("1")};
          // json_each expands the dumped status array, for example [-1,0], so IN uses exactly the
          // values the request sent. An empty array adds no condition.
          if (!statuses.empty())
            conditions << QStringLiteral("status IN (SELECT value FROM json_each('%1'))")
                              .arg(QString::fromStdString(statuses.dump()));
          const qint64 expected = f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM article_publish WHERE ") +
                                           conditions.join(QStringLiteral(" AND ")));
          if (answer["total"].get<qint64>() != expected)
            QFAIL(qPrintable(QStringLiteral("%1: job %2, statuses %3: %4 instead of %5")
                                 .arg(QLatin1String(when))
                                 .arg(gid)
                                 .arg(QString::fromStdString(statuses.dump()))
                                 .arg(answer["total"].get<qint64>())
                                 .arg(expected)));
        }
    };
    compareTotals("fresh");
    // These statements change status, gid and rows directly in SQL, outside any API call.
    sql(QStringLiteral("UPDATE article_publish SET status = 1 WHERE id % 4 = 0"));
    sql(QStringLiteral("UPDATE article_publish SET gid = 3 WHERE id % 5 = 0"));
    sql(QStringLiteral("DELETE FROM article_publish WHERE id % 6 = 0"));
    // The retry runs before the second comparison, so any status it changes is counted too.
    QCOMPARE(f.call({{"method", "article.publish.retry"}, {"publish_id", 0}})["code"], 0);
    compareTotals("changed");
  }

  // A library that writes on schedule writes one keyword every few seconds of the stand-in's clock,
  // up to the day's total of its publish setting, and stops with "clear_cache" resetting the count.
  void scheduledWriting()
  {
    const qint64 id = newGroup("定时");
    f.call({{"method", "article.keyword.add"}, {"gid", id}, {"keywords", Json::array({"甲", "乙", "丙"})}});
    // The publish setting travels as a JSON string. Its cron max of 2 becomes the library's
    // day_total.
    const std::string publish = Json{{"gid", 1}, {"title", "任务"}, {"cron", {{"open", true}, {"max", 2}}}}.dump();
    Json record = group(id);
    record["method"] = "article.keyword.group.save";
    record["auto_write"] = true;
    // Turning auto_write on is refused until the writing setting (script) and then the publish
    // setting are both present, and the messages show that order.
    QCOMPARE(f.call(record)["msg"], "请先配置写作设置");
    record["script"] = R"({"lan":"中文"})";
    QCOMPARE(f.call(record)["msg"], "请先配置发布设置");
    record["publish"] = publish;
    const Json on = f.call(record);
    QCOMPARE(on["code"].get<int>(), 0);
    QCOMPARE(on["group"]["day_total"].get<qint64>(), 2);
    QCOMPARE(on["group"]["msg"], "等待执行任务");

    // Reads this library's day_written from the task list, which is keyed by the library id as a
    // string.
    const auto written = [&] {
      return f.call({{"method", "article.keyword.group.task"}})["task_list"][std::to_string(id)]["day_written"]
          .get<qint64>();
    };
    QCOMPARE(written(), 1); // the first write is due at once
    // 3.1 seconds on the backend's clock makes the second write due.
    standin::advanceClockForTests(3100);
    QCOMPARE(written(), 2);
    // Ten more seconds would allow more writes, but the day's total of 2 caps the count.
    standin::advanceClockForTests(10000);
    QCOMPARE(written(), 2); // the day's total
    // Each write made one article for a keyword of this library, two in all.
    QCOMPARE(
        sql(QStringLiteral("SELECT COUNT(*) FROM articles WHERE keyword_id IN (SELECT id FROM keywords WHERE gid = ?)"),
            {id}),
        2);

    // Re-reads the stored record so the save sends back all its current fields, with auto_write
    // off and clear_cache asking for the count to reset.
    record = group(id);
    record["method"] = "article.keyword.group.save";
    record["auto_write"] = false;
    record["clear_cache"] = true;
    const Json off = f.call(record);
    QCOMPARE(off["group"]["day_written"].get<qint64>(), 0);
    QCOMPARE(off["group"]["msg"], "");
    QVERIFY(!f.call({{"method", "article.keyword.group.task"}})["task_list"].contains(std::to_string(id)));
  }

  // Due tasks show progress under their status key, then end published or with an error text;
  // retrying puts failed ones back, and deleting with "draft" puts their articles back to draft.
  void publishTasksProgressRetryAndDraft()
  {
    // Rows are inserted straight into the table, and sql returns each new id. The blank content of
    // the second article is what the publish run fails on below.
    const qint64 good =
        sql(QStringLiteral("INSERT INTO articles (title, content, status) VALUES ('好文章', '<p>正文</p>', 1)"));
    const qint64 empty = sql(QStringLiteral("INSERT INTO articles (title, content, status) VALUES ('空文章', '', 1)"));
    // due is one second before the backend's clock and later is one hour after it, so only the
    // first two tasks are due.
    const QString due = QDateTime::fromMSecsSinceEpoch(standin::nowMs() - 1000).toString(Qt::ISODate);
    const QString later = QDateTime::fromMSecsSinceEpoch(standin::nowMs() + 3600 * 1000).toString(Qt::ISODate);
    const QString insert = QStringLiteral("INSERT INTO article_publish (gid, title, article_id, web_domain, send_time)"
                                          " VALUES (7, '每日发布', ?, 'a.example.cn', ?)");
    const qint64 goodTask = sql(insert, {good, due});
    const qint64 emptyTask = sql(insert, {empty, due});
    sql(insert, {good, later});

    const Json log = f.call({{"method", "article.publish.log"}});
    // A cron_msg key is the first 16 hex digits of the MD5 of "<task id>_<title>_<article id>".
    // Task 1 for article 1, for example, hashes "1_每日发布_1". Only the two due tasks have entries.
    const QByteArray key = QCryptographicHash::hash(QStringLiteral("%1_每日发布_%2").arg(goodTask).arg(good).toUtf8(),
                                                    QCryptographicHash::Md5)
                               .toHex()
                               .left(16);
    QCOMPARE(log["cron_msg"].size(), size_t(2));
    QVERIFY(text(log["cron_msg"][key.toStdString()]).contains(QStringLiteral("a.example.cn")));

    // 4.1 seconds on the test clock lets both due tasks reach an outcome.
    standin::advanceClockForTests(4100);
    const auto tab = [&](Json statuses, Json words = Json::array({""})) {
      return f.call({{"method", "article.publish.search"},
                     {"limit", 20},
                     {"page", 1},
                     {"gid", 0},
                     {"status", statuses},
                     {"keywords", words}});
    };
    // Status 1 is the published tab. Publishing moves the good article's own status from 1 to 2.
    const Json published = tab(Json::array({1}));
    QCOMPARE(published["total"].get<qint64>(), 1);
    QCOMPARE(published["publish_list"][0]["article_title"], "好文章");
    QCOMPARE(sql(QStringLiteral("SELECT status FROM articles WHERE id = ?"), {good}), 2);
    // The waiting tab (−1 and 0) holds the failed blank article and the later task. The failed
    // task's msg begins with "error", and a title word narrows the tab to 1.
    const Json waiting = tab(Json::array({-1, 0}));
    QCOMPARE(waiting["total"].get<qint64>(), 2);
    QVERIFY(text(tab(Json::array({-1}))["publish_list"][0]["msg"]).startsWith(QStringLiteral("error")));
    QCOMPARE(tab(Json::array({-1, 0}), Json::array({"空文章"}))["total"].get<qint64>(), 1);

    // publish_id 0 retries the one failed task, after which the −1 tab is empty.
    QCOMPARE(f.call({{"method", "article.publish.retry"}, {"publish_id", 0}})["total"].get<qint64>(), 1);
    QCOMPARE(tab(Json::array({-1}))["total"].get<qint64>(), 0);

    // Deleting the published task with draft true returns its article's status from 2 to 1.
    const Json drafted = f.call({{"method", "article.publish.delete"},
                                 {"check_all", false},
                                 {"check_ids", Json::array({goodTask})},
                                 {"uncheck_ids", Json::array()},
                                 {"gid", 0},
                                 {"keywords", Json::array({""})},
                                 {"status", Json::array({1})},
                                 {"draft", true}});
    QCOMPARE(drafted["total"].get<qint64>(), 1);
    QCOMPARE(sql(QStringLiteral("SELECT status FROM articles WHERE id = ?"), {good}), 1);
    // Everything of job 7 on the waiting tab but the retried one.
    const Json all = f.call({{"method", "article.publish.delete"},
                             {"check_all", true},
                             {"check_ids", Json::array()},
                             {"uncheck_ids", Json::array({emptyTask})},
                             {"gid", 7},
                             {"keywords", Json::array({""})},
                             {"status", Json::array({-1, 0})},
                             {"draft", false}});
    // Job 7's waiting tab holds the retried emptyTask and the later task. Unchecking emptyTask
    // means only the later task is deleted, so 1 task remains.
    QCOMPARE(all["total"].get<qint64>(), 1);
    QCOMPARE(tab(Json::array({-1, 0}))["total"].get<qint64>(), 1);
  }
};

TARVIK_TEST_GUILESS_MAIN(StandinKeywordsTest)
#include "tst_standin_keywords.moc"

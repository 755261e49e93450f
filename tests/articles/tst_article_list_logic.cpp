// The article list's rules without a screen: the tabs' filters, the keys of every request, the
// merge of a refresh into the followed rows, the rows a bulk operation takes out, and the
// workbook marks of the import.

#include "articles/article_list_state.h"
#include "articles/article_requests.h"
#include "articles/import_marks.h"
#include "core/base/record_list.h"
#include "core/base/selection_model.h"
#include "core/shell/paged_list.h"
#include "support/test_main.h"
#include "support/wire_order.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tarvik::Json;
using namespace tarvik;

namespace {

// Rows written as "id:status:msg" separated by spaces ("3:1:" is a draft without a message).
Json rowsOf(const QString &text)
{
  // Each row's title is the id's digits, so every row built here has a non-blank title unless a
  // test overwrites it. A missing part reads as an empty string, so "5" alone gives status 0 and
  // an empty message, and "6:-1:" gives status -1.
  Json rows = Json::array();
  for (const QString &row : text.split(u' ', Qt::SkipEmptyParts)) {
    const QStringList parts = row.split(u':');
    rows.push_back(Json{{"id", parts.value(0).toLongLong()},
                        {"title", parts.value(0).toStdString()},
                        {"status", parts.value(1).toLongLong()},
                        {"msg", parts.value(2).toStdString()}});
  }
  return rows;
}

// This is the inverse of rowsOf without the title, so a whole list's order, statuses and messages
// compare as one string. For example, {id 4, status 1, msg "正在改写"} becomes "4:1:正在改写".
QString specOf(const Json &rows)
{
  QStringList out;
  for (const Json &row : rows)
    out << QStringLiteral("%1:%2:%3")
               .arg(jsonInt(jsonAt(row, "id")))
               .arg(jsonInt(jsonAt(row, "status")))
               .arg(jsonText(jsonAt(row, "msg")));
  return out.join(u' ');
}

} // namespace

// Each private slot is a test case, and a slot ending in _data supplies the rows that its namesake
// reads with QFETCH or QTEST.
class ArticleListLogicTest : public QObject {
  Q_OBJECT

private slots:
  void tabFilters_data()
  {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QList<qint64>>("statuses");
    // The draft tab asks for statuses 0 and 1, the published tab for 2 and the task tab for 3.
    QTest::newRow("草稿") << 0 << QList<qint64>{0, 1};
    QTest::newRow("已发布") << 1 << QList<qint64>{2};
    QTest::newRow("任务 (opened on it)") << 2 << QList<qint64>{3};
  }
  void tabFilters()
  {
    QFETCH(int, tab);
    QFETCH(QList<qint64>, statuses);
    // The state is built from the route's argument map: "status" holds the tab index and the two
    // filters pass through to both the search and the bulk scope.
    ArticleListState state(Json{{"status", tab}, {"cate_id", 7}, {"keyword_id", 9}});
    QCOMPARE(state.tab(), tab);
    // Page 3 is carried into the search unchanged; the limit of 20 is not compared here.
    const ArticleSearch search = state.searchFor(3, 20);
    QCOMPARE(search.statuses, statuses);
    QCOMPARE(search.page, qint64(3));
    QCOMPARE(search.cateId, qint64(7));
    QCOMPARE(search.keywordId, qint64(9));
    // The bulk requests send the tab + 1 with the route's filters.
    QCOMPARE(state.scope().status, qint64(tab + 1));
    QCOMPARE(state.scope().cateId, qint64(7));
    // This compares the list objects themselves: the task tab shows the task list and both other
    // tabs show the article list.
    QCOMPARE(state.rows(), tab == 2 ? state.tasks() : state.articles());
  }

  void searchWords_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("words");
    // Words are cut at every single space and the pieces are not trimmed, so doubled or leading
    // spaces yield empty words. Empty text yields an empty array rather than one empty word.
    QTest::newRow("empty") << ""
                           << "[]";
    QTest::newRow("two words") << "绿茶 冲泡"
                               << R"(["绿茶","冲泡"])";
    QTest::newRow("two spaces keep an empty word") << "a  b"
                                                   << R"(["a","","b"])";
    QTest::newRow("pieces untrimmed") << " a"
                                      << R"(["","a"])";
  }
  void searchWords()
  {
    QFETCH(QString, text);
    QFETCH(QString, words);
    // Comparing the dumped text checks the order of the words as well as their content.
    QCOMPARE(QString::fromStdString(articleSearchWords(text).dump()), words);
  }

  // The key order of every request wrapper of the list and the import, as the backend reads the
  // parts; an empty list travels as no part, so the tables say which keys each case sends.
  void wireKeyOrder_data()
  {
    // Each row names a sender from the senders table below and gives the keys that sender's
    // request must carry, in order.
    keyOrderColumns();
    const QStringList selection{"check_all", "check_ids", "uncheck_ids"};
    // With search text and ids set, keywords and ids come after the filters; the default search on
    // the next row sends neither.
    keyOrderRow("article.search", QStringList{"page", "limit", "keyword_id", "cate_id", "status", "keywords", "ids"});
    keyOrderRow("article.search, no text", QStringList{"page", "limit", "keyword_id", "cate_id", "status"});
    // The task search sends no parts at all.
    keyOrderRow("article.task.search", QStringList{});
    // The snippet settings follow the scope's keys.
    keyOrderRow("article.code.insert.all", QStringList{"status", "check_all", "check_ids", "uncheck_ids", "keyword_id",
                                                       "cate_id", "keywords", "gid_list", "every", "max"});
    // Clearing the search text removes only the keywords part; the selection and filter keys stay
    // where they were.
    keyOrderRow("article.code.insert.all, no text", QStringList{"status", "check_all", "check_ids", "uncheck_ids",
                                                                "keyword_id", "cate_id", "gid_list", "every", "max"});
    // Task, category, export and delete requests each put their own keys first, then status, the
    // three selection keys, then the route filters.
    keyOrderRow("article.task.add",
                QStringList{"name", "arg", "status"} + selection + QStringList{"cate_id", "keyword_id", "keywords"});
    keyOrderRow("article.cate.set", QStringList{"reset", "cate_keys", "status"} + selection +
                                        QStringList{"cate_id", "keyword_id", "keywords"});
    keyOrderRow("article.export.excel", QStringList{"field", "clear_html", "prefix", "status"} + selection +
                                            QStringList{"cate_id", "keyword_id", "keywords"});
    // The publish request is the only one that opens with the selection and closes with its own
    // key.
    keyOrderRow("article.publish.add",
                selection + QStringList{"status", "cate_id", "keyword_id", "keywords", "publish"});
    keyOrderRow("article.delete", QStringList{"status"} + selection + QStringList{"cate_id", "keyword_id", "keywords"});
    // Stopping tasks sends only the selection, without status or filters.
    keyOrderRow("article.task.stop", selection);
    // File parts follow every text part, the client's token included.
    keyOrderRow("file.upload", QStringList{"is_cache", "access_token", "file"});
    keyOrderRow("file.excel.head", QStringList{"file"});
    // The import sends the marks after the file.
    keyOrderRow("article.import.excel", QStringList{"file", "mark"});
    keyOrderRow("article.excel.demo", QStringList{});
    // A text import sends its list of paths and the category keys.
    keyOrderRow("article.import.txt", QStringList{"txt_list", "cate_keys"});
  }
  void wireKeyOrder()
  {
    // A small real file is written so the upload has something at the path to attach; the
    // temporary directory and the file are removed when the test ends.
    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("a.xlsx"));
    QFile file(workbook);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PK");
    file.close();
    // Every list key filled, so that each travels as a part.
    ArticleScope scope;
    // The arguments are check-all, the checked ids and the unchecked ids. Both lists are
    // non-empty, so check_ids and uncheck_ids each travel as a part.
    scope.selection = SelectionSnapshot(false, {4, 5}, {6});
    scope.status = 1;
    scope.searchText = QStringLiteral("绿茶");
    // This copy has no search text, so the senders that use it show the request without a keywords
    // part.
    ArticleScope plain = scope;
    plain.searchText.clear();
    ArticleSearch search;
    search.searchText = QStringLiteral("绿茶");
    search.ids = {1, 2};
    const Json code{{"group_ids", Json{1}}, {"every", 50}, {"max", 2}};
    // The senders capture by value, so each one builds its request only when checkKeyOrder calls
    // it.
    const QHash<QString, WireSender> senders{
        {"article.search", [=] { return searchArticles(search); }},
        {"article.search, no text", [] { return searchArticles(ArticleSearch{}); }},
        {"article.task.search", [] { return searchArticleTasks(); }},
        {"article.code.insert.all", [=] { return insertSnippetsIntoArticles(code, scope); }},
        {"article.code.insert.all, no text", [=] { return insertSnippetsIntoArticles(code, plain); }},
        {"article.task.add", [=] { return addArticleTask(QStringLiteral("改写"), QStringLiteral("{}"), scope); }},
        {"article.cate.set", [=] { return setArticlesCategory(true, Json{"abcdef"}, scope); }},
        {"article.export.excel",
         [=] {
           return exportArticles(Json{{"ext", "excel"}}, scope);
         }},
        {"article.publish.add", [=] { return addArticlePublishTask(QStringLiteral("{}"), plain); }},
        {"article.delete", [=] { return deleteArticles(plain); }},
        {"article.task.stop", [=] { return stopArticleTasks(scope.selection); }},
        {"file.upload", [=] { return uploadFile(workbook); }},
        {"file.excel.head", [] { return getExcelHeader(QStringLiteral("x.xlsx")); }},
        {"article.import.excel",
         [] {
           // The marks list gives column 1 no field (-1).
           return importArticlesFromExcel(QStringLiteral("x.xlsx"), {0, -1, 2});
         }},
        {"article.excel.demo", [] { return getArticleExcelTemplate(); }},
        {"article.import.txt", [] { return importArticlesFromText({QStringLiteral("/tmp/a.txt")}, Json{"abcdef"}); }},
    };
    checkKeyOrder(senders);
  }

  // Rows that come in with work in progress lead their page and are followed, once each.
  void runningFirst_data()
  {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QList<qint64>>("followed");
    QTest::addColumn<QString>("ordered");
    QTest::addColumn<QList<qint64>>("followedAfter");
    // Rows 2 (status 0) and 4 (with a message) count as in progress. They move to the front in
    // their original order, and their ids are appended to the followed list. Rows 1 and 3 (status
    // 1, no message) keep their order after them.
    QTest::newRow("half running") << "1:1: 2:0: 3:1: 4:1:正在改写" << QList<qint64>{}
                                  << "2:0: 4:1:正在改写 1:1: 3:1:" << QList<qint64>{2, 4};
    // Row 1, already followed, is not added again, and it ends up after row 2, the newly followed
    // row.
    QTest::newRow("followed already") << "1:0: 2:0:" << QList<qint64>{1} << "2:0: 1:0:" << QList<qint64>{1, 2};
    QTest::newRow("none running") << "1:1: 2:2:" << QList<qint64>{} << "1:1: 2:2:" << QList<qint64>{};
  }
  void runningFirst()
  {
    QFETCH(QString, rows);
    QFETCH(QList<qint64>, followed);
    QFETCH(QString, ordered);
    QFETCH(QList<qint64>, followedAfter);
    // runningFirst updates the followed list in place, which is why the next line compares it.
    QCOMPARE(specOf(tarvik::runningFirst(rowsOf(rows), followed)), ordered);
    QCOMPARE(followed, followedAfter);
  }

  void refreshMerge_data()
  {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QList<qint64>>("followed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("rowsAfter");
    QTest::addColumn<QList<qint64>>("followedAfter");
    // Row 1 goes from status 0 to 1 without a message, so it ends. It drops out of the followed
    // list and moves below row 2, which is still followed; row 3 is not followed and stays put.
    QTest::newRow("writing ends: below the followed") << "1:0: 2:0: 3:1:" << QList<qint64>{1, 2} << "1:1:"
                                                      << "2:0: 1:1: 3:1:" << QList<qint64>{2};
    // A new message on a row that is still being written replaces the old one in place, and the
    // row stays followed.
    QTest::newRow("still writing") << "1:0:" << QList<qint64>{1} << "1:0:第2段"
                                   << "1:0:第2段" << QList<qint64>{1};
    // A row queued at -1 that comes back running keeps its place and stays followed.
    QTest::newRow("queued here, now running") << "1:-1:准备改写" << QList<qint64>{1} << "1:1:正在改写"
                                              << "1:1:正在改写" << QList<qint64>{1};
    // A row that had a message and status 1 and comes back without the message stays followed for
    // one more answer. The next row shows that an unchanged "1:1:" then lets it go.
    QTest::newRow("task with message, ended") << "1:1:正在改写" << QList<qint64>{1} << "1:1:"
                                              << "1:1:" << QList<qint64>{1};
    QTest::newRow("finished: followed no more") << "1:1:" << QList<qint64>{1} << "1:1:"
                                                << "1:1:" << QList<qint64>{};
    // On a published row, losing the message also keeps the row followed.
    QTest::newRow("published with a message") << "1:2:正在配图" << QList<qint64>{1} << "1:2:"
                                              << "1:2:" << QList<qint64>{1};
    // Answer rows that are not in the list are ignored, and the followed list is untouched.
    QTest::newRow("not listed") << "1:0:" << QList<qint64>{1} << "9:1:"
                                << "1:0:" << QList<qint64>{1};
    // When all followed rows end in one answer, every one is let go and the rows keep the order
    // they were written in, whatever order the answer lists them in.
    QTest::newRow("written together, answered newest first")
        << "3:0: 2:0: 1:0: 9:1:" << QList<qint64>{1, 2, 3} << "3:1: 2:1: 1:1:"
        << "3:1: 2:1: 1:1: 9:1:" << QList<qint64>{};
    // Row 1 is already below rows 2 and 3, so ending leaves it where it is.
    QTest::newRow("oldest ends first") << "3:0: 2:0: 1:0: 9:1:" << QList<qint64>{1, 2, 3} << "1:1:"
                                       << "3:0: 2:0: 1:1: 9:1:" << QList<qint64>{2, 3};
    // Rows 3 and 1 end and go below the still-followed row 2, keeping their list order (3 before
    // 1) rather than the answer's order.
    QTest::newRow("two of three end") << "3:0: 2:0: 1:0:" << QList<qint64>{1, 2, 3} << "1:1: 3:1:"
                                      << "2:0: 3:1: 1:1:" << QList<qint64>{2};
    // Row 6 is followed but sits below the unfollowed row 5, so row 1's end does not move
    // anything: only rows followed next to it form the run.
    QTest::newRow("followed rows further down stay below") << "1:0: 5:1: 6:-1:准备配图" << QList<qint64>{1, 6} << "1:1:"
                                                           << "1:1: 5:1: 6:-1:准备配图" << QList<qint64>{6};
    // The run can sit mid-page. Row 4 ends and moves below row 5, while rows 1 and 6 outside the
    // run never move.
    QTest::newRow("a later page's run") << "1:1: 4:0: 5:0: 6:1:" << QList<qint64>{4, 5} << "4:1:"
                                        << "1:1: 5:0: 4:1: 6:1:" << QList<qint64>{5};
    // Row 7 above the run is not followed and stays on top. Row 2 ends but is already last in the
    // run, so nothing moves.
    QTest::newRow("rows above the run stay") << "7:1: 1:-1:准备配图 2:0:" << QList<qint64>{1, 2} << "2:1:"
                                             << "7:1: 1:-1:准备配图 2:1:" << QList<qint64>{1};
  }
  void refreshMerge()
  {
    QFETCH(QString, rows);
    QFETCH(QList<qint64>, followed);
    QFETCH(QString, answer);
    QFETCH(QString, rowsAfter);
    QFETCH(QList<qint64>, followedAfter);
    RecordList list;
    list.setRows(rowsOf(rows));
    // The refresh updates both the list and the followed ids in place.
    applyFollowedRefresh(list, followed, rowsOf(answer));
    QCOMPARE(specOf(list.rows()), rowsAfter);
    QCOMPARE(followed, followedAfter);
  }

  // A followed row through a whole task: queued here, running, ended, then let go.
  void refreshFollowsTaskToItsEnd()
  {
    RecordList list;
    list.setRows(rowsOf("1:-1:准备配图 2:1:"));
    QList<qint64> followed{1};
    // A queued row answered as running stays followed, and a repeated identical answer changes
    // nothing.
    applyFollowedRefresh(list, followed, rowsOf("1:1:正在配图"));
    applyFollowedRefresh(list, followed, rowsOf("1:1:正在配图"));
    QCOMPARE(followed, QList<qint64>{1});
    // The first answer without a message ends the task. The row stays in place, and the second
    // identical answer releases it.
    applyFollowedRefresh(list, followed, rowsOf("1:1:"));
    QCOMPARE(specOf(list.rows()), QStringLiteral("1:1: 2:1:"));
    applyFollowedRefresh(list, followed, rowsOf("1:1:"));
    QVERIFY(followed.isEmpty());
  }

  void removalAfterOperation_data()
  {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("checkAll");
    QTest::addColumn<QList<qint64>>("ids"); // check_ids, or uncheck_ids with checkAll
    QTest::addColumn<QString>("left");
    QTest::addColumn<qint64>("total");
    using R = ArticleListState::Removal;
    // Row 3 has a blank title.
    QTest::newRow("export drafts: titled only")
        << 0 << int(R::Export) << false << QList<qint64>{1, 3} << "2 3 4" << qint64(9);
    // Exporting from the published tab leaves every row and the total unchanged.
    QTest::newRow("export published: rows stay")
        << 1 << int(R::Export) << false << QList<qint64>{1} << "1 2 3 4" << qint64(10);
    // Check-all with 2 and 4 unchecked publishes rows 1 and 3, which leave the list; the total
    // drops by two to 8.
    QTest::newRow("publish all but two") << 0 << int(R::Publish) << true << QList<qint64>{2, 4} << "2 4" << qint64(8);
    // Publishing from the published tab takes no row out, even with everything selected.
    QTest::newRow("publish on 已发布") << 1 << int(R::Publish) << true << QList<qint64>{} << "1 2 3 4" << qint64(10);
    // Deleting removes exactly the checked rows whatever the tab; here two rows leave, so the
    // total drops to 8.
    QTest::newRow("delete published") << 1 << int(R::Delete) << false << QList<qint64>{2, 3} << "1 4" << qint64(8);
    // On the task tab a stopped task leaves the list.
    QTest::newRow("stop tasks") << 2 << int(R::StopTasks) << false << QList<qint64>{1} << "2 3 4" << qint64(9);
  }
  void removalAfterOperation()
  {
    QFETCH(int, tab);
    QFETCH(int, operation);
    QFETCH(bool, checkAll);
    QFETCH(QList<qint64>, ids);
    QFETCH(QString, left);
    QFETCH(qint64, total);
    ArticleListState state(Json{{"status", tab}});
    Json rows = rowsOf("1:1: 2:1: 3:1: 4:1:");
    // Index 2 is the row with id 3; its title becomes whitespace only, which counts as blank.
    rows[2]["title"] = "  ";
    state.rows()->setRows(rows);
    state.rows()->setTotal(10);
    // The snapshot handed to removeAfter is built directly from the row's data. The widget
    // selection below is only filled so that the test can show removeAfter empties it.
    const SelectionSnapshot chosen = checkAll ? SelectionSnapshot(true, {}, ids) : SelectionSnapshot(false, ids, {});
    if (checkAll)
      QVERIFY(!state.selection()->selectAll(true));
    for (qint64 id : chosen.checkIds())
      state.selection()->tick(id);
    state.removeAfter(ArticleListState::Removal(operation), chosen);
    QStringList shown;
    for (const Json &row : state.rows()->rows())
      shown << QString::number(jsonInt(jsonAt(row, "id")));
    QCOMPARE(shown.join(u' '), left);
    QCOMPARE(state.rows()->total(), total);
    // Every operation clears the selection afterwards, whether or not any row was removed.
    QVERIFY(state.selection()->isEmpty());
  }

  // 配图 and 改写: the chosen loaded rows show the queued text at once and are followed.
  void queuedRowsAreFollowed()
  {
    ArticleListState state(Json::object());
    state.rows()->setRows(rowsOf("1:1: 2:1: 3:2:"));
    // Selecting all and then unticking row 2 gives a check-all snapshot with row 2 unchecked.
    QVERIFY(!state.selection()->selectAll(true));
    state.selection()->untick(2);
    // markQueued gives rows 1 and 3 status -1 and the text, follows them and empties the
    // selection. Row 2 keeps its status, even though row 3 was published (status 2).
    state.markQueued(state.selection()->snapshot(), QStringLiteral("准备配图"));
    QCOMPARE(specOf(state.rows()->rows()), QStringLiteral("1:-1:准备配图 2:1: 3:-1:准备配图"));
    QCOMPARE(state.followedIds(), (QList<qint64>{1, 3}));
    QVERIFY(state.selection()->isEmpty());
    // With rows followed, select-all is refused and the selection stays as it was.
    state.selection()->tick(2);
    // The refusal text is returned instead of an empty optional, and the single tick on row 2
    // survives.
    QCOMPARE(state.selection()->selectAll(true), std::optional<QString>(QStringLiteral("正在执行任务不支持全选")));
    QCOMPARE(state.selection()->checkIds(), QList<qint64>{2});
    QVERIFY(!state.selection()->checkAll());
  }

  // The dialog's queued articles: each on top (the last one first), followed once, the total
  // grown; the 已发布 tab does not list them.
  void writtenRowsAreFollowedOnce_data()
  {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QList<qint64>>("followed");
    QTest::addColumn<qint64>("total");
    // Rows 7 and 8 are added in that order, so 8 ends up on top. Both are followed and the total
    // grows by two.
    QTest::newRow("草稿") << 0 << "8:0:排队 7:0:排队 1:1: 2:1:" << QList<qint64>{7, 8} << qint64(12);
    // The published tab neither shows nor follows the new rows, and its total stays 10.
    QTest::newRow("已发布") << 1 << "1:1: 2:1:" << QList<qint64>{} << qint64(10);
  }
  void writtenRowsAreFollowedOnce()
  {
    QFETCH(int, tab);
    ArticleListState state(Json{{"status", tab}});
    state.rows()->setRows(rowsOf("1:1: 2:1:"));
    state.rows()->setTotal(10);
    state.addWritten(rowsOf("7:0:排队 8:0:排队"));
    // QTEST compares against the current data row's column of that name.
    QTEST(specOf(state.rows()->rows()), "rows");
    QTEST(state.followedIds(), "followed");
    QTEST(state.rows()->total(), "total");
  }

  // Written together, ended out of order: each ended row waits below the ones still written, and
  // once all have ended they stand in the order written again; the row below them never moves.
  void writtenRowsEndOutOfOrder()
  {
    ArticleListState state(Json::object());
    state.rows()->setRows(rowsOf("9:1:"));
    state.addWritten(rowsOf("1:0:排队 2:0:排队 3:0:排队"));
    // The written rows stack in reverse, so the last one written leads.
    QCOMPARE(specOf(state.rows()->rows()), QStringLiteral("3:0:排队 2:0:排队 1:0:排队 9:1:"));
    state.applyFollowed(rowsOf("3:1:"));
    // Row 3 ends first and drops below the two rows still being written, staying above row 9.
    QCOMPARE(specOf(state.rows()->rows()), QStringLiteral("2:0:排队 1:0:排队 3:1: 9:1:"));
    state.applyFollowed(rowsOf("1:1:"));
    // Row 1 ends next and is placed below row 3, the row that ended before it.
    QCOMPARE(specOf(state.rows()->rows()), QStringLiteral("2:0:排队 3:1: 1:1: 9:1:"));
    state.applyFollowed(rowsOf("2:1:"));
    // Once row 2 ends too, the three stand as first added (3, 2, 1) and none is followed.
    QCOMPARE(specOf(state.rows()->rows()), QStringLiteral("3:1: 2:1: 1:1: 9:1:"));
    QVERIFY(state.followedIds().isEmpty());
  }

  void workbookDrop_data()
  {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("refusal"); // empty: taken
    // An empty refusal in the table means the drop is accepted.
    const QString wrong = QStringLiteral("请拖入正确的Excel文件，确保文件后缀为.xlsx。");
    QTest::newRow("xlsx") << QStringList{"/home/u/文章.xlsx"} << QString();
    // The suffix check ignores case, and CSV files are accepted as well.
    QTest::newRow("csv") << QStringList{"/home/u/a.csv"} << QString();
    QTest::newRow("upper case") << QStringList{"C:\\u\\A.XLSX"} << QString();
    // Only the last suffix of the file name counts, so a .xlsx earlier in the name or on a folder
    // is refused.
    QTest::newRow("further suffix") << QStringList{"/home/u/report.xlsx.bak"} << wrong;
    QTest::newRow("suffix only on the folder") << QStringList{"/home/u/a.xlsx/b.txt"} << wrong;
    // More than one path is refused with its own message, even when every file is a workbook.
    QTest::newRow("two files") << QStringList{"/a.xlsx", "/b.xlsx"} << QStringLiteral("每次最多只能导入一个文件");
  }
  void workbookDrop()
  {
    QFETCH(QStringList, paths);
    QFETCH(QString, refusal);
    // value_or turns an accepted drop, the empty optional, into the empty string of the table.
    QCOMPARE(checkWorkbookDrop(paths).value_or(QString()), refusal);
  }

  void preselection_data()
  {
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<QList<qint64>>("marks");
    QTest::newRow("template") << QStringList{"标题",   "摘要",     "内容",       "缩略图",  "分类",
                                             "关键词", "来源网址", "发布到网站", "发布时间"}
                              << QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("文章: the last match") << QStringList{"文章"} << QList<qint64>{5};
    // An empty header marks nothing (-1), and other columns are still matched.
    QTest::newRow("empty name matches nothing") << QStringList{"", "标题"} << QList<qint64>{-1, 0};
    // A field goes only to the first column that names it; a later column naming it again gets -1.
    QTest::newRow("a field taken once") << QStringList{"标题", "标题", "文章"} << QList<qint64>{0, -1, 5};
    QTest::newRow("unknown") << QStringList{"作者"} << QList<qint64>{-1};
  }
  void preselection()
  {
    QFETCH(QStringList, head);
    QFETCH(QList<qint64>, marks);
    QCOMPARE(preselectMarks(head), marks);
  }

  void markPicks()
  {
    QList<qint64> marks{0, -1, 2};
    // Column 0 already carries field 0, so giving field 0 to column 1 is refused with the
    // duplicate message and the marks stay unchanged.
    QCOMPARE(pickMark(marks, 1, 0), std::optional<QString>(QStringLiteral("字段标记重复")));
    QCOMPARE(marks, (QList<qint64>{0, -1, 2}));
    // A column may keep the field it already has.
    QCOMPARE(pickMark(marks, 0, 0), std::nullopt); // the field it carries already
    // Allowed picks return no message yet leave the list unchanged, as the comparison two lines
    // down shows: pickMark only checks.
    QCOMPARE(pickMark(marks, 1, 5), std::nullopt);
    QCOMPARE(pickMark(marks, 1, -1), std::nullopt);
    QCOMPARE(marks, (QList<qint64>{0, -1, 2}));
    QCOMPARE(checkMarks(marks), std::nullopt);
    // checkMarks requires field 0 (the title) and field 2 (the content) to be marked somewhere,
    // and reports the title first.
    QCOMPARE(checkMarks({-1, 2}), std::optional<QString>(QStringLiteral("请标记文章标题")));
    QCOMPARE(checkMarks({0, -1}), std::optional<QString>(QStringLiteral("请标记文章内容")));
  }
};

TARVIK_TEST_MAIN(ArticleListLogicTest)
#include "tst_article_list_logic.moc"

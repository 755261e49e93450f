// The keyword libraries, the keyword list and the article publish tasks, against the stand-in.

#include "ai_writing/keyword_dialogs.h"
#include "ai_writing/keyword_library_form_dialog.h"
#include "ai_writing/keyword_library_page.h"
#include "ai_writing/keyword_list_page.h"
#include "ai_writing/keyword_requests.h"
#include "ai_writing/register.h"
#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/controls/card_grid.h"
#include "core/controls/overlay.h"
#include "core/controls/search_field.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/shell/main_window.h"
#include "core/shell/page_frame.h"
#include "core/shell/page_refresher.h"
#include "core/shell/route_table.h"
#include "media/article_publish_task_page.h"
#include "media/publish_task_requests.h"
#include "media/publish_task_status.h"
#include "media/register.h"
#include "standin_backend/clock.h"
#include "support/page_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "support/wire_order.h"

#include <QAbstractButton>
#include <QSqlQuery>

using namespace tarvik;
using testing::kWaitMs;

namespace {

// Gives the string held in value, or an empty QString for any other kind, so a missing or null
// field compares as empty instead of reaching get<std::string>.
QString text(const Json &value)
{
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

// Drives the keyword and publish task pages against a fresh backend for each test. The dialog
// hooks are replaced in init, so the fields below record what each hook was asked and decide what
// it answers.
class KeywordPagesTest : public QObject {
  Q_OBJECT
  PageFixture f;
  // Arguments of each call to the writing options, publish to sites and AI write hooks, in call
  // order; init empties them.
  QList<Json> m_writingCalls;
  QList<Json> m_publishCalls;
  QList<Json> m_aiWriteCalls;
  // What the writing options and publish hooks hand back. init resets both, so a hook answers an
  // empty optional until a test sets one.
  std::optional<Json> m_writingAnswer;
  std::optional<Json> m_publishAnswer;

  // Runs one statement on the backend's database, binding values by position in order. A SELECT
  // gives the first column of its first row, or -1 when there is no row; for example, COUNT(*)
  // gives the count. Any other statement gives the last inserted id.
  qint64 sql(const QString &statement, const QVariantList &values = {})
  {
    QSqlQuery q(f.backend->database());
    q.prepare(statement);
    for (const QVariant &value : values)
      q.addBindValue(value);
    q.exec();
    if (q.isSelect())
      return q.next() ? q.value(0).toLongLong() : -1;
    return q.lastInsertId().toLongLong();
  }

  // Creates a library through the save method with id 0 and reads its id from the answer's group.
  // Keywords are numbered from zero and padded to three digits: i = 7 gives 关键词007, so 250
  // keywords run from 000 to 249.
  qint64 newLibrary(const char *name, int keywords)
  {
    const qint64 id =
        f.call({{"method", "article.keyword.group.save"}, {"id", 0}, {"name", name}})["group"]["id"].get<qint64>();
    Json list = Json::array();
    for (int i = 0; i < keywords; ++i)
      list.push_back(QStringLiteral("关键词%1").arg(i, 3, 10, QLatin1Char('0')).toStdString());
    // With no keywords, no add request goes out at all.
    if (keywords > 0)
      f.call({{"method", "article.keyword.add"}, {"gid", id}, {"keywords", list}});
    return id;
  }

private slots:
  // Pages are registered once for the whole run, and the tests then open them by route. A fixed
  // window size gives each page and each saved shot the same layout.
  void initTestCase()
  {
    MainWindow::instance()->resize(1024, 750);
    registerCorePages();
    registerAiWritingPages();
    registerMediaPages();
  }

  // Runs before every test: a fresh backend, empty call records, and hooks that record their
  // arguments and answer with the set replies instead of opening dialogs.
  void init()
  {
    f.start();
    m_writingCalls.clear();
    m_publishCalls.clear();
    m_aiWriteCalls.clear();
    m_writingAnswer.reset();
    m_publishAnswer.reset();
    KeywordPageDialogs &dialogs = keywordPageDialogs();
    dialogs.writingOptions = [this](QString title, qint64 apiId, Json cateKeys,
                                    QString script) -> QCoro::Task<std::optional<Json>> {
      m_writingCalls << Json{
          {"title", toStd(title)}, {"api_id", apiId}, {"cate_keys", cateKeys}, {"script", toStd(script)}};
      co_return m_writingAnswer;
    };
    dialogs.publishToSites = [this](Json setting, bool required) -> QCoro::Task<std::optional<Json>> {
      m_publishCalls << Json{{"setting", setting}, {"required", required}};
      co_return m_publishAnswer;
    };
    dialogs.aiWrite = [this](Json start) -> QCoro::Task<void> {
      m_aiWriteCalls << start;
      co_return;
    };
  }

  // The hooks capture this, so the defaults go back before the next test or anything else can call
  // them.
  void cleanup()
  {
    keywordPageDialogs() = defaultKeywordPageDialogs();
    f.stop();
  }

  // Each row names a request and the order of its keys on the wire; some rows also give the exact
  // body expected. The names match the senders in wireKeyOrder.
  void wireKeyOrder_data()
  {
    keyOrderColumns();
    keyOrderRowMethodPlaced("article.keyword.group.search", {"method"});
    keyOrderRowMethodPlaced("article.keyword.group.task", {"method"});
    keyOrderRowMethodPlaced("article.keyword.group.save", {"id", "name", "auto_write", "method"});
    keyOrderRowMethodPlaced("article.keyword.group.delete", {"method", "id"});
    keyOrderRowMethodPlaced("article.keyword.search", {"method", "gid", "page", "limit", "keywords"});
    keyOrderRowMethodPlaced("article.keyword.add", {"method", "gid", "keywords"});
    // An empty list sends no part: the ticks go as check_ids, the unticks (none) not at all.
    keyOrderRowMethodPlaced("article.keyword.delete", {"method", "check_all", "check_ids", "gid", "keywords"});
    keyOrderRowMethodPlaced("article.keyword.articles", {"method", "check_all", "check_ids", "gid", "keywords"});
    // The side panel's one entry: the same wrappers, every other key at its default.
    keyOrderRowMethodPlaced(
        "article.keyword.delete, one entry", {"method", "check_all", "check_ids", "gid", "keywords"},
        R"({"method":"article.keyword.delete","check_all":"false","check_ids":"3","gid":"2","keywords":""})");
    keyOrderRowMethodPlaced(
        "article.keyword.articles, one entry", {"method", "check_all", "check_ids", "gid", "keywords"},
        R"({"method":"article.keyword.articles","check_all":"false","check_ids":"3","gid":"2","keywords":""})");
    // The selection here is everything but 7, so the unticked id goes as uncheck_ids and no
    // check_ids is sent.
    keyOrderRowMethodPlaced("article.keyword.write", {"method", "check_all", "uncheck_ids", "api_id", "script", "gid",
                                                      "keywords", "cate_keys", "publish"});
    // Unlike the keyword search, limit comes before page here.
    keyOrderRowMethodPlaced("article.publish.search", {"method", "limit", "page", "gid", "status", "keywords"});
    keyOrderRowMethodPlaced("article.publish.log", {"method"});
    keyOrderRowMethodPlaced("article.publish.retry", {"method", "publish_id"});
    keyOrderRowMethodPlaced("article.publish.delete",
                            {"method", "check_all", "check_ids", "gid", "keywords", "status", "draft"});
    // A row's 放回草稿: its id alone with the tab's statuses, no job and no search words.
    keyOrderRowMethodPlaced("article.publish.delete, row",
                            {"method", "check_all", "check_ids", "gid", "keywords", "status", "draft"},
                            R"({"method":"article.publish.delete","check_all":"false","check_ids":"3","gid":"0",)"
                            R"("keywords":"","status":["-1","0"],"draft":"true"})");
  }
  // Each key is a row name of wireKeyOrder_data, so each row finds the call that builds its
  // request.
  void wireKeyOrder()
  {
    // Not all ticked, ticks 3 and 4, no unticks: the selection that the rows sending check_ids
    // assume.
    const SelectionSnapshot some(false, {3, 4}, {});
    const QHash<QString, WireSender> senders{
        {"article.keyword.group.search", [] { return searchKeywordGroups(); }},
        {"article.keyword.group.task", [] { return getKeywordGroupTasks(); }},
        {"article.keyword.group.save",
         [] {
           return saveKeywordGroup(Json{{"id", 2}, {"name", "a"}, {"auto_write", true}});
         }},
        {"article.keyword.group.delete", [] { return deleteKeywordGroup(2); }},
        {"article.keyword.search", [] { return searchKeywordEntries(2, QStringLiteral("a b"), 1); }},
        {"article.keyword.add", [] { return addKeywords(2, {QStringLiteral("x")}); }},
        {"article.keyword.delete", [some] { return deleteKeywords(some, 2, QString()); }},
        {"article.keyword.articles", [some] { return countKeywordArticles(some, 2, QString()); }},
        {"article.keyword.delete, one entry",
         [] { return deleteKeywords(SelectionSnapshot::single(3), 2, QString()); }},
        {"article.keyword.articles, one entry",
         [] { return countKeywordArticles(SelectionSnapshot::single(3), 2, QString()); }},
        {"article.keyword.write",
         [] {
           // check_all is true with 7 unticked, with an empty publish and no search words.
           return writeArticlesForKeywords(
               {.apiId = 3, .script = "{}", .cateKeys = Json::array({"k3m9q2"}), .publish = ""},
               SelectionSnapshot(true, {}, {7}), 2, QString());
         }},
        {"article.publish.search",
         [] {
           return searchArticlePublishTasks(0, QString(), 1, {-1, 0});
         }},
        {"article.publish.log", [] { return getArticlePublishLog(); }},
        {"article.publish.retry", [] { return retryArticlePublish(0); }},
        {"article.publish.delete", [some] { return deleteArticlePublishTasks(some, {1}, 0, QString(), true); }},
        {"article.publish.delete, row",
         [] {
           // Gives the body in the last data row: one id, the statuses -1 and 0, job 0, no words,
           // and draft true.
           return deleteArticlePublishTasks(SelectionSnapshot::single(3), {-1, 0}, 0, QString(), true);
         }},
    };
    checkKeyOrder(senders);
  }

  // Traced: the input splits into a, b, c, d, e, x, a plus one blank piece; the blank and the
  // second a go, which leaves six. chunksOf cuts 250 into 100, 100 and 50. keywordsOf splits on
  // the full-width bar and the plain bar alike, and displayName shows a plain bar as the
  // full-width one.
  void keywordTextRules()
  {
    // Full-width and plain commas and line breaks separate; pieces are trimmed; blanks and repeats go.
    QCOMPARE(KeywordListPage::parseKeywordInput(QStringLiteral("a，b,c\nd\n\ne\n x \na")),
             (QStringList{"a", "b", "c", "d", "e", "x"}));
    QVERIFY(KeywordListPage::parseKeywordInput(QStringLiteral(" ,，\n ")).isEmpty());
    QStringList many;
    for (int i = 0; i < 250; ++i)
      many << QString::number(i);
    QList<int> sizes;
    for (const QStringList &chunk : KeywordListPage::chunksOf(many))
      sizes << chunk.size();
    QCOMPARE(sizes, (QList<int>{100, 100, 50}));
    QCOMPARE(KeywordListPage::keywordsOf(QStringLiteral("Wordpress｜Wordpress教程")),
             (QStringList{"Wordpress", "Wordpress教程"}));
    QCOMPARE(KeywordListPage::keywordsOf(QStringLiteral("a|b")), (QStringList{"a", "b"}));
    QCOMPARE(KeywordListPage::displayName(QStringLiteral("a|b")), QStringLiteral("a｜b"));

    // publish is stored as JSON text, so writtenLine reads the daily maximum of 10 from inside it
    // and pairs it with day_written 3. With auto_write off, the line is empty.
    Json running{{"auto_write", true}, {"day_written", 3}, {"publish", Json{{"cron", {{"max", 10}}}}.dump()}};
    QCOMPARE(KeywordLibraryListPage::writtenLine(running), QStringLiteral("今日已完成3/10个关键词"));
    running["auto_write"] = false;
    QVERIFY(KeywordLibraryListPage::writtenLine(running).isEmpty());
  }

  // Rows share a pending base task (status 0) whose send time lies far after the fixed moment that
  // publishStatusLines uses, so it is not yet due. `with` overlays the changed keys onto a copy of
  // the base.
  void publishStatusLines_data()
  {
    QTest::addColumn<Json>("row");
    QTest::addColumn<Json>("progress");
    QTest::addColumn<int>("mark");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("failed");
    const Json base{{"id", 5},     {"title", "每日"}, {"article_id", 9},
                    {"status", 0}, {"msg", ""},       {"send_time", "2099-01-01T08:00:00"}};
    const auto with = [&base](Json changes) {
      Json row = base;
      for (auto it = changes.begin(); it != changes.end(); ++it)
        row[it.key()] = it.value();
      return row;
    };
    // Progress entries are keyed by a task's status key, so the progress rows key their text on
    // the base task's key.
    const std::string key = publishStatusKey(base).toStdString();
    using Mark = PublishStatusLine::Mark;
    // Nothing is due and there is no progress: the line has no text, only tags, which the test
    // joins with a space.
    QTest::newRow("ahead, tags only") << with({{"trans_name", "百度"}, {"code_every", 100}}) << Json::object()
                                      << int(Mark::None) << "翻译 插入代码" << false;
    QTest::newRow("due") << with({{"send_time", "2020-01-01T08:00:00"}}) << Json::object() << int(Mark::Busy)
                         << "准备发布文章到网站" << false;
    QTest::newRow("progress") << base << Json{{key, "正在发布"}} << int(Mark::Busy) << "正在发布" << false;
    // This progress text, which begins with Error:, turns the mark to Error and marks the line
    // failed.
    QTest::newRow("error text") << base << Json{{key, "Error: 连接超时"}} << int(Mark::Error) << "Error: 连接超时"
                                << true;
    QTest::newRow("failed status") << with({{"status", -1}, {"msg", "发布失败"}}) << Json::object() << int(Mark::Error)
                                   << "发布失败" << true;
    // A published task shows as done even when its msg holds an old error.
    QTest::newRow("published wins") << with({{"status", 1}, {"msg", "error: old"}}) << Json::object() << int(Mark::Done)
                                    << "发布完成" << false;
  }
  // A fixed now keeps the due check independent of the real clock. Where the line has no text, its
  // tags joined by spaces are compared instead. The status key is 16 characters long.
  void publishStatusLines()
  {
    QFETCH(Json, row);
    QFETCH(Json, progress);
    QFETCH(int, mark);
    QFETCH(QString, line);
    QFETCH(bool, failed);
    const PublishStatusLine shown = publishStatusLine(row, progress, QDateTime(QDate(2026, 12, 16), QTime(12, 0)));
    QCOMPARE(int(shown.mark), mark);
    QCOMPARE(shown.text.isEmpty() ? shown.tags.join(u' ') : shown.text, line);
    QCOMPARE(shown.failed, failed);
    QCOMPARE(publishStatusKey(Json{{"id", 1}, {"title", "t"}, {"article_id", 2}}).size(), 16);
  }

  // Create, rename and delete a library; the first library offers no 编辑.
  void libraryCards()
  {
    // A fresh backend already holds library 1, and its card has no 编辑 button.
    auto *page = testing::openPage<KeywordLibraryListPage>(QStringLiteral("/keyword"));
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(page->cardFor(1), kWaitMs);
    QVERIFY(!page->cardFor(1)->findChild<QWidget *>(QStringLiteral("编辑")));
    testing::saveShot(QStringLiteral("keyword-libraries.png"));

    page->createLibrary();
    auto *form = testing::waitForDialog<KeywordLibraryFormDialog>();
    QVERIFY(form);
    // A name of spaces only is refused with a toast; settleOverlay clears the toast before the
    // real name is typed.
    testing::type(form->nameField(), QStringLiteral("   "));
    form->submitLibrary();
    QVERIFY(testing::waitForToast(QStringLiteral("请输入分组名称")));
    testing::settleOverlay();
    testing::type(form->nameField(), QStringLiteral("茶叶"));
    form->submitLibrary();
    QTRY_COMPARE_WITH_TIMEOUT(page->list()->size(), 2, kWaitMs);
    // The new library comes second in the list, after library 1.
    const qint64 id = jsonInt(page->list()->at(1)["id"]);
    QTRY_VERIFY_WITH_TIMEOUT(page->cardFor(id) && page->cardFor(id)->findChild<QWidget *>(QStringLiteral("编辑")),
                             kWaitMs);

    page->editLibrary(id);
    form = testing::waitForDialog<KeywordLibraryFormDialog>();
    QVERIFY(form);
    // Deletion asks for a typed confirmation, which confirmTypedDeletion supplies.
    form->deleteLibrary();
    QVERIFY(testing::confirmTypedDeletion());
    QTRY_COMPARE_WITH_TIMEOUT(page->list()->size(), 1, kWaitMs);
  }

  // Settings first, then the AI notice; the stop alert's two ways; the poll brings today's count.
  void scheduledWritingSwitch()
  {
    const qint64 id = newLibrary("定时", 5);
    auto *page = testing::openPage<KeywordLibraryListPage>(QStringLiteral("/keyword"));
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(page->cardFor(id), kWaitMs);

    // Switching on before any writing settings are saved is refused.
    page->toggleScheduledWriting(id);
    QVERIFY(testing::waitForToast(QStringLiteral("请先配置写作设置")));
    testing::settleOverlay();

    // The writing hook answers with these settings, and the script is saved on the library exactly
    // as given.
    m_writingAnswer = Json{{"api_id", 3}, {"script", R"({"lan":"中文"})"}, {"cate_keys", Json::array({"k3m9q2"})}};
    QCoro::waitFor(page->editWriteSettings(id));
    QCOMPARE(m_writingCalls.last()["title"], "写作设置");
    QVERIFY(testing::waitForToast(QStringLiteral("写作设置成功")));
    QCOMPARE(text(page->list()->recordFor(Json(id))["script"]), QStringLiteral(R"({"lan":"中文"})"));

    // A schedule that is off is refused before anything is saved.
    m_publishAnswer = Json{{"gid", 1}, {"title", "任务"}, {"cron", {{"open", false}, {"max", 2}}}};
    // The hook is asked with required true, and the record's publish stays empty.
    QCoro::waitFor(page->editPublishSettings(id));
    QVERIFY(m_publishCalls.last()["required"].get<bool>());
    QVERIFY(testing::waitForToast(QStringLiteral("请开启定时发布")));
    testing::settleOverlay();
    QVERIFY(text(page->list()->recordFor(Json(id))["publish"]).isEmpty());
    m_publishAnswer = Json{{"gid", 1}, {"title", "任务"}, {"cron", {{"open", true}, {"max", 2}}}};
    QCoro::waitFor(page->editPublishSettings(id));
    QVERIFY(testing::waitForToast(QStringLiteral("发布设置成功")));
    // Once saved, day_total follows the cron max of 2.
    QCOMPARE(jsonInt(page->list()->recordFor(Json(id))["day_total"]), 2);

    // Declining the AI notice changes nothing.
    testing::pressWhenAsked(QStringLiteral("返回"));
    // pressWhenAsked is set up before the toggle, so the notice is answered as soon as it shows.
    QCoro::waitFor(page->toggleScheduledWriting(id));
    QVERIFY(!jsonBool(page->list()->recordFor(Json(id))["auto_write"]));

    testing::pressWhenAsked(QStringLiteral("已阅读并承诺承担责任"));
    QCoro::waitFor(page->toggleScheduledWriting(id));
    QTRY_VERIFY_WITH_TIMEOUT(jsonBool(page->list()->recordFor(Json(id))["auto_write"]), kWaitMs);
    // The poll is made to run now, so the card can pick up today's count.
    QVERIFY(page->refresher()->tickNow());
    // One keyword is written at once, the next a few seconds later.
    const auto written = [page, id] {
      auto *line =
          page->cardFor(id) ? page->cardFor(id)->findChild<TextLabel *>(QStringLiteral("writtenLine")) : nullptr;
      // The label text may hold U+200B characters; they are removed before comparing.
      return line ? line->text().remove(QChar(0x200B)) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(written() == QStringLiteral("今日已完成1/2个关键词") ||
                                 written() == QStringLiteral("今日已完成2/2个关键词"),
                             kWaitMs);
    testing::saveShot(QStringLiteral("keyword-library-running.png"));

    // Stopping through this choice resets day_written to 0 and removes the task badge from the
    // card.
    testing::pressWhenAsked(QStringLiteral("停止并清理缓存"));
    QCoro::waitFor(page->toggleScheduledWriting(id));
    QTRY_VERIFY_WITH_TIMEOUT(!jsonBool(page->list()->recordFor(Json(id))["auto_write"]), kWaitMs);
    QCOMPARE(jsonInt(page->list()->recordFor(Json(id))["day_written"]), 0);
    QVERIFY(!page->cardFor(id)->findChild<QWidget *>(QStringLiteral("taskBadge")));
  }

  // Open a library, page through 250 keywords, delete all but two of a search, count, add.
  void keywordListEndToEnd()
  {
    const qint64 id = newLibrary("大词库", 250);
    // group_list[1] is the new library; index 0 is the library that every fresh backend holds.
    const Json library = f.call({{"method", "article.keyword.group.search"}})["group_list"][1];
    auto *page = testing::openPage<KeywordListPage>(QStringLiteral("/article/keyword/list"), Json{{"group", library}});
    QVERIFY(page);
    QCOMPARE(page->frame()->title(), QStringLiteral("大词库"));
    // Pages hold 100 keywords: the first load shows 100 of 250, and loadMore brings the list to
    // 200.
    QTRY_COMPARE_WITH_TIMEOUT(page->list()->size(), 100, kWaitMs);
    QCOMPARE(page->grid()->countText(), QStringLiteral("共发现 100/250 个关键词"));
    QVERIFY(QCoro::waitFor(page->list()->loadMore()));
    QCOMPARE(page->list()->size(), 200);
    testing::saveShot(QStringLiteral("keyword-list.png"));

    // Nothing ticked: the bar refuses and sends nothing.
    page->countSelection();
    QVERIFY(testing::waitForToast(QStringLiteral("请选择关键词")));
    testing::settleOverlay();

    // Search, then delete everything it found but two.
    testing::type(page->searchField(), QStringLiteral("关键词01"));
    // 关键词01 matches the ten padded names 关键词010 to 关键词019.
    QCoro::waitFor(page->pressSearch());
    QTRY_COMPARE_WITH_TIMEOUT(page->list()->total(), 10, kWaitMs);
    // Text typed but not searched must not change what the delete covers: it still works within
    // the ten found.
    testing::type(page->searchField(), QStringLiteral("typed but not searched"));
    // All ten are ticked, then two are unticked, so the delete covers eight, leaving 250 - 8 = 242
    // in the library.
    page->selection()->selectAll(true);
    const qint64 kept1 = jsonInt(page->list()->at(0)["id"]), kept2 = jsonInt(page->list()->at(1)["id"]);
    page->selection()->untick(kept1);
    page->selection()->untick(kept2);
    testing::pressWhenAsked(QStringLiteral("确定"));
    QCoro::waitFor(page->deleteSelection());
    QVERIFY(testing::settled());
    QTRY_COMPARE_WITH_TIMEOUT(page->list()->total(), 2, kWaitMs);
    QVERIFY(page->selection()->isEmpty());
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM keywords WHERE gid = ?"), {id}), 242);

    // The side panel: count one entry's articles.
    sql(QStringLiteral("INSERT INTO articles (title, keyword_id) VALUES ('x', ?), ('y', ?)"), {kept1, kept1});
    // Two articles point at kept1, so counting its articles gives 2.
    page->setCurrent(kept1);
    QVERIFY(page->sidePanel()->isVisible());
    QCoro::waitFor(page->countCurrent());
    QTRY_COMPARE_WITH_TIMEOUT(jsonInt(page->list()->recordFor(Json(kept1))["articles"]), 2, kWaitMs);
    // Writing the current entry goes through the aiWrite hook, once.
    QCoro::waitFor(page->writeCurrent());
    QCOMPARE(m_aiWriteCalls.size(), 1);

    // Adding sends one chunk per hundred and reloads from page 1.
    QStringList added;
    for (int i = 0; i < 150; ++i)
      added << QStringLiteral("新词%1").arg(i);
    // 150 keywords go as chunks of 100 and 50, so 242 + 150 = 392 end up stored.
    QCoro::waitFor(page->addKeywordEntries(added));
    QCOMPARE(sql(QStringLiteral("SELECT COUNT(*) FROM keywords WHERE gid = ?"), {id}), 392);
  }

  // A library without keywords hands back true, and the library page stops its schedule.
  void emptyLibraryStopsItsSchedule()
  {
    // The library has no keywords but is saved straight through the backend with a script, an open
    // cron and auto_write on.
    const qint64 id = newLibrary("空", 0);
    Json record = f.call({{"method", "article.keyword.group.search"}})["group_list"][1];
    record["method"] = "article.keyword.group.save";
    record["script"] = R"({"a":1})";
    record["publish"] = Json{{"cron", {{"open", true}, {"max", 1}}}}.dump();
    record["auto_write"] = true;
    QCOMPARE(f.call(record)["code"].get<int>(), 0);

    auto *page = testing::openPage<KeywordLibraryListPage>(QStringLiteral("/keyword"));
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(page->cardFor(id), kWaitMs);
    page->openLibrary(id);
    auto *list = testing::current<KeywordListPage>();
    QVERIFY(list);
    QVERIFY(list->grid()->showsEmptyPlaceholder());
    QVERIFY(list->listEmpty());
    // Going back from the empty list makes the library page switch the schedule off and say so in
    // a toast.
    list->frame()->goBack();
    QVERIFY(testing::waitForToast(QStringLiteral("空 关键词库已清空，自动停止定时写发。")));
    QTRY_VERIFY_WITH_TIMEOUT(!jsonBool(page->list()->recordFor(Json(id))["auto_write"]), kWaitMs);
    // The backend agrees with the card.
    QVERIFY(!f.call({{"method", "article.keyword.group.search"}})["group_list"][1]["auto_write"].get<bool>());
  }

  // Tabs, the progress poll, a failed task's retry, and the bulk draft with everything ticked.
  void publishTasksPage()
  {
    // One article has content and one has empty content; tasks on the second are the ones that
    // fail.
    const qint64 good =
        sql(QStringLiteral("INSERT INTO articles (title, content, status) VALUES ('好文章', '<p>x</p>', 1)"));
    const qint64 empty = sql(QStringLiteral("INSERT INTO articles (title, content, status) VALUES ('空文章', '', 1)"));
    // Set one second back by the backend's clock, so every task is already due when the page
    // opens.
    const QString due = QDateTime::fromMSecsSinceEpoch(standin::nowMs() - 1000).toString(Qt::ISODate);
    const QString insert = QStringLiteral("INSERT INTO article_publish (gid, title, article_id, web_domain, send_time)"
                                          " VALUES (4, '每日发布', ?, 'a.example.cn', ?)");
    for (int i = 0; i < 3; ++i)
      sql(insert, {good, due});
    const qint64 failing = sql(insert, {empty, due});

    auto *page = testing::openPage<ArticlePublishTaskPage>(QStringLiteral("/article/publish"));
    QVERIFY(page);
    QCOMPARE(page->frame()->title(), QStringLiteral("发布任务"));
    // Four tasks: three on the good article and the failing one.
    QTRY_COMPARE_WITH_TIMEOUT(page->countText(), QStringLiteral("共发现 4/4 个任务"), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        page->rowFor(failing) && page->rowFor(failing)->statusText().contains(QStringLiteral("正在发布")), kWaitMs);

    // Moving the backend's clock on by 4100 ms and polling lets the running publishes end, the
    // failing one with a failure.
    standin::advanceClockForTests(4100);
    QVERIFY(page->refresher()->tickNow());
    // Tab 0 lists only the failing task, which offers Retry; once retried, the button goes.
    QCoro::waitFor(page->pressTab(0));
    QTRY_COMPARE_WITH_TIMEOUT(page->list()->size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        page->rowFor(failing) && page->rowFor(failing)->actionButton(PublishTaskRow::Action::Retry), kWaitMs);
    testing::saveShot(QStringLiteral("publish-tasks-waiting.png"));
    QCoro::waitFor(page->runRowAction(failing, PublishTaskRow::Action::Retry));
    QTRY_VERIFY_WITH_TIMEOUT(!page->rowFor(failing)->actionButton(PublishTaskRow::Action::Retry), kWaitMs);

    // Tab 1 lists the three published tasks; its bar offers 删除日志 but not 全部重试.
    QCoro::waitFor(page->pressTab(1));
    QTRY_COMPARE_WITH_TIMEOUT(page->list()->size(), 3, kWaitMs);
    QVERIFY(page->barButton(QStringLiteral("删除日志")));
    QVERIFY(!page->barButton(QStringLiteral("全部重试")));
    QTRY_COMPARE_WITH_TIMEOUT(page->rowFor(jsonInt(page->list()->at(0)["id"]))->statusText(),
                              QStringLiteral("发布完成"), kWaitMs);
    testing::saveShot(QStringLiteral("publish-tasks-published.png"));

    // All are ticked but one, then the bulk draft runs: one task is left, and the good article's
    // status is still 1.
    page->selection()->selectAll(true);
    const qint64 kept = jsonInt(page->list()->at(0)["id"]);
    page->selection()->untick(kept);
    testing::pressWhenAsked(QStringLiteral("确定"));
    QCoro::waitFor(page->deleteSelection(true));
    QTRY_COMPARE_WITH_TIMEOUT(page->list()->size(), 1, kWaitMs);
    QCOMPARE(page->list()->total(), 1);
    QCOMPARE(sql(QStringLiteral("SELECT status FROM articles WHERE id = ?"), {good}), 1);

    // A job's name opens the page for that job alone.
    QCoro::waitFor(page->runRowAction(kept, PublishTaskRow::Action::OpenJob));
    // OpenJob opens a second task page, titled with the job's name.
    auto *job = testing::current<ArticlePublishTaskPage>();
    QVERIFY(job && job != page);
    QCOMPARE(job->frame()->title(), QStringLiteral("每日发布"));
  }
};

TARVIK_TEST_MAIN(KeywordPagesTest)
#include "tst_keyword_pages.moc"

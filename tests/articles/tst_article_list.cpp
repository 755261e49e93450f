// The article list end to end: the stand-in's list, task, bulk and import methods, and the page
// and the import dialog driven as the operator would against it.

#include "ai_writing/ai_write_dialog.h"
#include "articles/article_edit_page.h"
#include "articles/article_import_dialog.h"
#include "articles/article_list_dialogs.h"
#include "articles/article_list_page.h"
#include "articles/article_list_state.h"
#include "articles/article_row.h"
#include "articles_fixture.h"
#include "core/base/selection_model.h"
#include "core/controls/card_grid.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/page_refresher.h"
#include "core/shell/paged_list.h"
#include "standin_backend/article_selection.h"
#include "support/peak_memory.h"
#include "support/quiet_time.h"
#include "support/test_files.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

namespace {

using standin::Json;

QString text(const Json &value)
{
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QList<qint64> idsOf(const Json &rows)
{
  QList<qint64> ids;
  for (const Json &row : rows)
    ids << row.value("id", qint64(0));
  return ids;
}

// What a fake dialog resolves to.
tarvik::ArticleListDialogs::Opener resolvesTo(Json result)
{
  return [result]() -> QCoro::Task<std::optional<Json>> { co_return result; };
}

} // namespace

class ArticleListTest : public QObject {
  Q_OBJECT
  ArticlesFixture f;

  // An empty library, then `count` drafts "文章001"..., the last one newest.
  QList<qint64> addArticles(int count)
  {
    f.call({{"method", "article.delete"}, {"check_all", "true"}});
    QList<qint64> ids;
    for (int i = 1; i <= count; ++i) {
      const std::string title = QStringLiteral("文章%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
      const Json saved = f.call({{"method", "article.save"},
                                 {"id", "0"},
                                 {"title", title},
                                 {"content", "<p>正文</p>"},
                                 {"keywords", Json{"绿茶", i % 2 ? "冲泡" : "茶叶"}},
                                 {"status", i % 5 == 0 ? "2" : "1"}});
      ids << saved["article"].value("id", qint64(0));
    }
    return ids;
  }

  Json search(Json request)
  {
    request["method"] = "article.search";
    return f.call(request);
  }

  // Tasks end a few seconds after they were queued; the tests hold the task clock back so that
  // none ends before they say so, and let it run on to end them.
  static constexpr qint64 kHeldBack = 600000;
  void holdTaskClock() { standin::advanceClockForTests(-kHeldBack); }
  void endTasks() { standin::advanceClockForTests(kHeldBack + standin::kArticleTaskMs); }

  // The stand-in with three drafts, the first two of them with a 配图 task that does not end
  // before the test says so; their ids.
  QList<qint64> startWithTwoTasks()
  {
    f.start();
    holdTaskClock();
    const QList<qint64> ids = addArticles(3);
    f.call({{"method", "article.task.add"},
            {"name", "配图"},
            {"arg", "{}"},
            {"check_ids", Json{std::to_string(ids[0]), std::to_string(ids[1])}}});
    return ids;
  }

  tarvik::ArticleListPage *openList(Json args = Json::object())
  {
    auto *page = testing::openPage<tarvik::ArticleListPage>(QStringLiteral("/article"), args);
    if (page && !QTest::qWaitFor([page] { return page->state()->rows()->hasLoaded(); }, testing::kWaitMs))
      return nullptr;
    return page;
  }

private slots:
  void initTestCase() { ArticlesFixture::registerPages(); }
  void cleanup()
  {
    tarvik::articleListDialogs() = tarvik::defaultArticleListDialogs();
    f.stop();
  }

  // ---- the stand-in ----

  // Pages of 20 through 100 articles, the tab filters, keywords and the ids of followed rows.
  void standinPagesAndFilters()
  {
    f.startBackend();
    const QList<qint64> ids = addArticles(100);
    QList<qint64> seen;
    for (int page = 1; page <= 6; ++page) {
      const Json answer = search({{"page", std::to_string(page)}, {"limit", "20"}});
      QCOMPARE(answer["total"], 100);
      seen += idsOf(answer["article_list"]);
    }
    QCOMPARE(seen.size(), 100);
    QCOMPARE(seen.first(), ids.last()); // newest first
    QCOMPARE(QSet<qint64>(seen.cbegin(), seen.cend()).size(), 100);

    QCOMPARE(search({{"status", Json{"2"}}})["total"], 20);
    QCOMPARE(search({{"status", Json{"0", "1"}}})["total"], 80);
    QCOMPARE(search({{"keywords", Json{"文章00", ""}}})["total"], 9);
    QCOMPARE(search({{"ids", Json{std::to_string(ids[3]), std::to_string(ids[7])}}, {"limit", "100"}})["total"], 2);
    QCOMPARE(search({{"limit", "1001"}})["code"], standin::BadRequestCode);
    QCOMPARE(search({{"status", Json{"7"}}})["code"], standin::BadRequestCode);
    // The list rows carry what a tile shows, not the content.
    const Json row = search({{"limit", "1"}})["article_list"][0];
    QVERIFY(!row.contains("content"));
    QCOMPARE(row["keywords"].size(), size_t(2));
  }

  // A queued task shows in the article's msg, both task lists show it, and it ends with the clock.
  void standinTasks()
  {
    f.startBackend();
    holdTaskClock();
    const QList<qint64> ids = addArticles(6);
    const Json noAccount = f.call(
        {{"method", "article.task.add"}, {"name", "改写"}, {"arg", "{}"}, {"check_ids", Json{std::to_string(ids[0])}}});
    QCOMPARE(noAccount["code"], standin::BadRequestCode);
    const Json added = f.call({{"method", "article.task.add"},
                               {"name", "改写"},
                               {"arg", R"({"api_id":3})"},
                               {"check_ids", Json{std::to_string(ids[0]), std::to_string(ids[1])}}});
    QCOMPARE(added["code"], 0);
    const Json tasks = f.call({{"method", "article.task.search"}});
    QCOMPARE(tasks["total"], 2);
    QCOMPARE(text(tasks["article_list"][0]["msg"]), QStringLiteral("正在改写"));
    // Opened on the 任务 tab, the page lists the same rows by status.
    QCOMPARE(idsOf(search({{"status", Json{"3"}}})["article_list"]), idsOf(tasks["article_list"]));

    // Stopping one ends its task at once; the other ends when its time has come.
    QCOMPARE(f.call({{"method", "article.task.stop"}, {"check_ids", Json{std::to_string(ids[0])}}})["total"], 1);
    QCOMPARE(f.call({{"method", "article.task.search"}})["total"], 1);
    endTasks();
    QCOMPARE(f.call({{"method", "article.task.search"}})["total"], 0);
    const Json rows = search({{"ids", Json{std::to_string(ids[1])}}})["article_list"];
    QCOMPARE(text(rows[0]["msg"]), QString());
    QCOMPARE(rows[0]["status"], 1);

    QCOMPARE(f.call({{"method", "article.task.add"}, {"name", "删除"}, {"arg", "{}"}, {"check_all", "true"}})["code"],
             standin::BadRequestCode);
    QCOMPARE(f.call({{"method", "article.task.stop"}})["code"], standin::BadRequestCode);
  }

  // Categories set and added over a select-all with an exception; code put into the selection.
  void standinCategoriesAndCode()
  {
    f.startBackend();
    const QList<qint64> ids = addArticles(3);
    const std::string news = text(f.category("新闻资讯")["uni_key"]).toStdString();
    const std::string tech = text(f.category("技术文章")["uni_key"]).toStdString();
    const Json uncheck{std::to_string(ids[2])};
    QCOMPARE(f.call({{"method", "article.cate.set"},
                     {"reset", "true"},
                     {"cate_keys", Json{news}},
                     {"check_all", "true"},
                     {"status", "1"},
                     {"uncheck_ids", uncheck}})["total"],
             2);
    QCOMPARE(f.call({{"method", "article.cate.set"},
                     {"reset", "false"},
                     {"cate_keys", Json{tech}},
                     {"check_ids", Json{std::to_string(ids[0])}}})["code"],
             0);
    const Json first = f.call({{"method", "article.get"}, {"article_id", std::to_string(ids[0])}})["article"];
    QCOMPARE(first["cate_keys"], (Json{news, tech}));
    const Json third = f.call({{"method", "article.get"}, {"article_id", std::to_string(ids[2])}})["article"];
    QCOMPARE(third["cate_keys"], Json::array());
    QCOMPARE(f.call({{"method", "article.cate.set"},
                     {"reset", "true"},
                     {"cate_keys", Json{"zzzzzz"}},
                     {"check_all", "true"}})["code"],
             standin::BadRequestCode);

    const Json inserted = f.call({{"method", "article.code.insert.all"},
                                  {"check_ids", Json{std::to_string(ids[1])}},
                                  {"gid_list", Json{"1"}},
                                  {"every", "10"},
                                  {"max", "1"}});
    QCOMPARE(inserted["code"], 0);
    const Json coded = f.call({{"method", "article.get"}, {"article_id", std::to_string(ids[1])}})["article"];
    QVERIFY(text(coded["content"]).size() > QStringLiteral("<p>正文</p>").size());
    QCOMPARE(f.call({{"method", "article.code.insert.all"}, {"check_ids", Json{std::to_string(ids[1])}}})["code"],
             standin::BadRequestCode);

    // A publish setting that names no website queues nothing.
    const Json publish = f.call({{"method", "article.publish.add"},
                                 {"check_ids", Json{std::to_string(ids[1])}},
                                 {"publish", R"({"gid":0,"title":"t","web":{"check_all":false}})"}});
    QVERIFY(publish["code"] != 0);
    QCOMPARE(f.call({{"method", "article.publish.add"},
                     {"check_ids", Json{std::to_string(ids[1])}},
                     {"publish", "[]"}})["code"],
             standin::BadRequestCode);
  }

  // TXT: files and a folder (one level, non-text files skipped), refusals of anything else.
  void standinTxtImport()
  {
    f.startBackend();
    addArticles(0);
    QTemporaryDir dir;
    for (const char *name : {"一.txt", "二.TXT", "三.txt"})
      testing::writeFile(dir.filePath(QString::fromUtf8(name)), "第一段\n\n第二段 <b>\n");
    QDir(dir.path()).mkpath(QStringLiteral("folder/deeper"));
    testing::writeFile(dir.filePath(QStringLiteral("folder/四.txt")), "内容");
    testing::writeFile(dir.filePath(QStringLiteral("folder/图.png")), "png");
    testing::writeFile(dir.filePath(QStringLiteral("folder/deeper/五.txt")), "不读");
    testing::writeFile(dir.filePath(QStringLiteral("说明.md")), "md");
    QFile::link(dir.filePath(QStringLiteral("一.txt")), dir.filePath(QStringLiteral("link.txt")));

    const auto import = [this, &dir](std::initializer_list<const char *> names, Json keys = Json::array()) {
      Json paths = Json::array();
      for (const char *name : names)
        paths.push_back(dir.filePath(QString::fromUtf8(name)).toStdString());
      return f.call({{"method", "article.import.txt"}, {"txt_list", paths}, {"cate_keys", keys}});
    };
    for (const char *refused : {"说明.md", "link.txt", "无.txt"})
      QVERIFY2(import({"一.txt", refused})["code"] != 0, refused);
    QCOMPARE(f.call({{"method", "article.import.txt"}, {"txt_list", Json{"relative.txt"}}})["code"],
             standin::NotFoundCode);
    QCOMPARE(search({})["total"], 0); // a refusal imports nothing

    const std::string key = text(f.category("技术文章")["uni_key"]).toStdString();
    const Json answer = import({"一.txt", "二.TXT", "三.txt", "folder"}, Json{key});
    QCOMPARE(answer["code"], 0);
    QCOMPARE(text(answer["msg"]), QStringLiteral("已导入4篇文章，跳过1个非txt文件"));
    const Json rows = search({})["article_list"];
    QCOMPARE(rows.size(), size_t(4));
    const Json first =
        f.call({{"method", "article.get"}, {"article_id", std::to_string(rows[3]["id"].get<qint64>())}})["article"];
    QCOMPARE(text(first["title"]), QStringLiteral("一"));
    QCOMPARE(text(first["content"]), QStringLiteral("<p>第一段</p><p>第二段 &lt;b&gt;</p>"));
    QCOMPARE(first["cate_keys"], Json{key});
  }

  // TXT bounds: a path through a linked folder is refused like a linked file; a hundred files of
  // 2 MB are imported one at a time (the peak stays under 300 MB); a folder listing past its bound
  // is refused.
  void standinTxtImportBounds()
  {
    f.startBackend();
    addArticles(0);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("real"));
    testing::writeFile(dir.filePath(QStringLiteral("real/a.txt")), "内容");
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("linked"))));
    const auto import = [this](const QStringList &paths) {
      Json list = Json::array();
      for (const QString &path : paths)
        list.push_back(path.toStdString());
      return f.call({{"method", "article.import.txt"}, {"txt_list", list}, {"cate_keys", Json::array()}});
    };
    for (const char *linked : {"linked/a.txt", "linked", "real/../linked/a.txt"}) {
      const Json refused = import({dir.filePath(QString::fromLatin1(linked))});
      QCOMPARE(refused["code"], standin::BadRequestCode);
      QVERIFY2(text(refused["msg"]).contains(QStringLiteral("链接")), linked);
    }
    QCOMPARE(import({dir.filePath(QStringLiteral("real"))})["code"], 0);

    QDir(dir.path()).mkpath(QStringLiteral("big"));
    QByteArray paragraph = QByteArray(999, 'a') + '\n';
    const QByteArray body = paragraph.repeated(2000);
    for (int i = 0; i < 100; ++i)
      testing::writeFile(dir.filePath(QStringLiteral("big/%1.txt").arg(i, 3, 10, QLatin1Char('0'))), body);
    QVERIFY(testing::resetPeakRss());
    const Json imported = import({dir.filePath(QStringLiteral("big"))});
    const qint64 peakKb = testing::peakRssKb();
    QCOMPARE(imported["code"], 0);
    QCOMPARE(imported["total"], 100);
    QVERIFY2(peakKb < 300 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(peakKb)));

    QDir(dir.path()).mkpath(QStringLiteral("many"));
    for (int i = 0; i < 20001; ++i)
      QFile(dir.filePath(QStringLiteral("many/%1.png").arg(i))).open(QIODevice::WriteOnly);
    const Json crowded = import({dir.filePath(QStringLiteral("many"))});
    QCOMPARE(crowded["code"], standin::BadRequestCode);
    QVERIFY2(text(crowded["msg"]).contains(QStringLiteral("文件过多")), qPrintable(text(crowded["msg"])));
  }

  // Excel: the template, uploaded as the dialog does, its header read, and imported with marks.
  void standinExcelImport()
  {
    f.startBackend();
    addArticles(0);
    const Json demo = f.call({{"method", "article.excel.demo"}});
    QCOMPARE(demo["code"], 0);
    const QString workbook = text(demo["excel_path"]);
    const Json part{{"file_name", "范本.xlsx"}, {"data_base64", testing::fileBytes(workbook).toBase64().toStdString()}};
    const Json uploaded = f.call({{"method", "file.upload"}, {"is_cache", "true"}, {"file", part}});
    QCOMPARE(uploaded["code"], 0);
    const std::string file = uploaded["file"];
    QCOMPARE(f.call({{"method", "file.excel.head"}, {"file", "../standin.key"}})["code"], standin::BadRequestCode);
    const Json head = f.call({{"method", "file.excel.head"}, {"file", file}});
    QCOMPARE(head["code"], 0);
    QCOMPARE(head["excel"]["head"].size(), size_t(9));
    QCOMPARE(text(head["excel"]["head"][0]), QStringLiteral("标题"));
    QCOMPARE(text(head["excel"]["example"][0]), QStringLiteral("绿茶的冲泡方法"));

    const Json noContent = f.call({{"method", "article.import.excel"}, {"file", file}, {"mark", Json{"0", "1"}}});
    QCOMPARE(text(noContent["msg"]), QStringLiteral("请标记文章内容"));
    QCOMPARE(f.call({{"method", "article.import.excel"}, {"file", file}, {"mark", Json{"0", "0", "2"}}})["code"],
             standin::BadRequestCode);
    const Json imported = f.call({{"method", "article.import.excel"},
                                  {"file", file},
                                  {"mark", Json{"0", "1", "2", "3", "4", "5", "6", "-1", "-1"}}});
    QCOMPARE(imported["code"], 0);
    const Json row = search({})["article_list"][0];
    QCOMPARE(text(row["title"]), QStringLiteral("绿茶的冲泡方法"));
    QCOMPARE(row["keywords"], (Json{"绿茶", "冲泡"}));
    const Json article =
        f.call({{"method", "article.get"}, {"article_id", std::to_string(row["id"].get<qint64>())}})["article"];
    QCOMPARE(article["cate_keys"], Json::array({f.category("行业动态")["uni_key"]}));
    QCOMPARE(text(article["source_url"]), QStringLiteral("https://example.com/tea"));

    // The upload was private while it waited and is gone once imported; uploads never imported
    // are bounded in number.
    const QString folder = f.backend->dataFolder() + QStringLiteral("/uploads");
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
    QCOMPARE(f.call({{"method", "file.excel.head"}, {"file", file}})["code"], standin::NotFoundCode);
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    for (int i = 0; i < 60; ++i) {
      const Json again = f.call({{"method", "file.upload"}, {"is_cache", "true"}, {"file", part}});
      QCOMPARE(again["code"], 0);
      QCOMPARE(QFileInfo(folder + u'/' + text(again["file"])).permissions() & others, QFileDevice::Permissions());
    }
    QVERIFY(QDir(folder).entryList(QDir::Files).size() <= 50);
  }

  // ---- the page ----

  // 100 articles: pages load as the list scrolls, the count follows, a search applies its words.
  void pageLoadsAndSearches()
  {
    f.start();
    addArticles(100);
    tarvik::ArticleListPage *page = openList();
    QVERIFY(page);
    tarvik::PagedList *rows = page->state()->rows();
    QCOMPARE(rows->size(), 20);
    QCOMPARE(page->countText(), QStringLiteral("共发现 20/80 篇文章"));
    testing::saveShot(QStringLiteral("article-list-drafts.png"));
    while (rows->hasMore()) {
      const int before = rows->size();
      rows->fetchMore(); // what the grid's loading row asks when it comes into view
      QTRY_VERIFY_WITH_TIMEOUT(rows->size() > before || !rows->hasMore(), testing::kWaitMs);
    }
    QCOMPARE(rows->size(), 80);

    testing::type(page->searchField(), QStringLiteral("文章01"));
    page->pressSearch();
    QTRY_COMPARE_WITH_TIMEOUT(rows->size(), 8, testing::kWaitMs); // 010..019 without the published 015
    QCOMPARE(page->state()->appliedSearch(), QStringLiteral("文章01"));
    // Typing alone changes nothing the bulk requests send.
    testing::type(page->searchField(), QStringLiteral("别的"));
    QCOMPARE(page->state()->scope().searchText, QStringLiteral("文章01"));

    page->pressTab(1);
    QTRY_COMPARE_WITH_TIMEOUT(page->countText(), QStringLiteral("共发现 0/0 篇文章"), testing::kWaitMs);
    QVERIFY(page->grid()->showsEmptyPlaceholder());
    QCOMPARE(page->grid()->placeholderMessage(), QStringLiteral("暂无文章，点击右上角写文章。"));
  }

  // Drafts written on the backend while page 1 is shown push the loaded rows down, by a page or
  // more: scrolling on still reaches the backend's last draft, each row once and in the backend's
  // order, and paging then ends. With two pages' worth and more, page 2 brings the lower part of
  // the new drafts, then come pages of loaded rows, one for each further page's worth.
  void pageReachesTheEndAfterRowsAppearOnTop_data()
  {
    QTest::addColumn<int>("written");
    QTest::addColumn<QList<qint64>>("pages"); // asked for after page 1
    QTest::newRow("one page") << 20 << QList<qint64>{2, 3, 4};
    QTest::newRow("two pages") << 40 << QList<qint64>{2, 3, 4, 5};
    QTest::newRow("two and a half pages") << 50 << QList<qint64>{2, 3, 4, 5};
    QTest::newRow("three pages") << 60 << QList<qint64>{2, 3, 4, 5, 6};
  }

  void pageReachesTheEndAfterRowsAppearOnTop()
  {
    QFETCH(int, written);
    f.start();
    addArticles(30); // 24 drafts
    tarvik::ArticleListPage *page = openList();
    QVERIFY(page);
    tarvik::PagedList *rows = page->state()->rows();
    QCOMPARE(page->countText(), QStringLiteral("共发现 20/24 篇文章"));
    const QList<qint64> drafts = idsOf(search({{"limit", "100"}, {"status", Json{"0", "1"}}})["article_list"]);
    for (int i = 1; i <= written; ++i)
      QCOMPARE(f.call({{"method", "article.save"},
                       {"id", "0"},
                       {"title", QStringLiteral("新稿%1").arg(i).toStdString()},
                       {"content", "<p>正文</p>"},
                       {"status", "1"}})["code"],
               0);
    // What the list shows at the end: page 1 as loaded, then every draft below a page's worth of
    // the backend's list now, in its order.
    QList<qint64> expected = drafts.mid(0, 20);
    const QList<qint64> now = idsOf(search({{"limit", "100"}, {"status", Json{"0", "1"}}})["article_list"]);
    for (qint64 id : now.mid(20))
      if (!expected.contains(id))
        expected << id;
    QList<standin::Json> asked;
    f.record(QStringLiteral("article.search"), &asked);

    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    // Scrolled to the end whenever rows came in, as the operator would; the grid's loading row,
    // still in view after a page of loaded rows, asks for the next one.
    QVERIFY(QTest::qWaitFor(
        [&] {
          bar->setValue(bar->maximum());
          return !rows->hasMore() && !rows->isLoading();
        },
        testing::kWaitMs));
    QCOMPARE(idsOf(Json(rows->rows())), expected);
    QCOMPARE(page->countText(), QStringLiteral("共发现 %1/%2 篇文章").arg(expected.size()).arg(24 + written));
    QList<qint64> pages;
    for (const standin::Json &request : asked)
      pages << tarvik::jsonInt(tarvik::jsonAt(request, "page"));
    QTEST(pages, "pages"); // the last one came back empty
  }

  // What the editor saved or deleted shows in the list and its count when the operator comes
  // back, whether it was opened on a row or by 人工撰写 of the 写文章 dialog; an article that the
  // list's filters do not take stays out, and the count stays the backend's.
  void pageFollowsTheEditor_data()
  {
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("searchText");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("top"); // the first row's title afterwards
    QTest::newRow("back without saving") << "back"
                                         << ""
                                         << "共发现 20/24 篇文章"
                                         << "文章029";
    QTest::newRow("saved") << "save"
                           << ""
                           << "共发现 20/24 篇文章"
                           << "改过的标题";
    QTest::newRow("deleted") << "delete"
                             << ""
                             << "共发现 19/23 篇文章"
                             << "文章028";
    QTest::newRow("saved as a new article") << "save as new"
                                            << ""
                                            << "共发现 21/25 篇文章"
                                            << "改过的标题";
    QTest::newRow("written by hand") << "by hand"
                                     << ""
                                     << "共发现 21/25 篇文章"
                                     << "手写的文章";
    QTest::newRow("written by hand, outside the search") << "by hand"
                                                         << "文章0"
                                                         << "共发现 20/24 篇文章"
                                                         << "文章029";
  }

  void pageFollowsTheEditor()
  {
    QFETCH(QString, road);
    QFETCH(QString, searchText);
    f.start();
    const QList<qint64> ids = addArticles(30); // 24 drafts, the newest 文章029
    tarvik::ArticleListPage *page = openList();
    QVERIFY(page);
    if (!searchText.isEmpty()) {
      testing::type(page->searchField(), searchText);
      page->pressSearch();
      QVERIFY(testing::settled());
    }
    QCOMPARE(page->countText(), QStringLiteral("共发现 20/24 篇文章"));

    if (road == u"by hand") {
      page->writeArticles();
      auto *dialog = testing::waitForDialog<tarvik::AiWriteDialog>();
      QVERIFY(dialog);
      QVERIFY(testing::settled());
      testing::type(dialog->titleField(0), QStringLiteral("手写的文章"));
      QVERIFY(tarvik::pressDialogButton(QStringLiteral("人工撰写")));
    } else {
      page->openRow(ids[28]);
    }
    auto *editor = testing::current<tarvik::ArticleEditPage>();
    QVERIFY(editor);
    QPointer<tarvik::ArticleEditPage> guard(editor);
    QList<standin::Json> asked;
    f.record(QStringLiteral("article.search"), &asked);
    if (road == u"delete") {
      qobject_cast<QAbstractButton *>(editor->findChild<QWidget *>(QStringLiteral("deleteArticle")))->click();
      QVERIFY(testing::waitForDialog<tarvik::AlertBox>());
      QVERIFY(tarvik::pressDialogButton(QStringLiteral("确定")));
    } else {
      if (road != u"back") {
        testing::type(editor->field(QStringLiteral("title")),
                      road == u"by hand" ? QStringLiteral("手写的文章") : QStringLiteral("改过的标题"));
        testing::type(editor->field(QStringLiteral("content")), QStringLiteral("<p>正文</p>"));
        qobject_cast<QAbstractButton *>(editor->findChild<QWidget *>(QStringLiteral("saveArticle")))->click();
        auto *alert = testing::waitForDialog<tarvik::AlertBox>();
        QVERIFY(alert);
        if (road == u"save as new")
          alert->findChild<tarvik::LabeledCheckbox *>(QStringLiteral("saveAsNew"))->tapBox();
        QVERIFY(tarvik::pressDialogButton(QStringLiteral("确定")));
        QTRY_VERIFY(tarvik::topDialogLayer() == nullptr);
        QVERIFY(testing::settled());
      }
      editor->frame()->goBack();
    }
    QTRY_VERIFY(!guard);
    QCOMPARE(tarvik::Navigator::instance()->currentPage(), page);
    QFETCH(QString, count);
    QFETCH(QString, top);
    // After a save or a deletion the list asks the backend, quietly, for the articles concerned.
    const auto followUps = [&asked] {
      return std::count_if(asked.cbegin(), asked.cend(), [](const standin::Json &request) {
        return request.contains("ids") && !request["ids"].empty();
      });
    };
    QTRY_COMPARE_WITH_TIMEOUT(page->countText(), count, testing::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(page->rowFor(idsOf(Json(page->state()->rows()->rows())).value(0))->title(), top,
                              testing::kWaitMs);
    if (road != u"back")
      QTRY_COMPARE_WITH_TIMEOUT(followUps(), 1, testing::kWaitMs);
    // Long enough for a loopback answer: nothing changes after.
    QVERIFY(testing::staysTrueFor(300, [&] { return page->countText() == count; }));
    QCOMPARE(followUps(), road == u"back" ? 0 : 1);
    // The count is the backend's.
    Json filters = {{"limit", "1"}, {"status", Json{"0", "1"}}};
    if (!searchText.isEmpty())
      filters["keywords"] = Json{searchText.toStdString()};
    QCOMPARE(page->state()->rows()->total(), search(filters)["total"].get<qint64>());
  }

  // Ticking with 全选 and exceptions, then 导出, 代码, 分类 and 删除 on the selection.
  void pageSelectAllAndBulk()
  {
    f.start();
    const QList<qint64> ids = addArticles(30); // 24 drafts, newest first
    tarvik::ArticleListPage *page = openList();
    QVERIFY(page);
    tarvik::SelectionModel *selection = page->state()->selection();

    // Nothing ticked: refused before any dialog.
    bool asked = false;
    tarvik::articleListDialogs().publish = [&asked]() -> QCoro::Task<std::optional<Json>> {
      asked = true;
      co_return std::nullopt;
    };
    page->publishSelection();
    QVERIFY(testing::waitForToast(QStringLiteral("请选择文章")));
    QVERIFY(!asked);
    QVERIFY(testing::settleOverlay());

    page->selectAllBox()->tapBox();
    QTRY_VERIFY(selection->checkAll());
    tarvik::ArticleRow *kept = page->rowFor(ids[28]);
    QVERIFY(kept);
    kept->checkbox()->tapBox();
    QTRY_COMPARE(selection->uncheckIds(), QList<qint64>{ids[28]});
    QVERIFY(!page->selectAllBox()->shownValue());
    QVERIFY(!kept->isTicked());
    QVERIFY(page->rowFor(ids[27])->isTicked());

    // 导出 of everything but one: the exported drafts leave the list.
    tarvik::articleListDialogs().exportOptions =
        resolvesTo(Json{{"ext", "txt"}, {"field", Json{"title", "content"}}, {"prefix", true}, {"clear_html", false}});
    page->exportSelection();
    QVERIFY(testing::settled());
    QTRY_COMPARE(idsOf(Json(page->state()->rows()->rows())), QList<qint64>{ids[28]});
    QCOMPARE(page->state()->rows()->total(), 5);
    QVERIFY(selection->isEmpty());
    QVERIFY(testing::settleOverlay());
    QCOMPARE(search({{"status", Json{"1"}}})["total"], 1);

    // 代码 refreshes the ticked row in place and clears the selection.
    kept->checkbox()->tapBox();
    QTRY_COMPARE(selection->checkIds(), QList<qint64>{ids[28]});
    QVERIFY(!page->refresher()->isActive()); // ticking with the box holds the rows still
    tarvik::articleListDialogs().insertCode = resolvesTo(Json{{"group_ids", Json{1}}, {"every", 10}, {"max", 1}});
    page->insertCode();
    QVERIFY(testing::settled());
    QTRY_VERIFY(selection->isEmpty());
    QVERIFY(page->refresher()->isActive());
    const Json coded = f.call({{"method", "article.get"}, {"article_id", std::to_string(ids[28])}})["article"];
    QVERIFY(text(coded["content"]) != QStringLiteral("<p>正文</p>"));

    // 分类 keeps rows and selection.
    selection->tick(ids[28]);
    const std::string key = text(f.category("技术文章")["uni_key"]).toStdString();
    tarvik::articleListDialogs().setCategory = resolvesTo(Json{{"reset", true}, {"cate_keys", Json{key}}});
    page->setCategory();
    QVERIFY(testing::settled());
    QCOMPARE(selection->checkIds(), QList<qint64>{ids[28]});
    QTRY_COMPARE(f.call({{"method", "article.get"}, {"article_id", std::to_string(ids[28])}})["article"]["cate_keys"],
                 Json{key});

    // 删除 after the confirmation.
    testing::pressWhenAsked(QStringLiteral("确定"));
    page->deleteSelection();
    QVERIFY(testing::settled());
    QTRY_VERIFY(page->state()->rows()->isEmpty());
    QCOMPARE(f.call({{"method", "article.get"}, {"article_id", std::to_string(ids[28])}})["code"],
             standin::NotFoundCode);
  }

  // 改写 on ticked rows: the badge at once, then the refresh follows the task to its end.
  void pageRewriteFinishesThroughRefresh()
  {
    f.start();
    holdTaskClock();
    const QList<qint64> ids = addArticles(4);
    tarvik::ArticleListPage *page = openList();
    QVERIFY(page);
    tarvik::articleListDialogs().rewrite =
        resolvesTo(Json{{"api_id", 3}, {"script", "{}"}, {"rewrite", Json{"title"}}});
    page->state()->selection()->tick(ids[3]);
    page->state()->selection()->tick(ids[2]);
    page->addRewriteTask();
    QTRY_VERIFY_WITH_TIMEOUT(page->rowFor(ids[3])->showsBadge(), testing::kWaitMs);
    QCOMPARE(page->rowFor(ids[3])->badgeText(), QStringLiteral("准备改写"));
    QCOMPARE(page->state()->followedIds(), (QList<qint64>{ids[3], ids[2]}));
    QVERIFY(!page->rowFor(ids[1])->showsBadge());

    // The next tick brings the backend's state; ticking a running row is refused.
    page->refresher()->tickNow();
    QTRY_COMPARE_WITH_TIMEOUT(page->rowFor(ids[3])->badgeText(), QStringLiteral("正在改写"), testing::kWaitMs);
    qobject_cast<QAbstractButton *>(page->rowFor(ids[3])->tickArea())->click();
    QVERIFY(testing::waitForToast(QStringLiteral("正在执行任务")));
    QVERIFY(page->state()->selection()->isEmpty());
    QVERIFY(testing::settleOverlay());

    endTasks();
    QTRY_VERIFY_WITH_TIMEOUT(!page->rowFor(ids[3])->showsBadge(), 3 * testing::kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(page->state()->followedIds().isEmpty(), 3 * testing::kWaitMs);
  }

  // 写文章 with a full page loaded: the written articles lead the list while they are written and
  // stay on top, in the order written, once their writing ends; the count stays right and paging
  // on brings every other row once.
  void pageWrittenArticlesStayOnTop()
  {
    f.start();
    holdTaskClock();
    addArticles(30); // 24 drafts, 6 published
    const qint64 account = f.readyTextAccount();
    QVERIFY(account > 0);
    tarvik::ArticleListPage *page = openList();
    QVERIFY(page);
    tarvik::PagedList *rows = page->state()->articles();
    QCOMPARE(rows->size(), 20);
    QCOMPARE(page->countText(), QStringLiteral("共发现 20/24 篇文章"));

    Json queued = Json::array();
    QList<qint64> written;
    for (const char *title : {"茶一", "茶二", "茶三", "茶四", "茶五"}) {
      Json article = f.call({{"method", "article.write.add"},
                             {"title", title},
                             {"keywords", Json::array()},
                             {"api_id", std::to_string(account)},
                             {"script", Json{{"mode", "01"}}.dump()}})["article"];
      QVERIFY(article.is_object());
      article["msg"] = "排队等待GPT辅写文章";
      written.prepend(article["id"].get<qint64>());
      queued.push_back(article);
    }
    tarvik::articleListDialogs().aiWrite = resolvesTo(queued);
    page->writeArticles();
    // The last one written on top, each followed once.
    QTRY_COMPARE(idsOf(Json(rows->rows())).mid(0, 5), written);
    QCOMPARE(page->countText(), QStringLiteral("共发现 25/29 篇文章"));
    QCOMPARE(page->state()->followedIds().size(), 5);
    QVERIFY(page->rowFor(written[0])->showsBadge());
    page->refresher()->tickNow();
    QVERIFY(testing::settled());
    QCOMPARE(idsOf(Json(rows->rows())).mid(0, 5), written);

    // Their writing ends: the refresh clears the badges and keeps the rows where they were.
    standin::advanceClockForTests(kHeldBack + standin::kArticleWritingDelayMs);
    QTRY_VERIFY_WITH_TIMEOUT(page->state()->followedIds().isEmpty(), 3 * testing::kWaitMs);
    QVERIFY(testing::settled());
    QCOMPARE(idsOf(Json(rows->rows())).mid(0, 5), written);
    for (qint64 id : written) {
      QVERIFY(page->rowFor(id));
      QVERIFY(!page->rowFor(id)->showsBadge());
    }
    QCOMPARE(page->rowFor(written[4])->title(), QStringLiteral("茶一"));
    QCOMPARE(page->countText(), QStringLiteral("共发现 25/29 篇文章"));

    // Paging on brings the other drafts once each, in the backend's order.
    while (rows->hasMore()) {
      const int before = rows->size();
      rows->loadMore();
      QTRY_VERIFY_WITH_TIMEOUT(rows->size() > before || !rows->hasMore(), testing::kWaitMs);
    }
    const Json all = search({{"page", "1"}, {"limit", "100"}, {"status", Json{"0", "1"}}});
    QCOMPARE(idsOf(Json(rows->rows())), idsOf(all["article_list"]));
    QCOMPARE(page->countText(), QStringLiteral("共发现 29/29 篇文章"));
  }

  // The 任务 tab lists the running rows; 停止任务 stops the ticked one and the refresh goes on.
  void pageTaskTab()
  {
    const QList<qint64> ids = startWithTwoTasks();
    // Opened on the 任务 tab as a large code insertion reopens it.
    tarvik::ArticleListPage *page = openList(Json{{"status", 2}});
    QVERIFY(page);
    QCOMPARE(page->state()->rows()->size(), 2);
    QCOMPARE(page->countText(), QStringLiteral("共发现 2/2 个任务"));
    QVERIFY(page->barButton(QStringLiteral("停止任务")));
    QVERIFY(!page->barButton(QStringLiteral("删除")));
    testing::saveShot(QStringLiteral("article-list-tasks.png"));

    page->state()->selection()->tick(ids[1]);
    testing::pressWhenAsked(QStringLiteral("停止任务"));
    page->stopTasks();
    QVERIFY(testing::settled());
    QTRY_COMPARE(idsOf(Json(page->state()->rows()->rows())), QList<qint64>{ids[0]});
    QVERIFY(page->refresher()->isActive());
    QCOMPARE(f.call({{"method", "article.task.search"}})["total"], 1);

    page->pressTab(0);
    QTRY_COMPARE_WITH_TIMEOUT(page->state()->rows()->size(), 3, testing::kWaitMs);
    QCOMPARE(page->state()->followedIds(), QList<qint64>{ids[0]});
    QCOMPARE(page->state()->rows()->at(0)["id"], ids[0]); // the running row leads
    endTasks();
  }

  // More tasks run than the backend lists: the first load of the 任务 tab says so at once, and the
  // count stays right while a row is ticked.
  void pageTaskTabCountsAllTasks()
  {
    const QList<qint64> ids = startWithTwoTasks();
    const standin::Handler original = *f.backend->registry().find(QStringLiteral("article.task.search"));
    f.backend->registry().replace(QStringLiteral("article.task.search"), [original](standin::Call &call) {
      Json answer = original(call);
      answer["total"] = 1200;
      return answer;
    });
    tarvik::ArticleListPage *page = openList();
    QVERIFY(page);
    page->pressTab(2);
    QTRY_COMPARE_WITH_TIMEOUT(page->state()->tab(), 2, testing::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(page->state()->rows()->size(), 2, testing::kWaitMs);
    QCOMPARE(page->countText(), QStringLiteral("共发现 2/1200 个任务"));
    QCOMPARE(page->footerText(), QStringLiteral("最多显示1000个任务 共有 1200 个任务正在执行"));
    page->state()->selection()->tick(ids[0]);
    page->refresher()->tickNow();
    QVERIFY(testing::settled());
    QCOMPARE(page->countText(), QStringLiteral("共发现 2/1200 个任务"));
    QCOMPARE(page->footerText(), QStringLiteral("最多显示1000个任务 共有 1200 个任务正在执行"));
    endTasks();
  }

  // The import dialog on both roads against the stand-in.
  void importDialogBothRoads()
  {
    f.start();
    addArticles(0);
    tarvik::ArticleListPage *page = openList();
    QVERIFY(page);
    page->importArticles();
    auto *dialog = testing::waitForDialog<tarvik::ArticleImportDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->shownView(), dialog->txtDropArea());

    QTemporaryDir dir;
    for (const char *name : {"一.txt", "二.txt", "三.txt"})
      testing::writeFile(dir.filePath(QString::fromUtf8(name)), "正文");
    dialog->onTxtFilesDropped({dir.filePath(QStringLiteral("一.txt")), dir.filePath(QStringLiteral("二.txt")),
                               dir.filePath(QStringLiteral("三.txt"))});
    QCOMPARE(dialog->shownView(), dialog->txtCategoryView());
    QCOMPARE(dialog->txtCountText(), QStringLiteral("即将导入3篇文章，请给这些文章设置分类："));
    testing::saveShot(QStringLiteral("article-import-txt.png"));

    // The workbook road keeps the TXT road's paths; a wrong file is refused before anything is sent.
    dialog->setImportType(QStringLiteral("excel"));
    QCOMPARE(dialog->shownView(), dialog->excelDropArea());
    dialog->onExcelFileDropped({dir.filePath(QStringLiteral("一.txt"))});
    QVERIFY(testing::waitForToast(QStringLiteral("请拖入正确的Excel文件，确保文件后缀为.xlsx。")));
    QVERIFY(testing::settleOverlay());
    const QString workbook = text(f.call({{"method", "article.excel.demo"}})["excel_path"]);
    dialog->onExcelFileDropped({workbook});
    QTRY_COMPARE_WITH_TIMEOUT(dialog->shownView(), dialog->fieldView(), testing::kWaitMs);
    QCOMPARE(dialog->fieldCountText(), QStringLiteral("共发现9个字段，请标记以下数据："));
    QCOMPARE(dialog->fieldMarks(), (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(dialog->sampleTexts().value(3), QStringLiteral("示例："));
    testing::saveShot(QStringLiteral("article-import-excel.png"));

    // A field another column carries is refused and unmarks the column.
    dialog->fieldDropdowns().at(1)->pick(QStringLiteral("0"));
    QVERIFY(testing::waitForToast(QStringLiteral("字段标记重复")));
    QCOMPARE(dialog->fieldMarks().at(1), -1);
    QVERIFY(testing::settleOverlay());
    dialog->fieldDropdowns().at(7)->pick(QStringLiteral("-1"));
    dialog->fieldDropdowns().at(8)->pick(QStringLiteral("-1"));

    // Back on the TXT road, then the workbook imported: the dialog closes and the list reloads.
    dialog->setImportType(QStringLiteral("txt"));
    QCOMPARE(dialog->shownView(), dialog->txtCategoryView());
    dialog->setImportType(QStringLiteral("excel"));
    QCOMPARE(dialog->fieldMarks().at(1), -1);
    dialog->startExcelImport();
    // The backend's word on the import is the success toast.
    QTRY_VERIFY_WITH_TIMEOUT(tarvik::overlayKind() == tarvik::OverlayKind::SuccessToast &&
                                 tarvik::overlayText().startsWith(QStringLiteral("已导入1篇文章")),
                             testing::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(page->state()->rows()->size(), 1, testing::kWaitMs);
    const qint64 imported = page->state()->rows()->at(0)["id"].get<qint64>();
    QTRY_VERIFY(page->rowFor(imported));
    QCOMPARE(page->rowFor(imported)->title(), QStringLiteral("绿茶的冲泡方法"));

    // The TXT road in a dialog of its own.
    page->importArticles();
    dialog = testing::waitForDialog<tarvik::ArticleImportDialog>();
    QVERIFY(dialog);
    dialog->onTxtFilesDropped({dir.filePath(QStringLiteral("一.txt")), dir.filePath(QStringLiteral("二.txt")),
                               dir.filePath(QStringLiteral("三.txt"))});
    dialog->startTxtImport();
    QVERIFY(testing::waitForToast(QStringLiteral("已导入3篇文章")));
    QTRY_COMPARE_WITH_TIMEOUT(page->state()->rows()->size(), 4, testing::kWaitMs);
  }
};

TARVIK_TEST_MAIN(ArticleListTest)
#include "tst_article_list.moc"

// The SQL and TDK runner pages against the stand-in: an SQL run on three selected websites in
// both modes, a run stopped by a failing block, the Excel drop, and a TDK run of 250 lines.

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/navigator.h"
#include "core/shell/route_table.h"
#include "standin_backend/excel_sheet.h"
#include "support/page_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "websites/register.h"
#include "websites/site_list_page.h"
#include "websites/site_list_state.h"
#include "websites/site_run_sql_page.h"
#include "websites/site_run_tdk_page.h"
#include "websites_page_fixture.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTest>

using namespace tarvik;
using testing::pressWhenAsked;

// init gives every test a fresh fixture with four websites, and cleanup stops it; only the first
// three are ever ticked.
class SiteRunPagesTest : public QObject {
  Q_OBJECT
  WebsitesPageFixture f;
  // Ids of a.com, b.com, c.com and d.com, in the order addSites received them.
  QList<qint64> m_ids;

  // The hand-over map of the website list: three ticked websites, the list's own map under `arg`.
  Json handOver() const
  {
    // Only the first three ids are ticked, which leaves d.com as a website the run pages do not
    // accept.
    return Json{{"tap", "installed"},           {"gid", nullptr},
                {"host_id", nullptr},           {"keyword", ""},
                {"check_all", false},           {"check_ids", {m_ids[0], m_ids[1], m_ids[2]}},
                {"uncheck_ids", Json::array()}, {"arg", {{"title", "全部网站"}, {"tap", "installed"}}}};
  }

  template <typename Page>
  Page *openPage(const QString &route)
  {
    // The stack is reset to the website list first, so the runner page sits directly on it and
    // leaving the runner brings depth back to 1, as backOnTaskTab checks.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/site/web"), Json{{"title", "全部网站"}});
    (void)QTest::qWaitFor([] { return busyCount() == 0; }, testing::kComesWithinMs);
    Navigator::instance()->push(route, handOver());
    auto *page = qobject_cast<Page *>(Navigator::instance()->currentPage());
    // Returns null when the page has the wrong type or loading does not end in time, and callers
    // QVERIFY the result.
    if (!page || !QTest::qWaitFor([] { return busyCount() == 0; }, testing::kComesWithinMs))
      return nullptr;
    return page;
  }

  // As the user typing: the editor reports every change to its page.
  static void type(TextInputField *field, const QString &text)
  {
    // The text is inserted at the cursor, so after `setText(QString())` the editor holds exactly
    // `text`.
    qobject_cast<QPlainTextEdit *>(field->editor())->insertPlainText(text);
  }

  qint64 runs(const char *kind)
  {
    // Counts the fixture's recorded runs of one kind; `kind` is placed into the SQL text as given,
    // and only literals are passed.
    return f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM web_runs WHERE kind = '%1'").arg(QLatin1String(kind)));
  }

  bool backOnTaskTab()
  {
    return QTest::qWaitFor(
        [] {
          auto *list = qobject_cast<SiteListPage *>(Navigator::instance()->currentPage());
          // Depth 1 means the list is the only page left on the stack.
          return list && Navigator::instance()->depth() == 1;
        },
        5000);
  }

private slots:
  void initTestCase() { WebsitesPageFixture::registerPages(); }

  void init()
  {
    f.start();
    m_ids = f.addSites({"a.com", "b.com", "c.com", "d.com"});
  }

  void cleanup() { f.stop(); }

  void sqlRunInBothModes_data()
  {
    QTest::addColumn<bool>("allSame");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("recorded");
    // One shared script goes out as a single request, yet the backend records one run per ticked
    // website, so 1 request gives 3 runs.
    QTest::newRow("one script for all") << true << 1 << 3;
    // In per-website mode each of the three blocks is its own request.
    QTest::newRow("a script per website") << false << 3 << 3;
  }
  void sqlRunInBothModes()
  {
    QFETCH(bool, allSame);
    QFETCH(int, requests);
    QFETCH(int, recorded);
    QList<standin::Json> log;
    f.record(QStringLiteral("web.sql.run"), &log);
    auto *page = openPage<SiteRunSqlPage>(QStringLiteral("/site/web_run_sql"));
    QVERIFY(page);
    QCOMPARE(page->headerText()->text(), QStringLiteral("已选3个网站，统一执行脚本"));
    if (!allSame) {
      // Unticking the box switches to per-website mode, and the editor is refilled with the ticked
      // domains separated by blank lines.
      page->modeBox()->tapBox();
      QTRY_COMPARE(page->editor()->text(), QStringLiteral("a.com\n\nb.com\n\nc.com\n"));
      QCOMPARE(page->headerText()->text(), QStringLiteral("已选3个网站，分别执行脚本"));
      // The prefilled domains are cleared so that only the typed script remains.
      page->editor()->setText(QString());
      type(page->editor(),
           QStringLiteral("a.com\nupdate t set a=1;\n\n\nb.com\nupdate t set b=2;\n\nc.com\ndelete from t;\n"));
    } else {
      type(page->editor(), QStringLiteral("update t set a=1;\n\nupdate t set b=2;"));
      // Ticking and unticking the mode keeps what was typed.
      page->modeBox()->tapBox();
      page->modeBox()->tapBox();
      QTRY_COMPARE(busyCount(), 0);
      QCOMPARE(page->script(), QStringLiteral("update t set a=1;\n\nupdate t set b=2;"));
    }
    // The answer is armed before startRun, so the confirmation it raises is pressed.
    pressWhenAsked(QStringLiteral("确定"));
    QCoro::waitFor(page->startRun());
    QVERIFY(backOnTaskTab());
    QCOMPARE(int(log.size()), requests);
    for (const Json &request : log)
      QCOMPARE(jsonText(jsonAt(request, "all_same")), allSame ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(runs("sql"), qint64(recorded));
    auto *list = qobject_cast<SiteListPage *>(Navigator::instance()->currentPage());
    // After a run, the list opens on its task tab.
    QCOMPARE(list->state()->tap(), QStringLiteral("task"));
  }

  // The second of three blocks names a website that was not ticked: the third is never sent, the
  // page stays with its script and the notice says how far the run got.
  void sqlRunStopsAtFailingBlock()
  {
    QList<standin::Json> log;
    f.record(QStringLiteral("web.sql.run"), &log);
    auto *page = openPage<SiteRunSqlPage>(QStringLiteral("/site/web_run_sql"));
    QVERIFY(page);
    // The mode is set directly instead of by a tap, and the wait that follows lets the editor
    // refill settle before it is cleared.
    page->setAllSame(false);
    QTRY_COMPARE(busyCount(), 0);
    page->editor()->setText(QString());
    const QString script =
        QStringLiteral("a.com\nupdate t set a=1;\n\nd.com\nupdate t set a=1;\n\nc.com\nupdate t set a=1;");
    type(page->editor(), script);
    pressWhenAsked(QStringLiteral("确定"));
    QCoro::waitFor(page->startRun());
    // Two requests: a.com succeeded and d.com failed, so c.com was never sent and only one run is
    // recorded.
    QCOMPARE(int(log.size()), 2);
    QCOMPARE(runs("sql"), qint64(1));
    // On failure, the page stays open with the script unchanged, so the user can correct it.
    QCOMPARE(Navigator::instance()->currentPage(), page);
    QCOMPARE(page->script(), script);
    QCOMPARE(overlayKind(), OverlayKind::NoticeToast);
    QVERIFY(overlayText().contains(QStringLiteral("前1段已执行，第2段执行失败")));
  }

  // A script of blanks alone is refused like an empty one: nothing is sent and the page stays.
  void sqlBlankScriptRefused_data()
  {
    QTest::addColumn<bool>("allSame");
    QTest::newRow("one script for all") << true;
    QTest::newRow("a script per website") << false;
  }
  void sqlBlankScriptRefused()
  {
    QFETCH(bool, allSame);
    QList<standin::Json> log;
    f.record(QStringLiteral("web.sql.run"), &log);
    auto *page = openPage<SiteRunSqlPage>(QStringLiteral("/site/web_run_sql"));
    QVERIFY(page);
    page->setAllSame(allSame);
    QTRY_COMPARE(busyCount(), 0);
    page->editor()->setText(QString());
    type(page->editor(), QStringLiteral("  \n\t\n\n "));
    // Not awaited: the refusal shows as a toast, which the next line waits for.
    page->startRun();
    QVERIFY(testing::waitForToast(QStringLiteral("请输入执行脚本")));
    QVERIFY(!topDialogLayer()); // no confirmation either
    QVERIFY(log.isEmpty());
    QCOMPARE(Navigator::instance()->currentPage(), page);
  }

  void excelDrop()
  {
    auto *page = openPage<SiteRunSqlPage>(QStringLiteral("/site/web_run_sql"));
    QVERIFY(page);
    // The capital ending is accepted, matching the name check of the logic test.
    const QString book = f.dir.filePath(QStringLiteral("sql.XLSX"));
    QVERIFY(standin::writeExcelSheet(book, QStringLiteral("SQL"),
                                     {{QStringLiteral("网站域名"), QStringLiteral("SQL语句")},
                                      {QStringLiteral("b.com"), QStringLiteral("update t set a=1;")}}));
    // Two files are refused by count before anything is read.
    QCoro::waitFor(page->generateSqlFromExcel({book, book}));
    QCOMPARE(overlayText(), QStringLiteral("每次最多只能导入一个文档"));
    // The `.xls` path is refused by its name alone; no such file is written.
    QCoro::waitFor(page->generateSqlFromExcel({f.dir.filePath(QStringLiteral("sql.xls"))}));
    QCOMPARE(overlayText(), QStringLiteral("请检查EXCEL文档类型是否正确"));
    // The refused drops leave the page in one-script mode.
    QVERIFY(page->allSame());
    QCoro::waitFor(page->generateSqlFromExcel({book}));
    // The header row is dropped and each row becomes a domain line followed by its SQL, and the
    // import switches to per-website mode.
    QCOMPARE(page->editor()->text(), QStringLiteral("b.com\nupdate t set a=1;"));
    QVERIFY(!page->allSame() && !page->modeBox()->shownValue());

    QCoro::waitFor(page->downloadSqlExcelTemplate());
    QCOMPARE(overlayKind(), OverlayKind::SuccessToast);
    QVERIFY(overlayText().startsWith(QStringLiteral("已保存至 ")));
  }

  void tdkRunOf250Lines()
  {
    // With the 247 extra sites and the three ticked ones, the script below has 250 website lines.
    for (int i = 0; i < 247; ++i)
      f.addSite(QStringLiteral("t%1.com").arg(i));
    QList<standin::Json> log;
    f.record(QStringLiteral("web.tdk.run"), &log);
    auto *page = openPage<SiteRunTdkPage>(QStringLiteral("/site/web_run_tdk"));
    QVERIFY(page);
    // The page opens with one prefilled line for each of the three ticked websites.
    QCOMPARE(page->lineCount(), 3);
    QCOMPARE(page->editor()->text(),
             QStringLiteral("a.com||标题 a.com||||||\nb.com||标题 b.com||||||\nc.com||标题 c.com||||||"));
    // An empty line inside the list, which the line checks skip and the batches do not count.
    QStringList lines{QStringLiteral("a.com||甲||副||词||述"), QString(), QStringLiteral("b.com||乙||||||"),
                      QStringLiteral("c.com||丙||||||")};
    for (int i = 0; i < 247; ++i)
      lines << QStringLiteral("t%1.com||标题%1||||||").arg(i);
    page->editor()->setText(QString());
    type(page->editor(), lines.join(u'\n') + QStringLiteral("\n   "));
    // A line of spaces stops the run before anything is sent.
    pressWhenAsked(QStringLiteral("确定"));
    QCoro::waitFor(page->startRun());
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
    QCOMPARE(overlayText(), QStringLiteral("第252行:   设置出错请检查后重试！"));
    QVERIFY(log.isEmpty());
    // Hides what the refused attempt left on screen before the second run.
    hideLoading();

    page->editor()->setText(QString());
    // A trailing break adds no line, so the 250 lines go out as 100, 100 and 50.
    type(page->editor(), lines.join(u'\n') + u'\n');
    pressWhenAsked(QStringLiteral("确定"));
    QCoro::waitFor(page->startRun());
    QVERIFY(backOnTaskTab());
    QCOMPARE(int(log.size()), 3);
    QCOMPARE(log[0]["tdk_list"].size(), size_t(100));
    QCOMPARE(log[2]["tdk_list"].size(), size_t(50));
    QCOMPARE(runs("tdk"), qint64(250));
    // The first ticked site, a.com, now has the title from its line.
    QCOMPARE(jsonText(jsonAt(f.site(m_ids[0]), "title")), QStringLiteral("甲"));
  }
};

TARVIK_TEST_MAIN(SiteRunPagesTest)
#include "tst_site_run_pages.moc"

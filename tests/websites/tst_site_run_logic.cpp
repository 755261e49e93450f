// The runners' rules without widgets: SQL blocks per mode, the Excel name check, TDK line checks
// and batches, and a run that stops at its first failure and says how far it got.

#include "core/base/json.h"
#include "support/test_main.h"
#include "websites/site_run_logic.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace tarvik;

// Each `_data` slot adds rows that QFETCH reads back in the slot of the same name, so every row
// runs that check once against the free functions alone.
class SiteRunLogicTest : public QObject {
  Q_OBJECT

private slots:
  void sqlBlocks_data()
  {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("allSame");
    QTest::addColumn<QStringList>("blocks");
    // The same string is both input and expected block: with one script for all websites, the
    // whole text is sent as one request, blank line and all.
    const QString two = QStringLiteral("a;\n\nb;");
    QTest::newRow("one script, empty line inside: one request") << two << true << QStringList{two};
    // A script of blanks gives no block at all, so a caller has nothing to send.
    QTest::newRow("one script, blanks only") << QStringLiteral(" \n\n") << true << QStringList{};
    QTest::newRow("per website, two blocks")
        << QStringLiteral("a.com\nx;\n\nb.com\ny;") << false << QStringList{"a.com\nx;", "b.com\ny;"};
    // Two blank lines between websites still make one break: the run of blank lines counts once
    // and leaves no empty block.
    QTest::newRow("three line breaks, no leading break")
        << QStringLiteral("a.com\nx;\n\n\nb.com\ny;") << false << QStringList{"a.com\nx;", "b.com\ny;"};
    QTest::newRow("trailing breaks give no empty block")
        << QStringLiteral("a.com\nx;\n\n") << false << QStringList{"a.com\nx;"};
    QTest::newRow("a line of spaces separates")
        << QStringLiteral("a.com\nx;\n  \nb.com\ny;") << false << QStringList{"a.com\nx;", "b.com\ny;"};
    // The expected blocks hold plain `\n`, so `\r\n` is folded before splitting.
    QTest::newRow("Windows line ends") << QStringLiteral("a.com\r\nx;\r\n\r\nb.com\r\ny;") << false
                                       << QStringList{"a.com\nx;", "b.com\ny;"};
    QTest::newRow("three blocks") << QStringLiteral("a.cn\n1\n\nb.cn\n2\n\nc.cn\n3") << false
                                  << QStringList{"a.cn\n1", "b.cn\n2", "c.cn\n3"};
    QTest::newRow("per website, blanks only") << QStringLiteral(" \n\t\n\n") << false << QStringList{};
    // As the expected blocks show, a blank run followed by `y');` or `y;` stays inside the block,
    // while one followed by `b.com` starts a new block.
    QTest::newRow("empty line inside a statement")
        << QStringLiteral("a.com\ninsert into t values ('x\n\ny');\n\nb.com\ny;") << false
        << QStringList{"a.com\ninsert into t values ('x\n\ny');", "b.com\ny;"};
    QTest::newRow("blank lines before a statement stay")
        << QStringLiteral("a.com\nx;\n\n\ny;") << false << QStringList{"a.com\nx;\n\n\ny;"};
  }
  void sqlBlocks()
  {
    QFETCH(QString, script);
    QFETCH(bool, allSame);
    QFETCH(QStringList, blocks);
    QCOMPARE(sqlScriptBlocks(script, allSame), blocks);
  }

  void excelNames_data()
  {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("xlsx") << "/home/u/sql.xlsx" << true;
    QTest::newRow("capitals") << "C:\\data\\SQL.XLSX" << true;
    QTest::newRow("xls") << "/home/u/sql.xls" << false;
    QTest::newRow("csv") << "/home/u/sql.csv" << false;
    QTest::newRow("only the ending") << "/home/u/.xlsx" << false;
    QTest::newRow("folder named like one") << "/home/u.xlsx/sheet" << false;
  }
  void excelNames()
  {
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QCOMPARE(isExcelWorkbookName(path), accepted);
  }

  void tdkChecks_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: passes
    QTest::newRow("five fields") << "a.com||t||s||k||d"
                                 << "";
    QTest::newRow("five empty fields") << "||||||||"
                                       << "";
    QTest::newRow("empty lines anywhere") << "\na.com||t||s||k||d\n\n"
                                          << "";
    // The message carries the 1-based line number and the line's text exactly as typed.
    QTest::newRow("four fields") << "a.com||t||s||k"
                                 << "第1行:a.com||t||s||k设置出错请检查后重试！";
    QTest::newRow("six fields") << "a.com||t||s||k||d||e"
                                << "第1行:a.com||t||s||k||d||e设置出错请检查后重试！";
    // A line of spaces is an error, unlike an empty line, which is skipped.
    QTest::newRow("spaces only") << "a.com||t||s||k||d\n   "
                                 << "第2行:   设置出错请检查后重试！";
    // Numbering counts the skipped empty lines: `bad` is the fourth raw line, so the message says
    // 第4行 although it is only the second non-empty line.
    QTest::newRow("numbered with empty lines") << "\n\na.com||t||s||k||d\nbad"
                                               << "第4行:bad设置出错请检查后重试！";
    QTest::newRow("Windows line ends") << "a.com||t||s||k||d\r\nb.com||t||s||k||d"
                                       << "";
  }
  void tdkChecks()
  {
    QFETCH(QString, text);
    QFETCH(QString, error);
    // tdkFormatError returns no value when every line passes, and `value_or` turns that into the
    // empty string the rows use for "passes".
    QCOMPARE(tdkFormatError(tdkLines(text)).value_or(QString()), error);
  }

  void tdkBatching_data()
  {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("trailingBreak");
    QTest::addColumn<QList<int>>("sizes");
    // Batches hold at most 100 lines each, so 250 lines give 100, 100 and the remaining 50.
    QTest::newRow("250") << 250 << false << QList<int>{100, 100, 50};
    QTest::newRow("exactly 100") << 100 << false << QList<int>{100};
    QTest::newRow("101, ending in a break") << 101 << true << QList<int>{100, 1};
    QTest::newRow("none") << 0 << true << QList<int>{};
  }
  void tdkBatching()
  {
    QFETCH(int, lines);
    QFETCH(bool, trailingBreak);
    QFETCH(QList<int>, sizes);
    QStringList text;
    for (int i = 0; i < lines; ++i) {
      text << QStringLiteral("s%1.com||t||s||k||d").arg(i);
      if (i % 7 == 3)
        text << QString(); // empty lines do not count
    }
    // With `trailingBreak`, a final `\n` is added, and the 101 row shows it adds no line to the
    // last batch.
    const QList<QStringList> batches = tdkBatches(tdkLines(text.join(u'\n') + (trailingBreak ? "\n" : "")));
    QList<int> got;
    for (const QStringList &batch : batches)
      got << int(batch.size());
    QCOMPARE(got, sizes);
    // The first line of the first batch is `s0.com`, so batching keeps the order of the text.
    if (!batches.isEmpty())
      QCOMPARE(batches.first().first(), QStringLiteral("s0.com||t||s||k||d"));
  }

  // The second of three requests fails: the third is never sent, and the notice says how far the
  // run got.
  void runStopsAtFirstFailure_data()
  {
    QTest::addColumn<int>("failAt"); // -1: none
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("asked");
    QTest::newRow("all succeed") << -1 << 3 << 3;
    // `sent` counts requests that succeeded before the failure and `asked` counts calls including
    // the failing one: with failAt 1, indexes 0 and 1 are asked, 1 counts as sent, and index 2 is
    // never asked.
    QTest::newRow("second fails") << 1 << 1 << 2;
    QTest::newRow("first fails") << 0 << 0 << 1;
  }
  void runStopsAtFirstFailure()
  {
    QFETCH(int, failAt);
    QFETCH(int, sent);
    QFETCH(int, asked);
    QList<int> seen;
    // waitFor drives the coroutine to its end here, and the callback records each index it is
    // called with.
    const RunOutcome outcome = QCoro::waitFor(runInOrder(3, [&seen, failAt](int index) -> QCoro::Task<Json> {
      seen << index;
      // Code 0 counts as success and code 400 as failure, and the failing answer's msg is what the
      // notice text repeats.
      co_return index == failAt ? Json{{"code", 400}, {"msg", "SQL语法错误"}} : Json{{"code", 0}, {"msg", ""}};
    }));
    QCOMPARE(outcome.sent, sent);
    QCOMPARE(int(seen.size()), asked);
    QCOMPARE(outcome.failure.has_value(), failAt >= 0);
    if (failAt == 1) {
      // The SQL notice puts the server's msg first, then the count: 3 blocks, the first 1 run, the
      // 2nd failed, the rest not run.
      QCOMPARE(sqlRunFailureText(outcome),
               QStringLiteral("SQL语法错误\n共3段脚本，前1段已执行，第2段执行失败，后续未执行。"));
      // In the TDK notice, the count is in lines: with one batch sent out of 100+100+50, it
      // reports 250 lines of which the first 100 were set.
      const QList<QStringList> batches{QStringList(100, QStringLiteral("x")), QStringList(100, QStringLiteral("x")),
                                       QStringList(50, QStringLiteral("x"))};
      QCOMPARE(tdkRunFailureText(outcome, batches),
               QStringLiteral("SQL语法错误\n共250行，前100行已设置，其余未提交。"));
    }
  }
};

TARVIK_TEST_GUILESS_MAIN(SiteRunLogicTest)
#include "tst_site_run_logic.moc"

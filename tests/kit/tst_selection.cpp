/*
 * Tests SelectionModel, which keeps either single ticks in tick order (check_ids) or select-all
 * with exceptions (uncheck_ids), and SelectionSnapshot, the frozen copy written into backend
 * requests. run() plays compact scripts against a model, and the tests compare its ids, flags,
 * count against a total, and the number of changed() signals. Other tests cover refusal rules
 * added with addSelectAllRefusal and writing a snapshot into a request map. They also build
 * snapshots for a single row or from route arguments, including values of the wrong type.
 */
#include "core/base/selection_model.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvik;

namespace {

// Runs a script of selection changes: "+3" ticks 3, "-3" unticks it, "all" and "none" switch
// select-all, "x3" removes row 3 from the list (deleted).
void run(SelectionModel &selection, const QString &script)
{
  // Empty parts are skipped, so an empty script leaves the model untouched.
  for (const QString &op : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (op == QLatin1String("all") || op == QLatin1String("none"))
      QVERIFY(!selection.selectAll(op == QLatin1String("all")));
    else if (op.startsWith(QLatin1Char('+')))
      selection.tick(op.mid(1).toLongLong());
    else if (op.startsWith(QLatin1Char('-')))
      selection.untick(op.mid(1).toLongLong());
    else if (op.startsWith(QLatin1Char('x')))
      selection.forget(op.mid(1).toLongLong());
    else
      QFAIL(qPrintable(QStringLiteral("unknown op ") + op));
  }
}

// "3,1": ids as the test tables write them.
QString text(const QList<qint64> &ids)
{
  QStringList parts;
  for (qint64 id : ids)
    parts << QString::number(id);
  return parts.join(QLatin1Char(','));
}

// Asks isTicked for each id from 1 to upTo, which works in either mode; "all -2 -3" with upTo 5
// gives "1,4,5".
QString tickedAmong(const SelectionModel &selection, qint64 upTo)
{
  QList<qint64> ticked;
  for (qint64 id = 1; id <= upTo; ++id)
    if (selection.isTicked(id))
      ticked << id;
  return text(ticked);
}

} // namespace

class SelectionTest : public QObject {
  Q_OBJECT

private slots:
  void ticking_data()
  {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("checkAll");
    QTest::addColumn<QString>("checkIds");
    QTest::addColumn<QString>("uncheckIds");
    QTest::addColumn<QString>("ticked"); // among rows 1 to 5
    QTest::addColumn<bool>("allTicked"); // the select-all box
    QTest::addColumn<bool>("empty");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("count");
    // changed() emissions counted over the whole script.
    QTest::addColumn<int>("changes"); // changed() signals

    QTest::newRow("nothing") << "" << false << ""
                             << ""
                             << "" << false << true << 10ll << 0ll << 0;
    QTest::newRow("one by one, in tick order") << "+3 +1" << false << "3,1"
                                               << ""
                                               << "1,3" << false << false << 10ll << 2ll << 2;
    // The second tick of row 1 changes nothing and emits nothing.
    QTest::newRow("ticked twice counts once") << "+1 +1" << false << "1"
                                              << ""
                                              << "1" << false << false << 10ll << 1ll << 1;
    QTest::newRow("untick a single tick") << "+1 +2 -1" << false << "2"
                                          << ""
                                          << "2" << false << false << 10ll << 1ll << 3;
    QTest::newRow("last single tick gone") << "+1 -1" << false << ""
                                           << ""
                                           << "" << false << true << 10ll << 0ll << 2;
    // An untick with select-all off and nothing ticked records nothing and emits nothing.
    QTest::newRow("untick without select-all records nothing") << "-4" << false << ""
                                                               << ""
                                                               << "" << false << true << 10ll << 0ll << 0;
    QTest::newRow("everything") << "all" << true << ""
                                << ""
                                << "1,2,3,4,5" << true << false << 10ll << 10ll << 1;
    // count is the total minus the unticked rows: 10 - 2 = 8.
    QTest::newRow("everything but two") << "all -2 -3" << true << ""
                                        << "2,3"
                                        << "1,4,5" << false << false << 10ll << 8ll << 3;
    QTest::newRow("unticked twice counts once") << "all -2 -2" << true << ""
                                                << "2"
                                                << "1,3,4,5" << false << false << 10ll << 9ll << 2;
    // Ticking row 2 again takes it off uncheck_ids, so the select-all box is full again.
    QTest::newRow("ticked again under select-all") << "all -2 +2" << true << ""
                                                   << ""
                                                   << "1,2,3,4,5" << true << false << 10ll << 10ll << 3;
    // Under select-all with nothing unticked the tick is already implied, so only the "all" step
    // emits.
    QTest::newRow("tick under select-all keeps check_ids empty") << "all +4" << true << ""
                                                                 << ""
                                                                 << "1,2,3,4,5" << true << false << 10ll << 10ll << 1;
    // Switching select-all on discards ticks 1 and 2.
    QTest::newRow("select-all drops single ticks") << "+1 +2 all" << true << ""
                                                   << ""
                                                   << "1,2,3,4,5" << true << false << 10ll << 10ll << 3;
    QTest::newRow("none clears") << "all -2 none" << false << ""
                                 << ""
                                 << "" << false << true << 10ll << 0ll << 3;
    // With total 2 and both rows unticked the count is 0, yet check_all stays true.
    QTest::newRow("select-all with every row unticked still selects") << "all -1 -2" << true << ""
                                                                      << "1,2"
                                                                      << "3,4,5" << false << false << 2ll << 0ll << 3;
    // Three unticked of a total of 2 would give -1; the count stops at 0.
    QTest::newRow("count never below zero") << "all -1 -2 -3" << true << ""
                                            << "1,2,3"
                                            << "4,5" << false << false << 2ll << 0ll << 4;
    // forget drops the deleted row from check_ids.
    QTest::newRow("deleted row leaves check_ids") << "+1 +2 x1" << false << "2"
                                                  << ""
                                                  << "2" << false << false << 10ll << 1ll << 3;
    // Forgetting the unticked row 2 takes it off uncheck_ids, so every remaining row reads as
    // ticked; the total passed is 9 because the row is gone.
    QTest::newRow("deleted row leaves uncheck_ids") << "all -2 x2" << true << ""
                                                    << ""
                                                    << "1,2,3,4,5" << true << false << 9ll << 9ll << 3;
    QTest::newRow("deleting the only tick empties") << "+4 x4" << false << ""
                                                    << ""
                                                    << "" << false << true << 10ll << 0ll << 2;
  }

  void ticking()
  {
    QFETCH(QString, script);
    SelectionModel selection;
    // Created before run so every signal from the script is counted.
    QSignalSpy changed(&selection, &SelectionModel::changed);
    run(selection, script);
    QTEST(selection.checkAll(), "checkAll");
    QTEST(text(selection.checkIds()), "checkIds");
    QTEST(text(selection.uncheckIds()), "uncheckIds");
    QTEST(tickedAmong(selection, 5), "ticked");
    QTEST(selection.allTicked(), "allTicked");
    QTEST(selection.isEmpty(), "empty");
    QFETCH(qint64, total);
    QTEST(selection.count(total), "count");
    QTEST(int(changed.count()), "changes");
  }

  void refusedSelectAll_data()
  {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("noRows");
    QTest::addColumn<bool>("tasksWatched");
    QTest::addColumn<bool>("value");
    QTest::addColumn<QString>("notice"); // empty: applied

    // Each row registers two refusals; the expected notice belongs to the first one registered
    // whose condition holds.
    QTest::newRow("no rows") << "" << true << false << true << "暂无网站，不支持全选。";
    QTest::newRow("single ticks survive a refusal") << "+1 +2" << false << true << true << "任务执行中 不支持全选";
    QTest::newRow("unticked rows survive a refusal") << "all -2" << false << true << true << "任务执行中 不支持全选";
    QTest::newRow("first condition speaks") << "+1" << true << true << true << "暂无网站，不支持全选。";
    // Switching select-all off is applied even while both conditions hold.
    QTest::newRow("unticking everything is always allowed") << "all -2" << true << true << false << "";
    QTest::newRow("allowed") << "+1" << false << false << true << "";
  }

  void refusedSelectAll()
  {
    QFETCH(QString, script);
    QFETCH(bool, noRows);
    QFETCH(bool, tasksWatched);
    QFETCH(bool, value);
    QFETCH(QString, notice);
    SelectionModel selection;
    run(selection, script);
    // The conditions read noRows and tasksWatched by reference at the moment selectAll is called.
    selection.addSelectAllRefusal([&] { return noRows; }, QStringLiteral("暂无网站，不支持全选。"));
    selection.addSelectAllRefusal([&] { return tasksWatched; }, QStringLiteral("任务执行中 不支持全选"));
    const SelectionSnapshot before = selection.snapshot();
    QSignalSpy changed(&selection, &SelectionModel::changed);

    const std::optional<QString> refusal = selection.selectAll(value);
    QCOMPARE(refusal.value_or(QString()), notice);
    if (refusal) {
      // A refusal leaves the snapshot as it was and emits no changed().
      QVERIFY(selection.snapshot() == before);
      QCOMPARE(changed.count(), 0);
    } else {
      // An applied selectAll sets checkAll to value and empties both id lists.
      QVERIFY(selection.snapshot() == SelectionSnapshot(value, {}, {}));
    }
  }

  void snapshotAndWireKeys_data()
  {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("request");

    QTest::newRow("nothing")
        << ""
        << R"({"method":"web.delete","tap":"installed","check_all":false,"check_ids":[],"uncheck_ids":[]})";
    QTest::newRow("single ticks in tick order")
        << "+3 +1"
        << R"({"method":"web.delete","tap":"installed","check_all":false,"check_ids":[3,1],"uncheck_ids":[]})";
    QTest::newRow("everything but two")
        << "all -5 -2"
        << R"({"method":"web.delete","tap":"installed","check_all":true,"check_ids":[],"uncheck_ids":[5,2]})";
  }

  // The keys follow the caller's own keys in the order the backend reads them; a snapshot taken
  // when the operator confirmed stays as it was while ticking goes on.
  void snapshotAndWireKeys()
  {
    QFETCH(QString, script);
    QFETCH(QString, request);
    SelectionModel selection;
    run(selection, script);
    // Taken at the moment of confirmation; the ticking that follows must not reach it.
    const SelectionSnapshot confirmed = selection.snapshot();
    run(selection, QStringLiteral("+9 -3 all -1"));

    Json map = {{"method", "web.delete"}, {"tap", "installed"}};
    // writeTo adds check_all, check_ids and uncheck_ids after the caller's keys, and the dump is
    // compared as a whole string, so key order is part of the test.
    confirmed.writeTo(map);
    QCOMPARE(QString::fromStdString(map.dump()), request);
  }

  void snapshotOfRowOrArguments_data()
  {
    QTest::addColumn<QString>("map"); // empty: a row action on row 7
    QTest::addColumn<bool>("checkAll");
    QTest::addColumn<QString>("checkIds");
    QTest::addColumn<QString>("uncheckIds");
    QTest::addColumn<QString>("selected"); // among rows 1 to 7

    QTest::newRow("row action") << "" << false << "7"
                                << ""
                                << "7";
    // The string "3" is read as id 3 and merges with its duplicate, leaving uncheck_ids 2,3.
    QTest::newRow("route arguments") << R"({"check_all":true,"check_ids":[],"uncheck_ids":[2,"3",3]})" << true << ""
                                     << "2,3"
                                     << "1,4,5,6,7";
    // Single ticks win over select-all: a bulk action never takes rows nobody ticked.
    QTest::newRow("ticks beside select-all") << R"({"check_all":"true","check_ids":[1]})" << true << "1"
                                             << ""
                                             << "1";
    // Values of the wrong type are ignored, giving a snapshot that selects nothing.
    QTest::newRow("malformed") << R"({"check_all":[1],"check_ids":{"a":1},"uncheck_ids":"2"})" << false << ""
                               << ""
                               << "";
  }

  void snapshotOfRowOrArguments()
  {
    QFETCH(QString, map);
    // single(7) is the snapshot of an action on one row: only 7 ticked, select-all off.
    const SelectionSnapshot snapshot =
        map.isEmpty() ? SelectionSnapshot::single(7) : SelectionSnapshot::fromMap(Json::parse(map.toStdString()));
    QTEST(snapshot.checkAll(), "checkAll");
    QTEST(text(snapshot.checkIds()), "checkIds");
    QTEST(text(snapshot.uncheckIds()), "uncheckIds");
    QList<qint64> selected;
    // selects is asked for ids 1 to 7 to show which rows the snapshot covers.
    for (qint64 id = 1; id <= 7; ++id)
      if (snapshot.selects(id))
        selected << id;
    QTEST(text(selected), "selected");
  }
};

TARVIK_TEST_GUILESS_MAIN(SelectionTest)
#include "tst_selection.moc"

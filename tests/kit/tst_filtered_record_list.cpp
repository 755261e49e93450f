/*
 * Tests that FilteredRecordList, a view over a RecordList kept by a predicate, follows its source.
 * A change to the source must change which rows pass and must be announced on the view by exactly
 * the expected signal. The view's loading state and failure message must also come from the
 * source, including for a view made after the source loaded.
 */
#include "core/base/filtered_record_list.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarvik;

namespace {

// note defaults to empty; replace passes "changed" so an in-place update can be checked.
Json row(int id, const char *kind, const char *note = "")
{
  return Json{{"id", id}, {"kind", kind}, {"note", note}};
}

// Rows 1 to 4: a, b, a, b.
Json startRows()
{
  // Kinds alternate, so the kind "a" filter starts with "1,3".
  return Json::array({row(1, "a"), row(2, "b"), row(3, "a"), row(4, "b")});
}

// Joins each row's key in order, for example "1,3".
QString idsOf(const RecordList &list)
{
  QStringList ids;
  for (int i = 0; i < list.size(); ++i)
    ids << list.keyAt(i);
  return ids.join(u',');
}

} // namespace

class FilteredRecordListTest : public QObject {
  Q_OBJECT

private slots:
  // What a change of the source does to the rows of kind "a", and how it is told: a reset, an
  // insertion at the end, a row changed in place, or nothing.
  void followsTheSource_data()
  {
    // change is a command "verb id kind", for example "append 5 a".
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("told");
    QTest::newRow("appended, passes") << "append 5 a"
                                      << "1,3,5"
                                      << "inserted";
    QTest::newRow("appended, fails") << "append 5 b"
                                     << "1,3"
                                     << "nothing";
    // A passing row put in front is reported as a reset; only an insertion at the end is reported
    // as inserted.
    QTest::newRow("prepended, passes") << "prepend 5 a"
                                       << "5,1,3"
                                       << "reset";
    QTest::newRow("passing row changed") << "replace 3 a"
                                         << "1,3"
                                         << "changed";
    // Row 1 turns kind "b", so it leaves the view and only "3" remains.
    QTest::newRow("row stops passing") << "replace 1 b"
                                       << "3"
                                       << "reset";
    QTest::newRow("row starts passing") << "replace 2 a"
                                        << "1,2,3"
                                        << "reset";
    QTest::newRow("failing row changed") << "replace 4 b"
                                         << "1,3"
                                         << "nothing";
    QTest::newRow("passing row removed") << "remove 3"
                                         << "1"
                                         << "reset";
    QTest::newRow("failing row removed") << "remove 2"
                                         << "1,3"
                                         << "nothing";
    // The new rows are 7 "a" and 8 "b", so only 7 passes.
    QTest::newRow("rows replaced") << "rows"
                                   << "7"
                                   << "reset";
  }
  void followsTheSource()
  {
    QFETCH(QString, change);
    QFETCH(QString, ids);
    QFETCH(QString, told);
    RecordList source;
    source.setRows(startRows());
    // Keeps only records whose kind is "a".
    FilteredRecordList kindA(&source, [](const Json &record) { return jsonText(jsonAt(record, "kind")) == u"a"; });
    QCOMPARE(idsOf(kindA), QStringLiteral("1,3"));
    // The spies watch the view, not the source.
    QSignalSpy reset(&kindA, &RecordList::rowsReset);
    QSignalSpy inserted(&kindA, &RecordList::rowsInserted);
    QSignalSpy changed(&kindA, &RecordList::rowChanged);

    // value() yields an empty string for missing words, so "remove 3" has an empty kind and "rows"
    // has id 0.
    const QStringList words = change.split(u' ');
    const int id = words.value(1).toInt();
    // The bytes are held in a named QByteArray so constData stays valid for the row call.
    const QByteArray kind = words.value(2).toUtf8();
    if (words[0] == u"append")
      source.append(row(id, kind.constData()));
    else if (words[0] == u"prepend")
      source.prepend(row(id, kind.constData()));
    else if (words[0] == u"replace")
      source.replace(row(id, kind.constData(), "changed"));
    else if (words[0] == u"remove")
      source.remove(id);
    else
      source.setRows(Json::array({row(7, "a"), row(8, "b")}));

    QCOMPARE(idsOf(kindA), ids);
    // The first spy that fired wins, in the order reset, inserted, changed.
    const QString how = !reset.isEmpty()      ? QStringLiteral("reset")
                        : !inserted.isEmpty() ? QStringLiteral("inserted")
                        : !changed.isEmpty()  ? QStringLiteral("changed")
                                              : QStringLiteral("nothing");
    QCOMPARE(how, told);
    // A change in place must also reach the view's own copy of the record.
    if (told == u"changed")
      QCOMPARE(jsonText(jsonAt(kindA.recordFor(id), "note")), QStringLiteral("changed"));
  }

  // The loading state, a failure's message included, is the source's.
  void followsTheState()
  {
    RecordList source;
    // An empty predicate keeps every row, as the size of 4 shows.
    FilteredRecordList all(&source, {});
    QCOMPARE(all.state(), RecordList::State::NotLoaded);
    source.markLoading();
    QCOMPARE(all.state(), RecordList::State::Loading);
    source.markFailed(QStringLiteral("网络连接失败"));
    QCOMPARE(all.state(), RecordList::State::Failed);
    QCOMPARE(all.failureMessage(), QStringLiteral("网络连接失败"));
    source.setRows(startRows());
    source.markLoaded();
    QVERIFY(all.hasLoaded());
    QCOMPARE(all.size(), 4);

    // Made after the source loaded: it starts in step.
    FilteredRecordList late(&source, {});
    QVERIFY(late.hasLoaded());
    QCOMPARE(late.size(), 4);
  }
};

TARVIK_TEST_MAIN(FilteredRecordListTest)
#include "tst_filtered_record_list.moc"

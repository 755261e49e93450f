// The rows of the AI write dialog: what a start map gives, how keywords are read, the batch title
// lines, the id ranges that start publishing, and how an account editor's answer changes the
// account list.

#include "ai_writing/api_account_edit_dialog.h"
#include "ai_writing/keyword_text.h"
#include "ai_writing/write_rows.h"
#include "ai_writing/writing_settings_panel.h"
#include "support/test_main.h"

#include <QTest>

using namespace tarvik;

namespace {

// Every expected row is built here, so it always carries both "title" and "keywords", with
// keywords defaulting to an empty array; a row made by the code under test must carry both keys
// too, or the comparison fails.
Json row(const char *title, Json keywords = Json::array())
{
  return Json{{"title", title}, {"keywords", keywords}};
}

} // namespace

// These declarations let QTest columns and QFETCH hold Json values and lists of PublishRange.
Q_DECLARE_METATYPE(tarvik::Json)
Q_DECLARE_METATYPE(QList<tarvik::PublishRange>)

class AiWriteRowsTest : public QObject {
  Q_OBJECT

private slots:
  // A start map gives its keywords as one row, trimmed and with the repeat dropped, so three
  // entries become two. Each "keyword_list" entry becomes a row of its own, and the plain
  // "keywords" list is then ignored. It is used only when keyword_list is empty. Every case yields
  // at least one row, a blank one when nothing usable is given.
  void rowsFromStartMap_data()
  {
    QTest::addColumn<Json>("start");
    QTest::addColumn<Json>("rows");
    QTest::addColumn<bool>("queued"); // whether the first row is queued as it stands
    QTest::newRow("nothing") << Json::object() << Json::array({row("")}) << false;
    QTest::newRow("keywords only") << Json{{"keywords", {"绿茶", " 冲泡 ", "绿茶"}}}
                                   << Json::array({row("", {"绿茶", "冲泡"})}) << true;
    QTest::newRow("keyword groups") << Json{{"keyword_list", {"绿茶,冲泡", "办公家具"}}, {"keywords", {"x"}}}
                                    << Json::array({row("", {"绿茶", "冲泡"}), row("", {"办公家具"})}) << true;
    QTest::newRow("empty groups fall back")
        << Json{{"keyword_list", Json::array()}, {"keywords", {"x"}}} << Json::array({row("", {"x"})}) << true;
    QTest::newRow("blank keywords") << Json{{"keywords", {" ", ""}}} << Json::array({row("")}) << false;
  }
  void rowsFromStartMap()
  {
    QFETCH(Json, start);
    QFETCH(Json, rows);
    QFETCH(bool, queued);
    QCOMPARE(rowsFromStart(start), rows);
    // This calls rowsFromStart a second time and takes front(), which relies on each case giving
    // at least one row; "queued" is whether that first row counts as filled.
    QCOMPARE(isFilledRow(rowsFromStart(start).front()), queued);
  }

  // A row is filled when it has a title or at least one keyword; a map with no keys at all is read
  // as blank rather than failing.
  void filledRows_data()
  {
    QTest::addColumn<Json>("row");
    QTest::addColumn<bool>("filled");
    QTest::newRow("title only") << row("绿茶") << true;
    QTest::newRow("keywords only") << row("", {"绿茶"}) << true;
    QTest::newRow("both") << row("绿茶", {"冲泡"}) << true;
    QTest::newRow("blank") << row("") << false;
    QTest::newRow("no keys") << Json::object() << false;
  }
  void filledRows()
  {
    QFETCH(Json, row);
    QFETCH(bool, filled);
    QCOMPARE(isFilledRow(row), filled);
  }

  // Keywords split on both ASCII and full-width commas. Pieces are trimmed, empty ones dropped,
  // and repeats dropped after trimming, so " b" repeats "b"; order of first sight is kept, and
  // spaces inside a keyword stay.
  void keywordParsing_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Json>("keywords");
    QTest::newRow("commas") << "a,b,c" << Json({"a", "b", "c"});
    QTest::newRow("full-width commas") << "a，b，c" << Json({"a", "b", "c"});
    QTest::newRow("blanks trimmed") << "  a , b ,c  " << Json({"a", "b", "c"});
    QTest::newRow("empty pieces dropped") << ",a,,b," << Json({"a", "b"});
    QTest::newRow("repeats dropped") << "a,b,a, b" << Json({"a", "b"});
    QTest::newRow("blank") << "   " << Json::array();
    QTest::newRow("inner blanks kept") << "green tea,红 茶" << Json({"green tea", "红 茶"});
  }
  void keywordParsing()
  {
    QFETCH(QString, text);
    QFETCH(Json, keywords);
    QCOMPARE(parseKeywordText(text), keywords);
    // keywordText must write text that parseKeywordText reads back to the same list, including the
    // empty list for blank text.
    QCOMPARE(parseKeywordText(keywordText(keywords)), keywords);
  }

  // The separator is three bars, each plain or full-width and freely mixed; a single bar stays in
  // the title. Only the first separator splits the line, yet the rest "a|||b" still yields
  // keywords a and b. Lines end at CRLF, CR or LF, and empty lines give no row. A line of spaces
  // is a title, and titles keep their blanks.
  void batchTitleLines_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Json>("rows");
    QTest::newRow("full-width separator") << "绿茶｜｜｜a,b\n" << Json::array({row("绿茶", {"a", "b"})});
    QTest::newRow("plain separator") << "绿茶|||a，b" << Json::array({row("绿茶", {"a", "b"})});
    QTest::newRow("mixed bars") << "绿茶|｜|a" << Json::array({row("绿茶", {"a"})});
    QTest::newRow("single bar stays in title") << "A|B" << Json::array({row("A|B")});
    QTest::newRow("title alone") << "绿茶" << Json::array({row("绿茶")});
    QTest::newRow("second separator keeps the rest") << "T|||a|||b" << Json::array({row("T", {"a", "b"})});
    QTest::newRow("line ends") << "A\r\nB\rC\n\n" << Json::array({row("A"), row("B"), row("C")});
    QTest::newRow("spaces are a title") << "  " << Json::array({row("  ")});
    QTest::newRow("title untrimmed") << " T |||a" << Json::array({row(" T ", {"a"})});
  }
  void batchTitleLines()
  {
    QFETCH(QString, text);
    QFETCH(Json, rows);
    QCOMPARE(rowsFromBatchText(text), rows);
  }

  // Rows with a title survive the way through the text; rows without one are left out.
  void batchTitleRoundTrip()
  {
    // Of these four rows only the first and last have a title; the written text joins title and
    // keywords with the full-width separator and ASCII commas, ending each line with a newline.
    const Json rows = Json::array({row("绿茶", {"a", "b"}), row(""), row("", {"x"}), row("办公家具")});
    const QString text = batchTitleText(rows);
    QCOMPARE(text, QStringLiteral("绿茶｜｜｜a,b\n办公家具\n"));
    QCOMPARE(rowsFromBatchText(text), Json::array({row("绿茶", {"a", "b"}), row("办公家具")}));
  }

  // Ids are sorted and repeats merged first, so {3,1,2} gives 1..3. Gaps inside a range become
  // excludeIds: 7,9,10 gives 7..10 without 8. A gap of 98 ids (2..99) still stays one range. With
  // 1 and 10002 the range lists the 10000 ids 2..10001 and fits both bounds; one id wider, with 1
  // and 10003, it splits into 1..1 and 10003..10004.
  void publishRangesOfIds_data()
  {
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QList<PublishRange>>("ranges");
    QTest::newRow("contiguous") << QList<qint64>{3, 1, 2} << QList<PublishRange>{{1, 3, {}}};
    QTest::newRow("single") << QList<qint64>{5} << QList<PublishRange>{{5, 5, {}}};
    QTest::newRow("small gap excluded") << QList<qint64>{7, 9, 10} << QList<PublishRange>{{7, 10, {8}}};
    QTest::newRow("sparse") << QList<qint64>{1, 1000000} << QList<PublishRange>{{1, 1, {}}, {1000000, 1000000, {}}};
    QList<qint64> gap;
    for (qint64 id = 2; id < 100; ++id)
      gap << id;
    QTest::newRow("wide gap, one start") << QList<qint64>{100, 1} << QList<PublishRange>{{1, 100, gap}};
    QList<qint64> bound;
    for (qint64 id = 2; id < 10002; ++id)
      bound << id;
    QTest::newRow("exclusions at the bound") << QList<qint64>{1, 10002} << QList<PublishRange>{{1, 10002, bound}};
    QTest::newRow("exclusions past the bound")
        << QList<qint64>{1, 10003, 10004} << QList<PublishRange>{{1, 1, {}}, {10003, 10004, {}}};
    QTest::newRow("repeats") << QList<qint64>{4, 4} << QList<PublishRange>{{4, 4, {}}};
    QTest::newRow("none") << QList<qint64>{} << QList<PublishRange>{};
  }
  void publishRangesOfIds()
  {
    QFETCH(QList<qint64>, ids);
    QFETCH(QList<PublishRange>, ranges);
    const QList<PublishRange> made = publishRanges(ids);
    QCOMPARE(made, ranges);
    // Together the ranges name exactly the ids, and no range lists more than the bound per gap.
    QSet<qint64> named;
    for (const PublishRange &range : made) {
      QVERIFY(range.excludeIds.size() <= kMaxExcludedIds);
      QVERIFY(range.maxId - range.minId < kMaxPublishSpan);
      for (qint64 id = range.minId; id <= range.maxId; ++id)
        if (!range.excludeIds.contains(id))
          named.insert(id);
    }
    // Every id inside a range that is not excluded is collected; matching the input set proves no
    // id is lost and no gap id is published, and the set form lets {4,4} count once.
    QCOMPARE(named, QSet<qint64>(ids.begin(), ids.end()));
  }

  // A failed start is worded by what started before it.
  void publishStartFailureWording_data()
  {
    // With nothing started the notice only says the start failed; otherwise it gives started over
    // total, "2/5" here, and the reason follows the colon either way.
    QTest::addColumn<qint64>("started");
    QTest::addColumn<QString>("notice");
    QTest::newRow("nothing started") << qint64(0) << QStringLiteral("自动发布未能开始：发布服务繁忙");
    QTest::newRow("a part started") << qint64(2) << QStringLiteral("自动发布只开始了一部分（2/5篇）：发布服务繁忙");
  }
  void publishStartFailureWording()
  {
    QFETCH(qint64, started);
    QTEST(publishStartFailure(started, 5, QStringLiteral("发布服务繁忙")), "notice");
    // Range 3..9 holds 7 ids; taking out 4 and 6 leaves 5.
    QCOMPARE(publishedCount(PublishRange{3, 9, {4, 6}}), qint64(5));
  }

  // Account 2 is the one edited and starts with status 0. With no answer the list stays as it is
  // and nothing is chosen. An answer with is_del removes id 2. A save with status 0 keeps it
  // without choosing it. Only a usable save (status 1) chooses it, titled by name and alias joined
  // with " - ".
  void editedAccount_data()
  {
    QTest::addColumn<std::optional<Json>>("edited");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<qint64>("selected");
    QTest::newRow("closed") << std::optional<Json>() << QList<qint64>{1, 2} << qint64(0);
    QTest::newRow("deleted") << std::optional<Json>(Json{{"is_del", true}}) << QList<qint64>{1} << qint64(0);
    QTest::newRow("saved, not usable") << std::optional<Json>(Json{{"id", 2}, {"name", "B"}, {"status", 0}})
                                       << QList<qint64>{1, 2} << qint64(0);
    QTest::newRow("saved, usable") << std::optional<Json>(
                                          Json{{"id", 2}, {"name", "B"}, {"alias", "备用"}, {"status", 1}})
                                   << QList<qint64>{1, 2} << qint64(2);
  }
  void editedAccount()
  {
    QFETCH(std::optional<Json>, edited);
    QFETCH(QList<qint64>, ids);
    QFETCH(qint64, selected);
    Json accounts =
        Json::array({Json{{"id", 1}, {"name", "A"}, {"status", 1}}, Json{{"id", 2}, {"name", "B"}, {"status", 0}}});
    // The list is changed in place; when nothing is chosen the result has no usable id, and
    // jsonInt(jsonAt(...)) then reads 0.
    const Json chosen = applyEditedAccount(accounts, 2, edited);
    QList<qint64> left;
    for (const Json &account : accounts)
      left << jsonInt(account["id"]);
    QCOMPARE(left, ids);
    QCOMPARE(jsonInt(jsonAt(chosen, "id")), selected);
    if (selected)
      QCOMPARE(jsonText(chosen["title"]), QStringLiteral("B - 备用"));
  }
};

TARVIK_TEST_MAIN(AiWriteRowsTest)
#include "tst_ai_write_rows.moc"

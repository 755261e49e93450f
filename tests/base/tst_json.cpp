// Reading outside JSON: integers from hostile numbers, and the nesting bound.

#include "core/base/json.h"

#include <QtTest>

#include <limits>

using namespace tarvik;
Q_DECLARE_METATYPE(tarvik::Json)

class JsonTest : public QObject {
  Q_OBJECT
private slots:
  void jsonInt_data()
  {
    QTest::addColumn<Json>("value");
    QTest::addColumn<qint64>("expected"); // with the fallback -7
    const qint64 most = std::numeric_limits<qint64>::max();
    const qint64 least = std::numeric_limits<qint64>::min();
    QTest::newRow("integer") << Json(42) << qint64(42);
    QTest::newRow("largest") << Json::parse("9223372036854775807") << most;
    QTest::newRow("smallest") << Json::parse("-9223372036854775808") << least;
    QTest::newRow("unsigned past the range") << Json::parse("18446744073709551615") << qint64(-7);
    QTest::newRow("2^64 read as a real") << Json::parse("18446744073709551616") << qint64(-7);
    QTest::newRow("1e300") << Json::parse("1e300") << qint64(-7);
    QTest::newRow("-1e300") << Json::parse("-1e300") << qint64(-7);
    QTest::newRow("2^63 as a real") << Json(9223372036854775808.0) << qint64(-7);
    QTest::newRow("-2^63 as a real") << Json(-9223372036854775808.0) << least;
    QTest::newRow("NaN") << Json(std::numeric_limits<double>::quiet_NaN()) << qint64(-7);
    QTest::newRow("infinity") << Json(std::numeric_limits<double>::infinity()) << qint64(-7);
    QTest::newRow("real cut toward zero") << Json(-2.9) << qint64(-2);
    QTest::newRow("text") << Json(" 12 ") << qint64(12);
    QTest::newRow("text 1e300") << Json("1e300") << qint64(-7);
    QTest::newRow("text 2^64") << Json("18446744073709551616") << qint64(-7);
    QTest::newRow("text one below the range") << Json("-9223372036854775809") << qint64(-7);
    QTest::newRow("text nan") << Json("nan") << qint64(-7);
    QTest::newRow("text inf") << Json("-inf") << qint64(-7);
    QTest::newRow("text real") << Json("3.5") << qint64(3);
    QTest::newRow("text word") << Json("12abc") << qint64(-7);
    QTest::newRow("true") << Json(true) << qint64(1);
    QTest::newRow("null") << Json() << qint64(-7);
    QTest::newRow("list") << Json::array({1}) << qint64(-7);
  }
  void jsonInt()
  {
    QFETCH(Json, value);
    QFETCH(qint64, expected);
    QCOMPARE(tarvik::jsonInt(value, -7), expected);
  }

  void nestingBound_data()
  {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    QTest::newRow("at the bound") << nested(kMaxJsonDepth) << true;
    QTest::newRow("past the bound") << nested(kMaxJsonDepth + 1) << false;
    QTest::newRow("100,000 deep") << nested(100000) << false;
    QTest::newRow("objects past the bound") << QByteArray(kMaxJsonDepth, '[') + "{\"a\":{}}" + QByteArray(kMaxJsonDepth, ']')
                                            << false;
    QTest::newRow("brackets inside texts") << "[\"" + QByteArray(1000, '[') + "\"]" << true;
    QTest::newRow("escaped quote keeps the text open") << "[\"\\\"" + QByteArray(1000, '{') + "\"]" << true;
    QTest::newRow("escaped backslash closes the text") << "[\"\\\\\"," + nested(kMaxJsonDepth) + "]" << false;
    QTest::newRow("not JSON") << QByteArray("{\"a\":") << false;
  }
  void nestingBound()
  {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    const Json value = parseJson(text);
    QCOMPARE(!value.is_discarded(), accepted);
  }
};

QTEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"

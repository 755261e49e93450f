// Reading outside JSON: integers from hostile numbers, the nesting bound, and the application's
// own reader against the library's on tricky and random texts.

#include "core/base/json.h"
#include "core/base/json_reader.h"
#include "support/json_oracle.h"
#include "support/test_main.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace tarvik;
// Lets Json values travel in QTest data columns.
Q_DECLARE_METATYPE(tarvik::Json)

namespace {

// Random JSON-like text: values of every kind with blanks, escapes, repeated keys and numbers at
// the edges of their ranges, then now and then a byte changed, dropped or added.
class TextMaker {
public:
  // A fixed seed gives the same sequence of texts on every run, so a failing text comes back each
  // time.
  explicit TextMaker(unsigned seed) : m_random(seed) {}

  std::string next()
  {
    std::string text;
    value(text, 0);
    // One text in three gets one change at a random place: a byte replaced, a byte removed, or a
    // byte from 0 to 255 inserted.
    if (pick(3) == 0) {
      // On an empty text only insertion at position 0 applies; the replace and remove cases skip.
      const size_t at = text.empty() ? 0 : pick(int(text.size()));
      const char byte = char(pick(256));
      switch (pick(3)) {
      case 0:
        if (!text.empty())
          text[at] = byte;
        break;
      case 1:
        if (!text.empty())
          text.erase(at, 1);
        break;
      default:
        text.insert(at, 1, byte);
      }
    }
    return text;
  }

private:
  // Draws a number from 0 to n - 1; n must be positive.
  int pick(int n) { return int(m_random() % unsigned(n)); }

  void blank(std::string &text)
  {
    // Three of the eight picks add nothing, so most values have no blank beside them.
    static const char *const blanks[] = {"", "", "", " ", "\n", "\t", "\r", "  "};
    text += blanks[pick(8)];
  }

  void string(std::string &text)
  {
    static const char *const pieces[] = {"a",
                                         "key",
                                         "中文",
                                         "\\\"",
                                         "\\\\",
                                         "\\/",
                                         "\\n",
                                         "\\t",
                                         "\\b",
                                         "\\u001f",
                                         "\\u001F",
                                         "\\u0009",
                                         "\\u4e2d",
                                         "\\ud83d\\ude00",
                                         "\\ud83d",
                                         "\\ude00",
                                         "\\u00",
                                         "\xF0\x9F\x98\x80",
                                         "\xED\xA0\x80",
                                         "\xC0\xAF",
                                         "\x7F",
                                         "\x01",
                                         "é",
                                         "\\x"};
    text += '"';
    // Zero to three pieces, so the empty string "" also occurs.
    for (int n = pick(4); n > 0; --n)
      text += pieces[pick(int(std::size(pieces)))];
    text += '"';
  }

  void value(std::string &text, int depth)
  {
    // Numbers at and just past the 64-bit integer bounds, beyond the double range and subnormal.
    // Others are in forms JSON forbids: leading zero, bare dot, sign alone, plus sign, empty
    // exponent.
    static const char *const numbers[] = {"0",
                                          "-0",
                                          "12",
                                          "-7",
                                          "0.25",
                                          "1.50",
                                          "1e2",
                                          "1E+2",
                                          "-1.5e-3",
                                          "01",
                                          "1.",
                                          ".5",
                                          "18446744073709551615",
                                          "18446744073709551616",
                                          "-9223372036854775808",
                                          "-9223372036854775809",
                                          "1e400",
                                          "-1e400",
                                          "1e-400",
                                          "4.9e-324",
                                          "2.2250738585072014e-308",
                                          "123456789012345678901234567890",
                                          "-",
                                          "+1",
                                          "1e",
                                          "0.1",
                                          "100000.0"};
    // "tru" and "nul" are cut-off words the reader must refuse.
    static const char *const words[] = {"true", "false", "null", "tru", "nul"};
    blank(text);
    // From depth 4 only scalars are drawn (kinds 0 to 2), so only depths 0 to 3 can open a
    // container and nesting stays at most four deep.
    const int kind = depth >= 4 ? pick(3) : pick(5);
    if (kind == 0) {
      text += numbers[pick(int(std::size(numbers)))];
    } else if (kind == 1) {
      string(text);
    } else if (kind == 2) {
      text += words[pick(int(std::size(words)))];
    } else if (kind == 3) {
      text += '[';
      for (int n = pick(4), i = 0; i < n; ++i) {
        if (i > 0)
          text += ',';
        value(text, depth + 1);
      }
      blank(text);
      text += ']';
    } else {
      // Keys repeat freely, and one holds an escaped NUL, so duplicate keys and NUL inside keys
      // both occur.
      static const char *const keys[] = {"\"a\"", "\"b\"", "\"code\"", "\"a\\u0000\"", "\"中\""};
      text += '{';
      for (int n = pick(4), i = 0; i < n; ++i) {
        if (i > 0)
          text += ',';
        blank(text);
        text += keys[pick(int(std::size(keys)))];
        blank(text);
        text += ':';
        value(text, depth + 1);
      }
      blank(text);
      text += '}';
    }
    blank(text);
  }

  std::mt19937 m_random;
};

} // namespace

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
    // 2^64 - 1 fits the library's unsigned type but not qint64, so the fallback is returned.
    QTest::newRow("unsigned past the range") << Json::parse("18446744073709551615") << qint64(-7);
    QTest::newRow("2^64 read as a real") << Json::parse("18446744073709551616") << qint64(-7);
    QTest::newRow("1e300") << Json::parse("1e300") << qint64(-7);
    QTest::newRow("-1e300") << Json::parse("-1e300") << qint64(-7);
    // 2^63 as a double is one past the qint64 maximum and is refused. -2^63 below is exactly the
    // minimum and is accepted.
    QTest::newRow("2^63 as a real") << Json(9223372036854775808.0) << qint64(-7);
    QTest::newRow("-2^63 as a real") << Json(-9223372036854775808.0) << least;
    QTest::newRow("NaN") << Json(std::numeric_limits<double>::quiet_NaN()) << qint64(-7);
    QTest::newRow("infinity") << Json(std::numeric_limits<double>::infinity()) << qint64(-7);
    // Reals are cut toward zero, so -2.9 gives -2, not -3.
    QTest::newRow("real cut toward zero") << Json(-2.9) << qint64(-2);
    // Text is read as a number with surrounding blanks ignored. "3.5" gives 3, while trailing
    // letters as in "12abc" give the fallback.
    QTest::newRow("text") << Json(" 12 ") << qint64(12);
    QTest::newRow("text 1e300") << Json("1e300") << qint64(-7);
    QTest::newRow("text 2^64") << Json("18446744073709551616") << qint64(-7);
    QTest::newRow("text one below the range") << Json("-9223372036854775809") << qint64(-7);
    QTest::newRow("text nan") << Json("nan") << qint64(-7);
    QTest::newRow("text inf") << Json("-inf") << qint64(-7);
    QTest::newRow("text real") << Json("3.5") << qint64(3);
    QTest::newRow("text word") << Json("12abc") << qint64(-7);
    // true counts as 1, while null and containers fall back.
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
    // Depth d gives d '[' then d ']', e.g. nested(2) is "[[]]".
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    QTest::newRow("at the bound") << nested(kMaxJsonDepth) << true;
    QTest::newRow("past the bound") << nested(kMaxJsonDepth + 1) << false;
    QTest::newRow("100,000 deep") << nested(100000) << false;
    // kMaxJsonDepth arrays plus the two objects inside make kMaxJsonDepth + 2 levels, past the
    // bound.
    QTest::newRow("objects past the bound")
        << QByteArray(kMaxJsonDepth, '[') + "{\"a\":{}}" + QByteArray(kMaxJsonDepth, ']') << false;
    // Brackets inside a string are text and do not count toward depth.
    QTest::newRow("brackets inside texts") << "[\"" + QByteArray(1000, '[') + "\"]" << true;
    // \" does not end the string, so the thousand braces stay text.
    QTest::newRow("escaped quote keeps the text open") << "[\"\\\"" + QByteArray(1000, '{') + "\"]" << true;
    QTest::newRow("escaped backslash closes the text") << "[\"\\\\\"," + nested(kMaxJsonDepth) + "]" << false;
    QTest::newRow("not JSON") << QByteArray("{\"a\":") << false;
  }
  void nestingBound()
  {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    // Refusal shows as a discarded value, both for bad syntax and for nesting that is too deep.
    const Json value = parseJson(text);
    QCOMPARE(!value.is_discarded(), accepted);
  }

  // The reader gives what the library gives (value, kinds of numbers, refusal) and knows whether
  // the text is the library's compact form, on texts picked for their edges.
  void readerAgreesWithLibrary_data()
  {
    QTest::addColumn<QByteArray>("text");
    const char *const texts[] = {
        "{\"code\":0,\"b\":[1,-2,true,null],\"a\":\"中\\\"\\\\\\n\\u001f\",\"f\":0.25,\"m\":{}}",
        "{ \"code\" : 0 ,\n \"b\": [1, 2] }",
        "[]",
        "{}",
        " 1 ",
        "\"\"",
        "-0",
        "-0.0",
        "-0e0",
        "-0.0e-5",
        "0.0",
        "1.0",
        "100000.0",
        "1e2",
        "1E2",
        "1.5e300",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "1e400",
        "1e-400",
        "4.9e-324",
        "2.4e-324",
        "123456789012345678901234567890",
        "0.1",
        "3.141592653589793",
        "01",
        "1.",
        ".5",
        "+1",
        "-",
        "1e",
        "1e+",
        "--1",
        "tru",
        "truex",
        "nul",
        "[1,]",
        "[,1]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{1:2}",
        "[1 2]",
        "{\"a\":1}}",
        "\"\\u0000\"",
        "\"\\ud83d\\ude00\"",
        "\"\\uD83D\\uDE00\"",
        "\"\\ud83d\"",
        "\"\\ude00\"",
        "\"\\ud83d\\u0041\"",
        "\"\\ud83dx\"",
        "\"\\u12\"",
        "\"\\u12g4\"",
        "\"\\x\"",
        "\"\\/\"",
        "\"a\tb\"",
        "\"\x7f\"",
        "\"\xC3\xA9\"",
        "\"\xC3\"",
        "\"\xC0\xAF\"",
        "\"\xE0\x80\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xF0\x9F\x98\x80\"",
        "\"\xFF\"",
        "{\"a\":1,\"a\":2}",
        "{\"a\":{\"x\":1},\"b\":0,\"a\":[2]}",
        "\xEF\xBB\xBF{}",
        "\xEF\xBB{}",
        "{}\xEF\xBB\xBF",
        "",
        " ",
        "[1]\n",
        "[1] [2]",
        "/*c*/1",
        "\"unterminated",
        "[\"a\",\"b\"",
        "nan",
        "Infinity"};
    // Each text also serves as its own row name.
    for (const char *text : texts)
      QTest::newRow(text) << QByteArray(text);
    // Explicit lengths keep the NUL bytes where a C string would end.
    QTest::newRow("NUL inside a text") << QByteArray("\"a\0b\"", 5);
    QTest::newRow("NUL after the value") << QByteArray("1\0", 2);
    QByteArray many = "{";
    // i % 150 repeats keys once i reaches 150: i = 150 writes "k0" again, up to i = 199 writing
    // "k49". So 50 keys appear twice, each time with a new value.
    for (int i = 0; i < 200; ++i)
      many += QByteArray(i ? "," : "") + "\"k" + QByteArray::number(i % 150) + "\":" + QByteArray::number(i);
    QTest::newRow("200 keys, 50 of them again") << many + "}";
    QTest::newRow("at the depth bound") << QByteArray(kMaxJsonDepth, '[') + QByteArray(kMaxJsonDepth, ']');
    QTest::newRow("past the depth bound") << QByteArray(kMaxJsonDepth + 1, '[') + QByteArray(kMaxJsonDepth + 1, ']');
  }
  void readerAgreesWithLibrary()
  {
    QFETCH(QByteArray, text);
    // The string_view carries the explicit length, so NUL bytes inside the text are read rather
    // than ending it.
    const JsonRead read = readJson(std::string_view(text.constData(), size_t(text.size())));
    const JsonRead expected = libraryRead(text.toStdString());
    // Refusal is compared first, so a disagreement there is reported plainly before the value
    // check.
    QCOMPARE(read.value.is_discarded(), expected.value.is_discarded());
    // The reader's value is dumped into the message when the values differ.
    QVERIFY2(sameValue(read.value, expected.value), read.value.dump().c_str());
    QCOMPARE(read.compact, expected.compact);
  }

  // The oracle tells numbers apart by kind and by bits, where the library's == does not.
  void oracleTellsNumbersApart_data()
  {
    QTest::addColumn<Json>("a");
    QTest::addColumn<Json>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("0.0 and -0.0") << Json(0.0) << Json(-0.0) << false;
    QTest::newRow("-0.0 and -0.0") << Json(-0.0) << Json(-0.0) << true;
    QTest::newRow("-0.0 inside arrays") << Json::array({1, -0.0}) << Json::array({1, 0.0}) << false;
    QTest::newRow("-0.0 inside objects") << Json{{"a", -0.0}} << Json{{"a", 0.0}} << false;
    // 1, 1.0 and 1u are three kinds of number in the library (signed, real, unsigned), though
    // equal in value.
    QTest::newRow("1 and 1.0") << Json(1) << Json(1.0) << false;
    QTest::newRow("1 and 1u") << Json(1) << Json(1u) << false;
    QTest::newRow("0.1 and 0.1") << Json(0.1) << Json(0.1) << true;
    // std::nextafter gives the neighbouring double above 0.1, one unit in the last place away.
    QTest::newRow("neighbouring decimals") << Json(0.1) << Json(std::nextafter(0.1, 1.0)) << false;
  }
  void oracleTellsNumbersApart()
  {
    QFETCH(Json, a);
    QFETCH(Json, b);
    QFETCH(bool, same);
    QCOMPARE(sameValue(a, b), same);
    // Both orders are checked, so sameValue must agree with itself when its arguments swap.
    QCOMPARE(sameValue(b, a), same);
  }

  void readerAgreesOnRandomTexts()
  {
    TextMaker maker(20261216);
    int accepted = 0;
    // 30000 texts, so the bound below asks for more than 10 percent and fewer than 90 percent
    // accepted.
    for (int i = 0; i < 30000; ++i) {
      const std::string text = maker.next();
      const JsonRead read = readJson(text);
      const JsonRead expected = libraryRead(text);
      // The first text where refusal, value or compactness differ stops the test. It is printed as
      // hex because it may hold any byte.
      if (read.value.is_discarded() != expected.value.is_discarded() || !sameValue(read.value, expected.value) ||
          read.compact != expected.compact)
        QFAIL(qPrintable(QStringLiteral("reader and library differ on: %1")
                             .arg(QString::fromLatin1(QByteArray::fromStdString(text).toHex(' ')))));
      // Counts the texts the reader accepted.
      accepted += read.value.is_discarded() ? 0 : 1;
    }
    // Both roads are exercised: neither nearly everything nor nearly nothing is JSON.
    QVERIFY(accepted > 3000 && accepted < 27000);
  }
};

TARVIK_TEST_GUILESS_MAIN(JsonTest)
#include "tst_json.moc"

// The shared text checks: blanks alone never pass a required field, except a password, whose
// blanks are part of it and which is judged as typed.

#include "core/controls/form_binding.h"
#include "support/test_main.h"

#include <QTest>

using namespace tarvik;

// Data-driven: QtTest runs checks once for each row added here, and QFETCH reads that row's value
// by column name and type.
class TextChecksTest : public QObject {
  Q_OBJECT

private slots:
  void checks_data()
  {
    QTest::addColumn<bool>("password");
    QTest::addColumn<int>("minimum"); // 0: requiredText, else minimumLength
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: passes
    QTest::newRow("empty") << false << 0 << ""
                           << "空";
    QTest::newRow("blanks alone") << false << 0 << "   "
                                  << "空";
    QTest::newRow("tab and line break") << false << 0 << "\t\n"
                                        << "空";
    // A lone U+3000 is refused too, so the Trimmed reading counts it as a blank.
    QTest::newRow("ideographic space") << false << 0 << QString(QChar(0x3000)) << "空";
    QTest::newRow("blanks around") << false << 0 << " 名称 "
                                   << "";
    QTest::newRow("password of blanks") << true << 0 << "  "
                                        << "";
    QTest::newRow("empty password") << true << 0 << ""
                                    << "空";
    // Minimum 3: " ab " trims to two characters and gets 短, while " abc " below trims to three and
    // passes.
    QTest::newRow("short once trimmed") << false << 3 << " ab "
                                        << "短";
    QTest::newRow("long enough once trimmed") << false << 3 << " abc "
                                              << "";
    // As typed, " abc " keeps its blanks and counts five, while "abcd" counts four.
    QTest::newRow("blanks count in a password") << true << 5 << " abc "
                                                << "";
    QTest::newRow("short password") << true << 5 << "abcd"
                                    << "短";
  }
  void checks()
  {
    QFETCH(bool, password);
    QFETCH(int, minimum);
    QFETCH(QString, text);
    QFETCH(QString, error);
    const TextCheck read = password ? TextCheck::AsTyped : TextCheck::Trimmed;
    // A minimum of 0 picks requiredText, which takes only the empty message.
    const TextInputField::Validator check =
        minimum == 0 ? requiredText(QStringLiteral("空"), read)
                     : minimumLength(minimum, QStringLiteral("空"), QStringLiteral("短"), read);
    // value_or(QString()) maps a pass to an empty string so it meets the error column.
    QCOMPARE(check(text).value_or(QString()), error);
  }
};

TARVIK_TEST_MAIN(TextChecksTest)
#include "tst_text_checks.moc"

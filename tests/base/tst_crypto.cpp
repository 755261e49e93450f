/*
 * Tests text decryption with the built-in key or a session key, taking a session key from an
 * encrypted triple, MD5 hex digests, and loading the built-in key from the asset folder. The local
 * encrypt seals any bytes as Base64 of AES-CBC, using the key's UTF-8 bytes as the key, its first
 * 16 characters as the IV, and OpenSSL's default block padding. Every plain text carries two
 * leading characters that decryptText drops, as the "xy" rows show. Each test starts from reset
 * global state with a fixed built-in key. decryptText reads the global sessionKey, which rows set
 * first.
 */
#include "core/base/app_state.h"
#include "core/base/crypto.h"
#include "support/test_main.h"

#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>

using namespace tarvik;

namespace {

// 32 characters, so encrypt picks AES-256 for it; kSession has 16 and picks AES-128.
const QString kBuiltIn = QStringLiteral("K1b2C3d4E5f6G7h8I9j0L1m2N3o4P5q6");
const QString kSession = QStringLiteral("s3ss10nk3y-16chr");

// Raw bytes in: lets a test encrypt plain texts the backend would never send.
QString encrypt(const QByteArray &plain, const QString &keyText)
{
  const QByteArray key = keyText.toUtf8();
  // The IV is the key's first 16 characters, so with the 16-character session key the IV and the
  // key are the same bytes.
  const QByteArray iv = keyText.left(16).toUtf8();
  // Any size other than 16 or 24 falls to AES-256; the keys used here are 16, 24 or 32 bytes.
  const EVP_CIPHER *cipher = key.size() == 16   ? EVP_aes_128_cbc()
                             : key.size() == 24 ? EVP_aes_192_cbc()
                                                : EVP_aes_256_cbc();
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, cipher, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                     reinterpret_cast<const unsigned char *>(iv.constData()));
  // Padding adds 1 to 16 bytes, so 32 spare bytes always fit; truncate then drops the unused tail,
  // e.g. 22 plain bytes give n + f = 32.
  QByteArray out(plain.size() + 32, Qt::Uninitialized);
  int n = 0, f = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                    reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + n, &f);
  EVP_CIPHER_CTX_free(ctx);
  out.truncate(n + f);
  return QString::fromLatin1(out.toBase64());
}

} // namespace

class CryptoTest : public QObject {
  Q_OBJECT
private slots:
  void init()
  {
    // Runs before every test function, so no test sees a session key or cached key left by an
    // earlier one.
    resetGlobalState();
    setBuiltInKeyForTesting(kBuiltIn);
  }
  void cleanupTestCase() { setBuiltInKeyForTesting({}); }

  void decrypt_data()
  {
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("expected");
    const QString hello = encrypt("xyhello 中文", kBuiltIn);
    QTest::newRow("built-in key") << hello << false << QString() << QStringLiteral("hello 中文");
    // "ab" is only the two dropped characters, so the result is empty rather than the input.
    QTest::newRow("plain ab gives empty") << encrypt("ab", kBuiltIn) << false << QString() << QString("");
    const QString single = encrypt("a", kBuiltIn);
    // A one-character plain text is too short to drop two from, and the cipher text comes back
    // unchanged; every failing row below expects the same.
    QTest::newRow("single char unchanged") << single << false << QString() << single;
    QTest::newRow("not base64") << QStringLiteral("%%%not base64") << false << QString()
                                << QStringLiteral("%%%not base64");
    QTest::newRow("empty input") << QString("") << false << QString() << QString("");
    const QString other = encrypt("xysecret", QStringLiteral("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"));
    QTest::newRow("wrong key") << other << false << QString() << other;
    const QString sealed = encrypt("xypass", kSession);
    QTest::newRow("session key 16") << sealed << true << kSession << QStringLiteral("pass");
    QTest::newRow("session key 24") << encrypt("xy24", QStringLiteral("abcdefghijklmnopqrstuvwx")) << true
                                    << QStringLiteral("abcdefghijklmnopqrstuvwx") << QStringLiteral("24");
    // With withSession set, an empty sessionKey or one of 17 characters (no AES key size) leaves
    // the text untouched.
    QTest::newRow("empty session key") << sealed << true << QString() << sealed;
    QTest::newRow("session key of bad length") << sealed << true << QStringLiteral("s3ss10nk3y-16chrX") << sealed;
    // Two blocks (22 bytes, padded with ten 0x0A): a changed byte in the first block turns the
    // last padding byte into 0x11, which no padding holds; a cut answer is no whole block.
    QByteArray twoBlocks = QByteArray::fromBase64(encrypt("xy0123456789abcdefghij", kBuiltIn).toLatin1());
    // Cut before the byte change below, so this is the untouched cipher text shortened to 27
    // bytes.
    const QString cut = QString::fromLatin1(twoBlocks.left(27).toBase64());
    // In CBC each cipher block is XORed into the next decrypted block, so changing byte 15 of the
    // first block changes byte 15 of the second plain block.
    twoBlocks[15] = char(twoBlocks[15] ^ (0x0A ^ 0x11));
    const QString badPadding = QString::fromLatin1(twoBlocks.toBase64());
    QTest::newRow("bad padding unchanged") << badPadding << false << QString() << badPadding;
    QTest::newRow("cut cipher text unchanged") << cut << false << QString() << cut;
    QTest::newRow("two blocks") << encrypt("xy0123456789abcdefghij", kBuiltIn) << false << QString()
                                << QStringLiteral("0123456789abcdefghij");
    // 16 plain bytes fill a block exactly, so a whole extra block of padding follows and must be
    // stripped.
    QTest::newRow("whole block of padding")
        << encrypt("xy0123456789abcd", kBuiltIn) << false << QString() << QStringLiteral("0123456789abcd");
    const QString malformed = encrypt(QByteArray("xy\xff\xfe"
                                                 "ok"),
                                      kBuiltIn);
    // Each of the two invalid bytes 0xFF and 0xFE becomes its own U+FFFD.
    QTest::newRow("malformed utf-8 replaced") << malformed << false << QString() << QStringLiteral("\uFFFD\uFFFDok");
  }
  void decrypt()
  {
    QFETCH(QString, input);
    QFETCH(bool, withSession);
    QFETCH(QString, session);
    QFETCH(QString, expected);
    // Set on every row, including those without a session, so each row decides the key decryptText
    // may use.
    sessionKey = session;
    QCOMPARE(decryptText(input, withSession), expected);
    // The Json overload must give the same result when the text is wrapped as a JSON string.
    QCOMPARE(decryptText(Json(toStd(input)), withSession), Json(toStd(expected)));
  }

  void nonTextStaysAsIs()
  {
    // Null and number values pass through the Json overload unchanged.
    QCOMPARE(decryptText(Json()), Json());
    QCOMPARE(decryptText(Json(12)), Json(12));
  }

  void applySessionKey_data()
  {
    QTest::addColumn<QString>("uniKey");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("session");
    // After the two dropped characters the text splits at '_' into 7, the 16-character key and 99,
    // and sessionKey becomes the middle part.
    QTest::newRow("three parts") << encrypt("xy7_abcdefghijklmnop_99", kBuiltIn) << true
                                 << QStringLiteral("abcdefghijklmnop");
    // Any count of parts other than three is refused, and sessionKey keeps the value it had before
    // the call.
    QTest::newRow("four parts") << encrypt("xy7_abc_def_99", kBuiltIn) << false << QStringLiteral("before");
    QTest::newRow("two parts") << encrypt("xy7_abc", kBuiltIn) << false << QStringLiteral("before");
    QTest::newRow("undecryptable") << QStringLiteral("bm90IGEga2V5") << false << QStringLiteral("before");
  }
  void applySessionKey()
  {
    QFETCH(QString, uniKey);
    QFETCH(bool, accepted);
    QFETCH(QString, session);
    // A known prior value shows whether a refused key left sessionKey untouched.
    sessionKey = QStringLiteral("before");
    QCOMPARE(tarvik::applySessionKey(uniKey), accepted);
    QCOMPARE(sessionKey, session);
  }

  void md5()
  {
    QCOMPARE(md5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    QCOMPARE(md5Hex(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Non-ASCII input is hashed as UTF-8, checked against Qt's own MD5.
    QCOMPARE(
        md5Hex(QStringLiteral("中")),
        QString::fromLatin1(QCryptographicHash::hash(QStringLiteral("中").toUtf8(), QCryptographicHash::Md5).toHex()));
  }

  void builtInKeyFromAssetFolder()
  {
    // Clearing the cached key makes builtInKey read the configuration file again.
    setBuiltInKeyForTesting({});
    // The asset folder of the build (TARVIK_ASSET_DIR) carries the shared configuration file.
    QCOMPARE(builtInKey().size(), 32);
  }

  // A key file that cannot be read is read again at the next use, until it can be; the failure is
  // logged once, and the log never holds a key.
  void keyFileReadAgainUntilItSucceeds()
  {
    QTemporaryDir assets;
    const QByteArray savedAssets = qgetenv("TARVIK_ASSET_DIR");
    // Points the asset folder at an empty temporary folder, so the first read finds no file.
    qputenv("TARVIK_ASSET_DIR", assets.path().toUtf8());
    setBuiltInKeyForTesting({});
    const QString config = assets.filePath(QStringLiteral("backend.json"));

    // The one warning allowed. failOnWarning then fails the test on any further warning, including
    // a second failure notice.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("backend.json.*read again at the next use")));
    QVERIFY(builtInKey().isEmpty());
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const QString sealed = encrypt("xyopen", kBuiltIn);
    // With no built-in key the sealed text comes back unchanged.
    QCOMPARE(decryptText(sealed), sealed);
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"other\":1}"); // there, but without the key
    file.close();
    // A file without shared_key is still a failure, and it is read again at the next call.
    QVERIFY(builtInKey().isEmpty());

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\"shared_key\":\"" + kBuiltIn.toUtf8() + "\"}");
    file.close();
    QCOMPARE(builtInKey(), kBuiltIn);
    QCOMPARE(decryptText(sealed), QStringLiteral("open"));
    QFile::remove(config); // kept once read
    QCOMPARE(builtInKey(), kBuiltIn);

    // Restores the environment and the fixed key for the tests that follow.
    qputenv("TARVIK_ASSET_DIR", savedAssets);
    setBuiltInKeyForTesting(kBuiltIn);
  }
};

TARVIK_TEST_GUILESS_MAIN(CryptoTest)
#include "tst_crypto.moc"

// The account request wrappers against the stand-in backend, and the backend's account rules:
// who may call what, how passwords are kept, the reset code.

#include "accounts_fixture.h"
#include "core/base/account_requests.h"
#include "core/base/api_client.h"
#include "support/test_main.h"

#include <QtTest>

using namespace tarvik;

// Lets data rows hold `Json`, as readEncrypted_data does.
Q_DECLARE_METATYPE(tarvik::Json)

namespace {

// Blocks until the request coroutine finishes and returns its answer.
Json waitJson(QCoro::Task<Json> task)
{
  return QCoro::waitFor(std::move(task));
}

// Falls back to -999 when the answer has no `code`, a value that matches neither 0 nor -2.
qint64 codeOf(const Json &answer)
{
  return jsonInt(jsonAt(answer, "code"), -999);
}

} // namespace

class AccountRequestsTest : public QObject {
  Q_OBJECT
  AccountsFixture f;

private slots:
  // Each test runs on a fresh backend; nothing carries over between rows.
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  // What admin.auth says in each state, read through the client's decryption.
  void authAnswer_data()
  {
    // Rows: with no administrator the status is 1; with an administrator but no token it is 0;
    // with a valid token it is 1 again, and only then does the answer name an administrator with
    // an id above 0.
    QTest::addColumn<bool>("withAdmin");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("adminIdAboveZero");
    QTest::newRow("no administrator yet") << false << false << 1 << false;
    QTest::newRow("administrator, no token") << true << false << 0 << false;
    QTest::newRow("administrator, valid token") << true << true << 1 << true;
  }
  void authAnswer()
  {
    QFETCH(bool, withAdmin);
    QFETCH(bool, withToken);
    QFETCH(int, status);
    QFETCH(bool, adminIdAboveZero);
    if (withAdmin)
      f.addAdminDirect(QStringLiteral("root"), QStringLiteral("pw-1"), QStringLiteral("root@example.com"));
    // The token is stored where the client's requests read it from.
    if (withToken)
      f.store->writeText(QStringLiteral("access_token"), f.loginDirect(QStringLiteral("root"), QStringLiteral("pw-1")));

    const Json answer = waitJson(checkAdminAuth());
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(jsonInt(jsonAt(answer, "status"), -1), status);
    // The backend reports this version in every state.
    QCOMPARE(jsonText(jsonAt(answer, "version")), QStringLiteral("26.07.05"));
    QCOMPARE(jsonInt(jsonAt(jsonAt(answer, "admin"), "id")) > 0, adminIdAboveZero);
    // A nonzero status always brings a token and a `uni_key`. Applying the key gives a
    // 32-character `sessionKey` equal to the backend's, so both sides hold the same key.
    if (status != 0) {
      QVERIFY(!jsonText(jsonAt(answer, "access_token")).isEmpty());
      QVERIFY(applySessionKey(jsonText(jsonAt(answer, "uni_key"))));
      QCOMPARE(sessionKey.size(), 32);
      QCOMPARE(f.backend->sessionKey(), sessionKey);
    }
  }

  void oldClientGetsForcedUpdate()
  {
    // `handle` bypasses the client. A client version older than the backend's gets -12 with a
    // message asking it to update.
    const auto answer = f.handle({{"method", "admin.auth"}, {"version", "25.12.31"}});
    QCOMPARE(answer["code"].get<int>(), -12);
    QVERIFY(!answer.value("msg", "").empty());
  }

  // Methods outside the open list need a logged-in administrator once one exists.
  void guard_data()
  {
    // Once an administrator exists, every method outside the open list answers -2 without a token,
    // including a second `admin.add`. Before that, `admin.search` passes, and `admin.get` passes
    // either way.
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("withAdmin");
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<int>("code");
    QTest::newRow("search without administrators") << "admin.search" << false << false << 0;
    QTest::newRow("search without token") << "admin.search" << true << false << -2;
    QTest::newRow("search with token") << "admin.search" << true << true << 0;
    QTest::newRow("role without token") << "admin.role.get" << true << false << -2;
    QTest::newRow("other area without token") << "host.search" << true << false << -2;
    QTest::newRow("admin.get is open") << "admin.get" << true << false << 0;
    QTest::newRow("second administrator without token") << "admin.add" << true << false << -2;
  }
  void guard()
  {
    QFETCH(QString, method);
    QFETCH(bool, withAdmin);
    QFETCH(bool, withToken);
    QFETCH(int, code);
    if (withAdmin)
      f.addAdminDirect(QStringLiteral("root"), QStringLiteral("pw-1"));
    // The request carries a user name, a password and an e-mail, so `admin.add` and `admin.get`
    // have fields to work on. The name `other` does not clash with root.
    standin::Json request{{"method", method.toStdString()}, {"username", "other"}, {"password", "x"}, {"email", ""}};
    if (withToken)
      request["access_token"] = f.loginDirect(QStringLiteral("root"), QStringLiteral("pw-1")).toStdString();
    const auto answer = f.handle(request);
    QCOMPARE(answer["code"].get<int>(), code);
    if (code == -2)
      QCOMPARE(QString::fromStdString(answer["msg"]), QStringLiteral("登录已失效，请重新登录"));
  }

  void loginKeepsPasswordsEncrypted()
  {
    f.addAdminDirect(QStringLiteral("root"), QStringLiteral("Secret-123"), QStringLiteral("root@example.com"));

    const Json wrong = waitJson(loginAdmin(QStringLiteral("root"), QStringLiteral("nope")));
    QVERIFY(codeOf(wrong) != 0);
    QCOMPARE(answerMessage(wrong), QStringLiteral("用户名或密码错误"));

    const Json answer = waitJson(loginAdmin(QStringLiteral("root"), QStringLiteral("Secret-123")));
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(jsonText(jsonAt(jsonAt(answer, "admin"), "username")), QStringLiteral("root"));
    // The key is applied before the token is stored, so the list request is signed in and its
    // passwords can be decrypted.
    QVERIFY(applySessionKey(jsonText(jsonAt(answer, "uni_key"))));
    f.store->writeText(QStringLiteral("access_token"), jsonText(jsonAt(answer, "access_token")));

    // The list hands the password back encrypted for this session only.
    const Json list = waitJson(searchAdmins());
    QCOMPARE(codeOf(list), 0);
    // The password in the list differs from the plain one but decrypts to it under this session's
    // key.
    const QString sent = jsonText(list["admin_list"][0]["password"]);
    QVERIFY(sent != QStringLiteral("Secret-123"));
    QCOMPARE(decryptText(sent, true), QStringLiteral("Secret-123"));

    // Nothing in the database holds the password or the token as they are.
    QSqlQuery rows(f.backend->database());
    // Stacks the admin rows and the token rows into one eight-column result, padding the four
    // token columns with zeros. Each cell is then checked for the plain password and for the raw
    // token.
    QVERIFY(rows.exec(QStringLiteral("SELECT * FROM admin UNION ALL SELECT token_hash, admin_id, session_key_enc, "
                                     "expires_at, 0, 0, 0, 0 FROM admin_token")));
    while (rows.next())
      for (int i = 0; i < 8; ++i) {
        QVERIFY(!rows.value(i).toString().contains(QStringLiteral("Secret-123")));
        QVERIFY(rows.value(i).toString() != jsonText(jsonAt(answer, "access_token")));
      }
  }

  // Failed logins slow the account down; they never lock its owner out.
  void repeatedFailedLoginsDoNotLockTheOwnerOut()
  {
    f.addAdminDirect(QStringLiteral("root"), QStringLiteral("right"));
    // Five wrong passwords in a row, then the right one must still be accepted.
    for (int i = 0; i < 5; ++i)
      QVERIFY(codeOf(waitJson(loginAdmin(QStringLiteral("root"), QStringLiteral("wrong")))) != 0);
    QCOMPARE(codeOf(waitJson(loginAdmin(QStringLiteral("root"), QStringLiteral("right")))), 0);
  }

  void passwordResetByMailedCode()
  {
    f.addAdminDirect(QStringLiteral("root"), QStringLiteral("old-pw"), QStringLiteral("root@example.com"));
    const QString oldToken = f.loginDirect(QStringLiteral("root"), QStringLiteral("old-pw"));

    // `admin.get` is open, so it answers without a stored token.
    const Json admin = waitJson(getAdmin());
    QCOMPARE(jsonText(jsonAt(jsonAt(admin, "admin"), "username")), QStringLiteral("root"));

    const Json sent = waitJson(sendPasswordResetCode(QStringLiteral("root")));
    QCOMPARE(codeOf(sent), 0);
    QCOMPARE(jsonText(jsonAt(sent, "to")), QStringLiteral("r***@example.com"));
    // A second request inside the minute is refused, as is one for an unknown user.
    QVERIFY(codeOf(waitJson(sendPasswordResetCode(QStringLiteral("root")))) != 0); // within the minute
    QVERIFY(codeOf(waitJson(sendPasswordResetCode(QStringLiteral("nobody")))) != 0);

    const QString code = f.lastMailedCode(QStringLiteral("root@example.com"));
    QCOMPARE(code.size(), 6);
    // A code sure to differ from the mailed one, chosen the same way as in the page test.
    const QString wrongCode = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    const Json refused = waitJson(resetAdminPassword(QStringLiteral("root"), QStringLiteral("new-pw"), wrongCode));
    QCOMPARE(answerMessage(refused), QStringLiteral("验证码错误或已过期"));
    QCOMPARE(codeOf(waitJson(resetAdminPassword(QStringLiteral("root"), QStringLiteral("new-pw"), code))), 0);
    // One code, one reset.
    QVERIFY(codeOf(waitJson(resetAdminPassword(QStringLiteral("root"), QStringLiteral("again"), code))) != 0);

    // After the reset the old password fails, the new one works, and a token issued before the
    // reset is refused with -2.
    QVERIFY(f.loginDirect(QStringLiteral("root"), QStringLiteral("old-pw")).isEmpty());
    QVERIFY(!f.loginDirect(QStringLiteral("root"), QStringLiteral("new-pw")).isEmpty());
    const auto stale = f.handle({{"method", "admin.search"}, {"access_token", oldToken.toStdString()}});
    QCOMPARE(stale["code"].get<int>(), -2);
  }

  void accountWithoutEmailCannotReset()
  {
    // The account has no e-mail, so the backend refuses to send a code and says why.
    f.addAdminDirect(QStringLiteral("root"), QStringLiteral("pw"));
    const Json answer = waitJson(sendPasswordResetCode(QStringLiteral("root")));
    QVERIFY(codeOf(answer) != 0);
    QVERIFY(!answerMessage(answer).isEmpty());
  }

  void updateAccount()
  {
    f.signInAdmin(QStringLiteral("root"), QStringLiteral("pw"));
    // Adding with an empty e-mail is accepted.
    const Json added = waitJson(addAdmin(QStringLiteral("editor"), QStringLiteral("pw2"), QString()));
    QVERIFY2(codeOf(added) == 0, qPrintable(answerMessage(added)));
    const qint64 editorId = jsonInt(jsonAt(jsonAt(added, "admin"), "id"));

    // Renaming to a name that is taken is refused, and so is `abc` as an e-mail, by the same rule
    // the first-administrator form uses.
    const Json clash = waitJson(updateAdmin(editorId, QStringLiteral("root"), QStringLiteral("pw2"), QString()));
    QCOMPARE(answerMessage(clash), QStringLiteral("用户名已存在"));
    const Json badMail =
        waitJson(updateAdmin(editorId, QStringLiteral("editor"), QStringLiteral("pw2"), QStringLiteral("abc")));
    QCOMPARE(answerMessage(badMail), QStringLiteral("请输入正确的邮箱账号"));

    const Json renamed = waitJson(updateAdmin(editorId, QStringLiteral("writer"), QStringLiteral("pw3"), QString()));
    QCOMPARE(codeOf(renamed), 0);
    QCOMPARE(jsonText(jsonAt(jsonAt(renamed, "admin"), "username")), QStringLiteral("writer"));
    // The answer hands the password back encrypted for the session; it decrypts to the new `pw3`.
    QCOMPARE(decryptText(jsonText(jsonAt(jsonAt(renamed, "admin"), "password")), true), QStringLiteral("pw3"));
    QCOMPARE(waitJson(searchAdmins())["admin_list"].size(), size_t(2));
  }

  // Reading the encrypted `data` of admin.auth / admin.login.
  void readEncrypted_data()
  {
    // A failed answer passes through unchanged. Missing `data`, data that does not decrypt under
    // the shared key, and data that decrypts to something other than an object all turn into the
    // fallback code, here -101, with the message 系统错误101.
    QTest::addColumn<Json>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    // Encrypts the way the backend does for the client, under the same shared key.
    const auto enc = [](const char *plain) {
      return standin::Backend::encryptForClient(QString::fromUtf8(plain), AccountsFixture::sharedKey).toStdString();
    };
    QTest::newRow("failure kept") << Json{{"code", -7}, {"msg", "停用"}} << -7 << QStringLiteral("停用");
    QTest::newRow("data missing") << Json{{"code", 0}, {"msg", "ok"}} << -101 << QStringLiteral("系统错误101");
    QTest::newRow("data not ours") << Json{{"code", 0}, {"data", "bm90IG91cnM="}} << -101
                                   << QStringLiteral("系统错误101");
    QTest::newRow("data not an object") << Json{{"code", 0}, {"data", enc("[1,2]")}} << -101
                                        << QStringLiteral("系统错误101");
    QTest::newRow("data read") << Json{{"code", 0}, {"data", enc("{\"status\":0}")}} << 0 << QString();
  }
  void readEncrypted()
  {
    QFETCH(Json, answer);
    QFETCH(int, code);
    QFETCH(QString, msg);
    // -101 is the code used when `data` cannot be read. The rows show its message carrying the
    // number 101.
    const Json read = readEncryptedAnswer(answer, -101);
    QCOMPARE(codeOf(read), qint64(code));
    QCOMPARE(answerMessage(read), msg);
    if (code == 0)
      QCOMPARE(jsonInt(jsonAt(read, "status"), -1), 0);
  }
};

TARVIK_TEST_GUILESS_MAIN(AccountRequestsTest)
#include "tst_account_requests.moc"

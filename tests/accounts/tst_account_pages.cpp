// The login page with its password reset, the first-administrator form and the user management
// page, driven as a user would against the stand-in backend.

#include "accounts_fixture.h"
#include "core/accounts/account_dialog.h"
#include "core/accounts/first_admin_alert.h"
#include "core/accounts/login_page.h"
#include "core/accounts/password_reset_dialog.h"
#include "core/accounts/register.h"
#include "core/accounts/user_management_page.h"
#include "core/base/account_requests.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/navigator.h"
#include "core/shell/route_table.h"
#include "support/held_answers.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace tarvik;

// Registers `Json` with Qt's meta-type system, which `QTest::addColumn<Json>` and `QFETCH(Json,
// …)` in forgotLink need to hold configs in data rows.
Q_DECLARE_METATYPE(tarvik::Json)

namespace {

// Types like a user: it clears the field's line edit, then sends the text key by key, so the field
// gets the same edit events as real typing. It fails the test when the editor is not a
// `QLineEdit`.
void type(TextInputField *field, const QString &text)
{
  auto *line = qobject_cast<QLineEdit *>(field->editor());
  QVERIFY(line);
  // Clearing first matters for fields that open already filled, such as the reset dialog's user
  // name or the remembered add form. Without it the typed text would be appended to what is there.
  line->clear();
  QTest::keyClicks(line, text);
}

// Returns the top dialog layer cast to `T`, or null when there is no layer or it is of another
// type. `QVERIFY(topDialog<X>())` therefore checks both that a dialog is open and what it is.
template <typename T>
T *topDialog()
{
  return qobject_cast<T *>(topDialogLayer());
}

} // namespace

// Each test gets a fresh backend in init() and leaves through cleanup(). Cleanup closes every page
// and dialog, stops the backend and drops the URL hook, so no state carries from one test to the
// next.
class AccountPagesTest : public QObject {
  Q_OBJECT
  AccountsFixture f;

  // `pushAndRemoveUntil` drops the stack down to the login page, whatever an earlier step left
  // open. The cast yields null if the route brought up some other page.
  LoginPage *openLogin()
  {
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/login"));
    return qobject_cast<LoginPage *>(Navigator::instance()->currentPage());
  }

  UserManagementPage *openUsers()
  {
    // Opens the user management route the same way; callers QVERIFY the result because the cast is
    // null for any other page.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/setting/admin"));
    auto *page = qobject_cast<UserManagementPage *>(Navigator::instance()->currentPage());
    if (page) // every test here has an account: the first load has come in when the list is filled
      (void)QTest::qWaitFor([page] { return !page->accounts()->isEmpty() && !isOverlayShown(); });
    return page;
  }

private slots:
  // Routes are registered once for the whole run; openLogin and openUsers rely on them resolving.
  void initTestCase()
  {
    registerCorePages();
    registerAccountPages();
  }

  void init()
  {
    // Each test starts on a fresh backend. Once the loading overlay is hidden and gone, the first
    // overlay a test sees is its own toast.
    f.start();
    hideLoading();
    QTRY_VERIFY(!isOverlayShown());
  }

  void cleanup()
  {
    // Pages and dialogs are closed before the backend stops.
    testing::closeEverything();
    f.stop();
    // forgotLink installs a hook that captures a local string by reference. Resetting it here
    // keeps that lambda from outliving the test and from catching URLs in later tests.
    setUrlOpenerForTests(nullptr);
  }

  // ---- login ----

  void loginChecksFieldsFirst_data()
  {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("usernameRed");
    QTest::newRow("both empty") << QString() << QString() << QStringLiteral("请输入用户名") << true;
    QTest::newRow("password empty") << QStringLiteral("root") << QString() << QStringLiteral("请输入密码") << false;
  }
  void loginChecksFieldsFirst()
  {
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, toast);
    QFETCH(bool, usernameRed);
    QList<standin::Json> sent;
    // Every `admin.login` request reaching the backend lands in `sent`. If it stays empty, the
    // empty-field checks ran on the client before any request was made.
    f.record(QStringLiteral("admin.login"), &sent);
    LoginPage *page = openLogin();
    QVERIFY(page);
    type(page->usernameField(), username);
    type(page->passwordField(), password);
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    // The toast appears after the click has been handled, so the kind is polled rather than read
    // once.
    QTRY_COMPARE(overlayKind(), OverlayKind::NoticeToast);
    QCOMPARE(overlayText(), toast);
    QCOMPARE(page->usernameField()->isInvalid(), usernameRed);
    QCOMPARE(page->passwordField()->isInvalid(), !usernameRed);
    QVERIFY(sent.isEmpty());
  }

  // The caret waits in the user name when the login page comes up.
  void loginFocusesUserName()
  {
    LoginPage *page = openLogin();
    QVERIFY(page);
    // Keyboard focus only lands in an active window, so the window is activated first and the
    // focus check is polled while the window system catches up.
    page->window()->activateWindow();
    QTRY_VERIFY(page->usernameField()->editor()->hasFocus());
  }

  void loginWithWrongPasswordStays()
  {
    // The account is written straight into the backend, so only the login itself goes through the
    // page.
    f.addAdminDirect(QStringLiteral("root"), QStringLiteral("right-pw"));
    LoginPage *page = openLogin();
    type(page->usernameField(), QStringLiteral("root"));
    type(page->passwordField(), QStringLiteral("wrong-pw"));
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    QTRY_COMPARE(overlayKind(), OverlayKind::NoticeToast);
    QCOMPARE(overlayText(), QStringLiteral("用户名或密码错误"));
    // A refused login leaves the user on the same page with both entries intact, and writes no
    // `access_token` to the store.
    QCOMPARE(Navigator::instance()->currentPage(), page);
    QCOMPARE(page->usernameField()->text(), QStringLiteral("root"));
    QCOMPARE(page->passwordField()->text(), QStringLiteral("wrong-pw"));
    QVERIFY(!f.store->readText(QStringLiteral("access_token")).has_value());
  }

  void loginRestartsAtHome()
  {
    f.addAdminDirect(QStringLiteral("root"), QStringLiteral("right-pw"));
    LoginPage *page = openLogin();
    type(page->usernameField(), QStringLiteral("root"));
    type(page->passwordField(), QStringLiteral("right-pw"));
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    // A successful login restarts navigation at the home placeholder with a stack depth of 1, so
    // nothing leads back to the login page.
    QTRY_VERIFY(Navigator::instance()->currentPage()->inherits("tarvik::PlaceholderPage"));
    QCOMPARE(Navigator::instance()->depth(), 1);
    QCOMPARE(jsonText(jsonAt(GlobalState::currentAdmin, "username")), QStringLiteral("root"));
    // The session key applied from the login answer has 32 characters.
    QCOMPARE(sessionKey.size(), 32);
    // The stored token is a valid one: the check of the next home page logs in with it.
    const Json auth = QCoro::waitFor(checkAdminAuth());
    // Status 1 with an administrator present means the stored token was accepted; without a token,
    // authAnswer shows status 0.
    QCOMPARE(jsonInt(jsonAt(auth, "status"), -1), 1);
  }

  // A login whose session key cannot be derived leaves no token and no administrator behind.
  void loginWithUnusableKeyKeepsNothing()
  {
    // The replaced login handler encrypts its answer under the shared key, so decrypting it
    // succeeds. The failure comes only from `uni_key`, which cannot serve as a session key.
    f.backend->registry().replace(QStringLiteral("admin.login"), [](standin::Call &) {
      const standin::Json data{
          {"access_token", "tok"}, {"uni_key", "not-a-key"}, {"admin", {{"id", 1}, {"username", "root"}}}};
      return standin::ok(
          {{"data", standin::Backend::encryptForClient(QString::fromStdString(data.dump()), AccountsFixture::sharedKey)
                        .toStdString()}});
    });
    LoginPage *page = openLogin();
    type(page->usernameField(), QStringLiteral("root"));
    type(page->passwordField(), QStringLiteral("pw"));
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    // The assertions after the error toast check that neither the token nor `currentAdmin` was
    // kept, and that the page did not move.
    QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
    QCOMPARE(overlayText(), QStringLiteral("系统初始化错误02"));
    QVERIFY(!f.store->readText(QStringLiteral("access_token")).has_value());
    QCOMPARE(jsonInt(jsonAt(GlobalState::currentAdmin, "id")), 0);
    QCOMPARE(Navigator::instance()->currentPage(), page);
  }

  // Which "忘记密码?" the page offers.
  void forgotLink_data()
  {
    // Three cases. When `open_user_api` is on and a `site_url` is set, the link opens that address
    // with `?pwd=forget` appended. When the address is empty, the link is hidden. When
    // `open_user_api` is off, the link opens the local reset dialog.
    QTest::addColumn<Json>("config");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("opens");
    QTest::newRow("accounts online") << Json{{"open_user_api", true}, {"site_url", "https://example.com/u"}} << true
                                     << QStringLiteral("https://example.com/u?pwd=forget");
    QTest::newRow("online without address") << Json{{"open_user_api", true}, {"site_url", ""}} << false << QString();
    QTest::newRow("local reset") << Json{{"open_user_api", false}} << true << QString();
  }
  void forgotLink()
  {
    QFETCH(Json, config);
    QFETCH(bool, shown);
    QFETCH(QString, opens);
    // The config is set before the login page is opened.
    GlobalState::backendConfig = config;
    QString opened;
    // Opening a URL is diverted into `opened`, so no browser starts. Returning true reports the
    // opening as successful.
    setUrlOpenerForTests([&opened](const QUrl &url) {
      opened = url.toString();
      return true;
    });
    // The account has an e-mail, so the local reset case has an account it can mail a code to.
    f.addAdminDirect(QStringLiteral("root"), QStringLiteral("pw"), QStringLiteral("root@example.com"));
    LoginPage *page = openLogin();
    QCOMPARE(page->forgotLink() != nullptr, shown);
    if (!shown)
      return;
    // The link's action is called directly rather than clicked.
    page->forgotPassword();
    if (!opens.isEmpty()) {
      QTRY_COMPARE(opened, opens);
      // Opening the external address shows no dialog of its own.
      QVERIFY(!topDialogLayer());
    } else {
      QTRY_VERIFY(topDialog<PasswordResetDialog>());
      // Nothing was typed on the login page, yet the dialog comes up with `root` in its user name
      // field.
      QCOMPARE(topDialog<PasswordResetDialog>()->usernameField()->text(), QStringLiteral("root"));
    }
  }

  // The code link counts down after a sent code; closing the dialog ends the countdown.
  void resetCodeCountdown()
  {
    f.addAdminDirect(QStringLiteral("root"), QStringLiteral("old-pw"), QStringLiteral("root@example.com"));
    // The guard turns null if done() deletes the dialog, so every later check accepts either a
    // deleted dialog or one that has stopped.
    auto *dialog = new PasswordResetDialog(Json{{"username", "root"}});
    QPointer<PasswordResetDialog> guard(dialog);
    openDialogLayer(dialog);
    QCOMPARE(dialog->codeLinkText(), QStringLiteral("发送邮箱验证码"));

    dialog->sendCode();
    QTRY_COMPARE(overlayKind(), OverlayKind::NoticeToast);
    QCOMPARE(overlayText(), QStringLiteral("验证码已发送至：r***@example.com"));
    QVERIFY(dialog->isCounting());
    // About one second after sending, the link reads 59s. The 2000 ms timeout leaves room for the
    // first tick.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->codeLinkText(), QStringLiteral("重新获取(59s)"), 2000);

    // A second press inside the minute is refused at once, without a backend call, so the toast is
    // compared without polling. The remaining seconds sit in the 50s, for example 58, so only the
    // prefix and the suffix are checked.
    dialog->sendCode(); // a second press within the minute
    QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
    QVERIFY(overlayText().startsWith(QStringLiteral("请5")));
    QVERIFY(overlayText().endsWith(QStringLiteral("s后重试")));

    // Closing must stop the countdown timer, whether the dialog is then deleted or merely done.
    dialog->done();
    QVERIFY(!guard || !guard->isCounting());
    // A fresh dialog starts idle: the countdown belongs to the dialog and is not carried over from
    // the closed one.
    auto *again = new PasswordResetDialog(Json{{"username", "root"}});
    openDialogLayer(again);
    QCOMPARE(again->codeLinkText(), QStringLiteral("发送邮箱验证码"));
    QCOMPARE(again->countdown(), PasswordResetDialog::idleCountdown);
    again->done();
  }

  void resetPasswordWithCode()
  {
    f.addAdminDirect(QStringLiteral("root"), QStringLiteral("old-pw"), QStringLiteral("root@example.com"));
    auto *dialog = new PasswordResetDialog(Json{{"username", "root"}});
    QPointer<PasswordResetDialog> guard(dialog);
    openDialogLayer(dialog);
    dialog->sendCode();
    QTRY_COMPARE(overlayKind(), OverlayKind::NoticeToast);
    // A toast blocks input, so it is dismissed and the test waits for it to vanish before typing.
    tapOverlay();
    QTRY_VERIFY(!isOverlayShown()); // the page takes input again once the toast has faded

    // Picks a code that is certain to differ from the mailed one. It is 111111 if the mail
    // happened to hold 000000, and 000000 otherwise.
    type(dialog->codeField(), QStringLiteral("000000") == f.lastMailedCode(QStringLiteral("root@example.com"))
                                  ? QStringLiteral("111111")
                                  : QStringLiteral("000000"));
    type(dialog->passwordField(), QStringLiteral("new-pw"));
    QVERIFY(pressDialogButton(QStringLiteral("重设密码")));
    QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
    QCOMPARE(overlayText(), QStringLiteral("验证码错误或已过期"));
    QVERIFY(guard && !guard->isDone()); // a refused reset keeps the dialog
    tapOverlay();
    QTRY_VERIFY(!isOverlayShown()); // the page takes input again once the toast has faded

    // The real code is read from the outbox mail the backend keeps instead of sending it.
    type(dialog->codeField(), f.lastMailedCode(QStringLiteral("root@example.com")));
    QVERIFY(pressDialogButton(QStringLiteral("重设密码")));
    QTRY_COMPARE(overlayKind(), OverlayKind::SuccessToast);
    QCOMPARE(overlayText(), QStringLiteral("密码重置成功"));
    // The dialog closes only after the success answer has been handled, so its closing is polled.
    QTRY_VERIFY(!guard || guard->isDone());
    // `loginDirect` yields an empty string on refusal, so a non-empty token proves the new
    // password is in force.
    QVERIFY(!f.loginDirect(QStringLiteral("root"), QStringLiteral("new-pw")).isEmpty());
  }

  // ---- first administrator ----

  void firstAdminChecks_data()
  {
    QTest::addColumn<QStringList>("entries"); // user name, password, repetition, e-mail
    QTest::addColumn<QString>("toast");
    // Index into the order of the fields list below: user name 0, password 1, repetition 2, e-mail
    // 3.
    QTest::addColumn<int>("redField");
    QTest::newRow("no user name") << QStringList{"", "pw", "pw", "a@b"} << QStringLiteral("请输入用户名") << 0;
    QTest::newRow("no password") << QStringList{"root", "", "", "a@b"} << QStringLiteral("请输入密码") << 1;
    QTest::newRow("no repetition") << QStringList{"root", "pw", "", "a@b"} << QStringLiteral("请再输入一次密码") << 2;
    // Both passwords are filled in, yet the repetition field, index 2, is the one flagged. Each
    // row breaks one rule, and that rule's field alone turns red.
    QTest::newRow("different passwords") << QStringList{"root", "pw", "pw2", "a@b"}
                                         << QStringLiteral("两次输入的密码不一致") << 2;
    QTest::newRow("no e-mail") << QStringList{"root", "pw", "pw", ""} << QStringLiteral("请输入邮箱") << 3;
    QTest::newRow("e-mail without @") << QStringList{"root", "pw", "pw", "abc"}
                                      << QStringLiteral("请输入正确的邮箱账号") << 3;
  }
  void firstAdminChecks()
  {
    QFETCH(QStringList, entries);
    QFETCH(QString, toast);
    QFETCH(int, redField);
    QList<standin::Json> sent;
    f.record(QStringLiteral("admin.add"), &sent);
    auto *alert = new FirstAdminAlert;
    openDialogLayer(alert);
    const QList<TextInputField *> fields{alert->usernameField(), alert->passwordField(), alert->repeatField(),
                                         alert->emailField()};
    for (int i = 0; i < 4; ++i)
      type(fields[i], entries[i]);
    QVERIFY(pressDialogButton(QStringLiteral("保存")));
    QTRY_COMPARE(overlayText(), toast);
    // Only the field named by the row is marked; the other three stay clear.
    for (int i = 0; i < 4; ++i)
      QCOMPARE(fields[i]->isInvalid(), i == redField);
    QVERIFY(sent.isEmpty());
    // A failed check keeps the alert on top, and no `admin.add` request was sent.
    QCOMPARE(topDialogLayer(), alert);
  }

  void firstAdminEmailRule_data()
  {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valid");
    // The e-mail rule asks only for an `@`, so `a@` passes and `abc` fails. `checkEmail` returns a
    // message only on failure.
    QTest::newRow("a@") << QStringLiteral("a@") << true;
    QTest::newRow("abc") << QStringLiteral("abc") << false;
  }
  void firstAdminEmailRule()
  {
    QFETCH(QString, email);
    QFETCH(bool, valid);
    QCOMPARE(!FirstAdminAlert::checkEmail(email).has_value(), valid);
  }

  // The save closes the alert and leads to the login; 取消 pressed while the save runs is refused,
  // as the close road of every dialog is.
  void firstAdminSaved()
  {
    f.store->writeText(QStringLiteral("access_token"), QStringLiteral("anonymous"));
    // Held answers keep the `admin.add` reply back until release(), so the test can act while the
    // save is still running.
    HeldAnswers held;
    held.hold(f, QStringLiteral("admin.add"));
    showFirstAdminAlert();
    auto *alert = topDialog<FirstAdminAlert>();
    QVERIFY(alert);
    QPointer<FirstAdminAlert> guard(alert);
    type(alert->usernameField(), QStringLiteral("root"));
    type(alert->passwordField(), QStringLiteral("pw-1"));
    type(alert->repeatField(), QStringLiteral("pw-1"));
    type(alert->emailField(), QStringLiteral("root@example.com"));
    // `/login` is pushed before saving; after the save the stack holds only the home placeholder.
    Navigator::instance()->push(QStringLiteral("/login"));
    QVERIFY(pressDialogButton(QStringLiteral("保存")));
    // Waiting until the backend has the call makes sure the 取消 press below lands while the save is
    // running.
    QTRY_COMPARE(held.calls(), 1);
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    // The result is stored and verified only after release(). A failing QVERIFY returns at once,
    // and checking first would leave the call held.
    const bool stayed = testing::staysTrueFor(50, [&] { return guard && !guard->isDone(); });
    held.release();
    QVERIFY(stayed);
    QTRY_VERIFY(!guard || guard->isDone());
    QVERIFY(!f.store->readText(QStringLiteral("access_token")).has_value());
    QVERIFY(Navigator::instance()->currentPage()->inherits("tarvik::PlaceholderPage"));
    QCOMPARE(Navigator::instance()->depth(), 1);
    QVERIFY(!f.loginDirect(QStringLiteral("root"), QStringLiteral("pw-1")).isEmpty());
  }

  void firstAdminRefusedKeepsEntries()
  {
    f.addAdminDirect(QStringLiteral("someone"), QStringLiteral("pw")); // now a login is needed to add
    auto *alert = new FirstAdminAlert;
    openDialogLayer(alert);
    type(alert->usernameField(), QStringLiteral("root"));
    type(alert->passwordField(), QStringLiteral("pw-1"));
    type(alert->repeatField(), QStringLiteral("pw-1"));
    type(alert->emailField(), QStringLiteral("root@example.com"));
    QVERIFY(pressDialogButton(QStringLiteral("保存")));
    QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
    // The refusal carries the backend's not-logged-in message, the same one the guard test expects
    // for code -2.
    QCOMPARE(overlayText(), QStringLiteral("登录已失效，请重新登录"));
    QCOMPARE(topDialogLayer(), alert);
    QCOMPARE(alert->usernameField()->text(), QStringLiteral("root"));
    QCOMPARE(alert->emailField()->text(), QStringLiteral("root@example.com"));
  }

  // ---- user management ----

  void addRemembersEntries()
  {
    // Creates root and signs it in, so the list starts with one card.
    f.signInAdmin(QStringLiteral("root"), QStringLiteral("pw"));
    UserManagementPage *page = openUsers();
    QVERIFY(page);
    QCOMPARE(page->grid()->cardCount(), 1);

    page->addAccount();
    auto *dialog = topDialog<AccountDialog>();
    QVERIFY(dialog);
    type(dialog->usernameField(), QStringLiteral("editor"));
    type(dialog->passwordField(), QStringLiteral("pw-2"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // The grid grows once the list has reloaded, and the dialog closes on success.
    QTRY_COMPARE(page->grid()->cardCount(), 2);
    QVERIFY(!topDialogLayer());

    // The add form opens again with what was entered last.
    page->addAccount();
    dialog = topDialog<AccountDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->usernameField()->text(), QStringLiteral("editor"));
    QCOMPARE(dialog->passwordField()->text(), QStringLiteral("pw-2"));
  }

  // A refused save keeps the dialog and what was typed; the list keeps its record until a save
  // succeeds, and then shows the backend's.
  void editFailsThenSucceeds()
  {
    f.signInAdmin(QStringLiteral("root"), QStringLiteral("pw"));
    // With an administrator present, adding needs a login, so root's token is passed; `{}` leaves
    // the e-mail empty.
    f.addAdminDirect(QStringLiteral("editor"), QStringLiteral("pw-2"), {},
                     f.loginDirect(QStringLiteral("root"), QStringLiteral("pw")));
    UserManagementPage *page = openUsers();
    QCOMPARE(page->grid()->cardCount(), 2);
    // Row 1 is taken to be the second account, `editor`, with root in row 0.
    const Json before = page->accounts()->at(1);

    page->editAccount(jsonInt(before["id"]));
    auto *dialog = topDialog<AccountDialog>();
    QVERIFY(dialog);
    QPointer<AccountDialog> guard(dialog);
    QCOMPARE(dialog->passwordField()->text(), QStringLiteral("pw-2")); // decrypted for editing
    type(dialog->usernameField(), QStringLiteral("root"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
    QCOMPARE(overlayText(), QStringLiteral("用户名已存在"));
    QVERIFY(guard && !guard->isDone());
    QCOMPARE(dialog->usernameField()->text(), QStringLiteral("root"));
    // After the refused save, the listed record still equals what was loaded.
    QCOMPARE(page->accounts()->at(1), before);
    tapOverlay();
    QTRY_VERIFY(!isOverlayShown()); // the page takes input again once the toast has faded

    type(dialog->usernameField(), QStringLiteral("writer"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_VERIFY(!guard || guard->isDone());
    // The list reloads after the save, so the new name is polled for.
    QTRY_COMPARE(jsonText(page->accounts()->at(1)["username"]), QStringLiteral("writer"));
    // The password was not changed, so `pw-2` still opens the renamed account.
    QVERIFY(!f.loginDirect(QStringLiteral("writer"), QStringLiteral("pw-2")).isEmpty());
  }

  void cancelledEditLeavesList()
  {
    f.signInAdmin(QStringLiteral("root"), QStringLiteral("pw"));
    // Passwords come encrypted afresh with every load: the records are compared without them.
    const auto withoutPasswords = [](Json accounts) {
      for (Json &record : accounts)
        record.erase("password");
      return accounts;
    };
    UserManagementPage *page = openUsers();
    const Json before = withoutPasswords(page->accounts()->rows());
    page->editAccount(jsonInt(page->accounts()->at(0)["id"]));
    auto *dialog = topDialog<AccountDialog>();
    type(dialog->usernameField(), QStringLiteral("changed"));
    type(dialog->passwordField(), QStringLiteral("changed"));
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    QTRY_VERIFY(!topDialogLayer());
    // Holds for 100 ms, so even a late reload would have to show the same records.
    QVERIFY(testing::staysTrueFor(100, [&] { return withoutPasswords(page->accounts()->rows()) == before; }));
  }

  // What an unchanged edit sends back: the stored password decrypted, and an e-mail even when the
  // record has none; a password that does not decrypt is never sent back.
  void editSends_data()
  {
    QTest::addColumn<bool>("keyMatches");
    QTest::addColumn<QString>("shownPassword");
    QTest::newRow("password decrypts") << true << QStringLiteral("pw-2");
    QTest::newRow("password does not decrypt") << false << QString();
  }
  void editSends()
  {
    QFETCH(bool, keyMatches);
    QFETCH(QString, shownPassword);
    f.signInAdmin(QStringLiteral("root"), QStringLiteral("pw"));
    f.addAdminDirect(QStringLiteral("editor"), QStringLiteral("pw-2"), {},
                     f.loginDirect(QStringLiteral("root"), QStringLiteral("pw")));
    // A backend whose records carry no e-mail, and, in the second row, a password that is no
    // cipher text at all (one made under another key would still open, as garbage, once in 256).
    const standin::Handler search = *f.backend->registry().find(QStringLiteral("admin.search"));
    f.backend->registry().replace(QStringLiteral("admin.search"), [search, keyMatches](standin::Call &call) {
      standin::Json answer = search(call);
      // Every record loses its e-mail. In the second row its password is also replaced by text
      // that does not decrypt.
      for (auto &record : answer["admin_list"]) {
        record.erase("email");
        if (!keyMatches)
          record["password"] = "AAAA";
      }
      return answer;
    });
    QList<standin::Json> sent;
    f.record(QStringLiteral("admin.update"), &sent);

    UserManagementPage *page = openUsers();
    page->editAccount(jsonInt(page->accounts()->at(1)["id"]));
    auto *dialog = topDialog<AccountDialog>();
    QVERIFY(dialog);
    // A password that does not decrypt is shown empty, not as garbage.
    QCOMPARE(dialog->passwordField()->text(), shownPassword);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // An empty password stops at the client's check, so no update reaches the backend.
    if (!keyMatches) {
      QTRY_COMPARE(overlayText(), QStringLiteral("请输入密码"));
      QVERIFY(sent.isEmpty());
      return;
    }
    QTRY_COMPARE(sent.size(), 1);
    // The update carries the decrypted plain password, not the cipher text from the list.
    QCOMPARE(QString::fromStdString(sent[0]["password"]), QStringLiteral("pw-2"));
    // The `email` key is sent as an empty string even though the record had none.
    QVERIFY(sent[0].contains("email"));
    QCOMPARE(QString::fromStdString(sent[0]["email"]), QString());
  }

  // Accounts are added and edited here, never deleted: the edit form has no 删除.
  void editFormOffersNoDelete()
  {
    f.signInAdmin(QStringLiteral("root"), QStringLiteral("pw"));
    f.addAdminDirect(QStringLiteral("editor"), QStringLiteral("pw-2"), {},
                     f.loginDirect(QStringLiteral("root"), QStringLiteral("pw")));
    UserManagementPage *page = openUsers();
    page->editAccount(jsonInt(page->accounts()->at(1)["id"]));
    auto *dialog = topDialog<AccountDialog>();
    QVERIFY(dialog);
    QVERIFY(findButton(dialog, QStringLiteral("提交")));
    QVERIFY(!findButton(dialog, QStringLiteral("删除")));
  }

  void logOutFromPage()
  {
    f.signInAdmin(QStringLiteral("root"), QStringLiteral("pw"));
    UserManagementPage *page = openUsers();
    // Asks for confirmation first; nothing is cleared until 退出 is pressed.
    page->confirmLogOut();
    QTRY_VERIFY(topDialogLayer());
    QVERIFY(pressDialogButton(QStringLiteral("退出")));
    // After logging out, the app is back at home with no token, an administrator id of 0 and an
    // empty session key.
    QTRY_VERIFY(Navigator::instance()->currentPage()->inherits("tarvik::PlaceholderPage"));
    QVERIFY(!f.store->readText(QStringLiteral("access_token")).has_value());
    QCOMPARE(jsonInt(jsonAt(GlobalState::currentAdmin, "id")), 0);
    QVERIFY(sessionKey.isEmpty());
  }
};

TARVIK_TEST_MAIN(AccountPagesTest)
#include "tst_account_pages.moc"

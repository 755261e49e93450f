// The server edit dialog, the key-pair dialog, the panel account alert and the Cloudflare page,
// driven as a user would against the stand-in backend.

#include "core/base/api_client.h"
#include "core/base/crypto.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/card_list_page.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/route_table.h"
#include "servers/brute_force_dialog.h"
#include "servers/bt_account_bind_form.h"
#include "servers/bt_account_memory.h"
#include "servers/bt_panel_dialogs.h"
#include "servers/bt_panel_login_dialog.h"
#include "servers/cdn_account_dialog.h"
#include "servers/cdn_account_page.h"
#include "servers/key_pair_edit_dialog.h"
#include "servers/key_pair_list_page.h"
#include "servers/register.h"
#include "servers/server_edit_dialog.h"
#include "servers_list/servers_fixture.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace tarvik;

namespace {

// Casts the topmost dialog layer to T. The result is null both when no layer is open and when the
// top layer is some other type, so a QTRY_VERIFY on it waits for that particular dialog and not
// for whatever opens first.
template <typename T>
T *topDialog()
{
  return qobject_cast<T *>(topDialogLayer());
}

// Looks for the first T anywhere below the top layer. This is for widgets such as
// BtAccountBindForm that sit inside an alert rather than being the layer itself. Returns null when
// no layer is open.
template <typename T>
T *inTopLayer()
{
  QWidget *top = topDialogLayer();
  return top ? top->findChild<T *>() : nullptr;
}

// A new key-pair dialog named "office", against `f` started with its "ssh.add" calls counted.
KeyPairEditDialog *openNewKeyPair(ServersFixture &f, int *adds, QCoro::Task<std::optional<Json>> *task)
{
  // The counter is registered before the dialog opens, so every ssh.add sent while it is shown is
  // counted by the caller.
  f.countCalls(QStringLiteral("ssh.add"), adds);
  *task = showKeyPairEditDialog(nullptr);
  // Returns null instead of failing, since QVERIFY only works in void functions. Each caller
  // checks the returned pointer with QVERIFY itself.
  if (!QTest::qWaitFor([] { return topDialog<KeyPairEditDialog>() != nullptr; }))
    return nullptr;
  KeyPairEditDialog *dialog = topDialog<KeyPairEditDialog>();
  // The name is filled in here, so every caller's saved record is expected to carry the name
  // "office".
  dialog->nameField()->setText(QStringLiteral("office"));
  return dialog;
}

QString cardEmails(CdnAccountPage *page)
{
  QStringList emails;
  for (QWidget *card : page->grid()->cards())
    if (auto *label = card->findChild<TextLabel *>(QStringLiteral("cdnAccount")))
      emails << label->text().remove(QChar(0x200B));
  return emails.join(u',');
}

} // namespace

// Qt Test runs each private slot as a test. The one ServersFixture is started in init() and
// stopped in cleanup() around every test function and every data row. Counters registered with
// countCalls and answers set with answerWith therefore apply to a single run.
class ServerDialogsTest : public QObject {
  Q_OBJECT
  ServersFixture f;

private slots:
  // Runs once before all tests. It sets the 1024x750 window that keyPairCardShowsTheWholeDate
  // restores after resizing. It also registers the pages and routes that the later navigation to
  // "/site/rsa" and "/site/cdn" relies on.
  void initTestCase()
  {
    MainWindow::instance()->resize(1024, 750);
    registerCorePages();
    registerKeyAndCdnRoutes();
  }

  // Starts the fixture before each test function and each data row; cleanup stops it afterwards.
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  // A new Chinese-edition server: the backend asks for a panel account (-10), the alert checks
  // and remembers it, and the second "host.add" carries the phone number.
  void addServerThroughPanelBinding()
  {
    // Expected totals after the flow: two host.add calls (the refused one and the resubmission),
    // one account check, and no separate panel binding.
    int adds = 0, checks = 0, binds = 0;
    f.countCalls(QStringLiteral("host.add"), &adds);
    f.countCalls(QStringLiteral("bt.account.check"), &checks);
    f.countCalls(QStringLiteral("host.bt.bind"), &binds);

    auto task = showServerEditDialog(nullptr);
    QTRY_VERIFY(topDialog<ServerEditDialog>());
    ServerEditDialog *dialog = topDialog<ServerEditDialog>();
    // Waits out any overlay shown while the dialog loads, so that no button press below lands on
    // it.
    QVERIFY(testing::settleOverlay());
    QCOMPARE(dialog->title(), QStringLiteral("添加服务器"));
    QCOMPARE(dialog->authMode(), QStringLiteral("pwd"));
    dialog->addressField()->setText(QStringLiteral(" 10.1.2.3 "));
    dialog->portField()->setText(QStringLiteral("2222"));
    dialog->passwordField()->setText(QStringLiteral(" pw with blanks "));
    testing::saveShot(QStringLiteral("server_edit_dialog.png"));

    // Counts presses of the agreement prompt. Every submission of host.add shows it, so the
    // panel-account round trip makes two.
    int agreements = 0;
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QVERIFY(testing::pressWhenShown(QStringLiteral("同意并开始配置")));
    ++agreements;

    // After the first host.add is refused for a panel account, the bind form appears inside an
    // alert on the top layer.
    QTRY_VERIFY(inTopLayer<BtAccountBindForm>());
    auto *form = inTopLayer<BtAccountBindForm>();
    form->phoneField()->setText(QStringLiteral("13800000000"));
    form->passwordField()->setText(QStringLiteral("bt-pass"));
    // 绑定 checks the account (bt.account.check) and then resubmits host.add with it, which brings
    // the agreement prompt a second time.
    QVERIFY(pressDialogButton(QStringLiteral("绑定")));

    QVERIFY(testing::pressWhenShown(QStringLiteral("同意并开始配置")));
    ++agreements;
    // Runs the event loop until the dialog's coroutine returns the saved host.
    const std::optional<Json> host = QCoro::waitFor(std::move(task));

    QVERIFY(host && host->is_object());
    QCOMPARE(agreements, 2);
    QCOMPARE(adds, 2);
    QCOMPARE(checks, 1);
    // No host.bt.bind call: the panel account travels inside the second host.add instead.
    QCOMPARE(binds, 0);
    QCOMPARE((*host)["name"], "10.1.2.3");
    QCOMPARE((*host)["port"], 2222);
    QCOMPARE((*host)["bt_username"], "13800000000");
    // The saved password is encrypted. decryptText with true returns it exactly as typed, inner
    // and outer blanks included.
    QCOMPARE(decryptText(jsonText((*host)["password"]), true), QStringLiteral(" pw with blanks "));
    // Remembered for next time, the password in the secret store only.
    QCOMPARE(jsonText(jsonAt(f.store->readJson(btAccountKey), "username")), QStringLiteral("13800000000"));
    // The plain JSON entry holds an empty password, while the secret store holds the real one.
    QCOMPARE(jsonText(jsonAt(f.store->readJson(btAccountKey), "password")), QString());
    QCOMPARE(f.store->readSecret(btAccountSecretName).value_or(QString()), QStringLiteral("bt-pass"));
  }

  // Each row pairs an input with the exact toast it must raise. Examples are an address with
  // zero-padded octets, and ports of 0, 65536 or letters, all outside the whole numbers 1 to
  // 65535.
  void serverFormRefusesBadInput_data()
  {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("toast");
    QTest::newRow("leading zeros") << "192.168.001.010"
                                   << "22"
                                   << "服务器IP格式错误:192.168.001.010";
    QTest::newRow("port 0") << "1.2.3.4"
                            << "0"
                            << "端口必须是1到65535之间的整数";
    QTest::newRow("port 65536") << "1.2.3.4"
                                << "65536"
                                << "端口必须是1到65535之间的整数";
    QTest::newRow("port letters") << "1.2.3.4"
                                  << "ssh"
                                  << "端口必须是1到65535之间的整数";
  }

  // A refused form must leave no trace: no agreement prompt, the same dialog still on top, and no
  // host.add sent.
  void serverFormRefusesBadInput()
  {
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, toast);
    int adds = 0;
    f.countCalls(QStringLiteral("host.add"), &adds);
    auto task = showServerEditDialog(nullptr);
    QTRY_VERIFY(topDialog<ServerEditDialog>());
    QVERIFY(testing::settleOverlay());
    ServerEditDialog *dialog = topDialog<ServerEditDialog>();
    dialog->addressField()->setText(address);
    dialog->portField()->setText(port);
    dialog->passwordField()->setText(QStringLiteral("pw"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // QTRY_COMPARE polls until the toast appears, because the check may finish after the press
    // returns.
    QTRY_COMPARE(overlayText(), toast);
    QVERIFY(!findButton(topDialogLayer(), QStringLiteral("同意并开始配置")));
    QCOMPARE(topDialog<ServerEditDialog>(), dialog);
    QCOMPARE(adds, 0);
  }

  // Editing works on a copy, opens in key-pair mode for a record without a password, keeps the
  // panel boxes locked and sends "host.update" with an empty password.
  void editServerWithKeyPair()
  {
    // Builds a host directly on the backend with an empty password and an ssh_id. The dialog
    // should then open in key-pair mode for it.
    const standin::Json made = f.call({{"method", "rsa.make"}});
    const standin::Json pair = f.call({{"method", "ssh.add"},
                                       {"name", "deploy"},
                                       {"private_key", made["private_key"]},
                                       {"public_key", made["public_key"]}});
    const qint64 sshId = pair["ssh"]["id"];
    const qint64 hostId = f.addServerId(QStringLiteral("7.7.7.7"));
    f.call({{"method", "host.update"},
            {"id", hostId},
            {"name", "7.7.7.7"},
            {"port", 22},
            {"user", "root"},
            {"password", ""},
            {"ssh_id", sshId},
            {"alias", ""}});
    // Keeps a copy of the record so that, at the end, the test can show the dialog never wrote
    // into the Json it was given.
    const Json record = f.call({{"method", "host.get"}, {"host_id", hostId}})["host"];
    const Json before = record;

    auto task = showServerEditDialog(nullptr, record);
    QTRY_VERIFY(topDialog<ServerEditDialog>());
    QVERIFY(testing::settleOverlay());
    ServerEditDialog *dialog = topDialog<ServerEditDialog>();
    QCOMPARE(dialog->authMode(), QStringLiteral("ssh"));
    // Polled because the key-pair choices load after the dialog opens. The selected id is the
    // decimal text of the numeric id.
    QTRY_COMPARE(dialog->keyPairSelect()->selectedId(), QString::number(sshId));
    testing::saveShot(QStringLiteral("server_key_mode.png"));
    // The panel of a registered server cannot be changed here.
    for (LabeledCheckbox *box : dialog->panelBoxes())
      box->tapBox();
    QCOMPARE(jsonText(dialog->serverForm()["panel_name"]), jsonText(before["panel_name"]));
    dialog->aliasField()->setText(QStringLiteral("web-7"));

    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // Editing an existing server also goes through the agreement prompt before host.update is
    // sent.
    QVERIFY(testing::pressWhenShown(QStringLiteral("同意并开始配置")));
    const std::optional<Json> saved = QCoro::waitFor(std::move(task));
    QVERIFY(saved);
    QCOMPARE((*saved)["alias"], "web-7");
    QCOMPARE((*saved)["ssh_id"], sshId);
    // In key-pair mode the update carries an empty password next to the chosen ssh_id.
    QCOMPARE((*saved)["password"], "");
    QCOMPARE(record, before);
  }

  // Generating and then switching to import drops the generated keys; an imported key is saved
  // with its own public key.
  void keyPairGenerateThenImport()
  {
    int adds = 0;
    QCoro::Task<std::optional<Json>> task;
    KeyPairEditDialog *dialog = openNewKeyPair(f, &adds, &task);
    QVERIFY(dialog);
    // A new key-pair dialog starts in import mode.
    QCOMPARE(dialog->mode(), QStringLiteral("import"));

    // Generating switches the mode to make once the keys arrive, hence the polling comparison.
    QVERIFY(pressDialogButton(QStringLiteral("生成密钥对")));
    QTRY_COMPARE(dialog->mode(), QStringLiteral("make"));
    QVERIFY(testing::settleOverlay());
    const QString generatedPublic = jsonText(dialog->record()["public_key"]);
    // The record keeps the private key encrypted; decrypting it must yield a PEM block with the
    // RSA header.
    const QString generatedPrivate = decryptText(jsonText(dialog->record()["private_key"]), true);
    QVERIFY(generatedPrivate.contains(QStringLiteral("BEGIN RSA PRIVATE KEY")));
    // Until revealed, the view shows no part of the key.
    QVERIFY(!dialog->privateKeyView()->text().contains(QStringLiteral("PRIVATE KEY")));
    // The masked key and its hint show whole: nothing is cut at the bottom of the field.
    auto *masked = qobject_cast<QPlainTextEdit *>(dialog->privateKeyView()->editor());
    // The masked text must end with the hint's full-width closing parenthesis. A vertical scroll
    // maximum of 0 shows that everything fits without scrolling.
    QVERIFY(masked && masked->toPlainText().endsWith(QStringLiteral("）")));
    QCOMPARE(masked->verticalScrollBar()->maximum(), 0);
    testing::saveShot(QStringLiteral("key_pair_masked.png"));
    // Revealing swaps in the plain key. Copying puts that same text on the clipboard and confirms
    // with a toast.
    dialog->privateKeyReveal()->click();
    QCOMPARE(dialog->privateKeyView()->text(), generatedPrivate);
    dialog->copyPrivateKey();
    QCOMPARE(QGuiApplication::clipboard()->text(), generatedPrivate);
    QCOMPARE(overlayText(), QStringLiteral("RSA私钥已成功复制到粘贴板"));

    // Switching to import clears both generated keys and the import field, so nothing generated
    // can be saved by mistake.
    QVERIFY(pressDialogButton(QStringLiteral("导入密钥对")));
    QCOMPARE(dialog->mode(), QStringLiteral("import"));
    QCOMPARE(dialog->record()["private_key"], "");
    QCOMPARE(dialog->record()["public_key"], "");
    QCOMPARE(dialog->importField()->text(), QString());
    // Clears the loading overlay first, so that the next overlay text read is the validation
    // toast.
    hideLoading();
    QTRY_VERIFY(!isOverlayShown());
    // With an empty import field the submission is refused with a toast, and no ssh.add goes out.
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(overlayText(), QStringLiteral("请输入RSA私钥"));
    QCOMPARE(adds, 0);
    // Dismisses the toast so the next press reaches the dialog.
    tapOverlay();

    // Makes a second, unrelated pair. The private key is decrypted with the session key into the
    // PEM text a user would paste.
    const standin::Json other = f.call({{"method", "rsa.make"}});
    const QString pasted =
        *standin::Backend::decryptFromClient(QString::fromStdString(other["private_key"]), tarvik::sessionKey);
    dialog->importField()->setText(pasted);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    const std::optional<Json> saved = QCoro::waitFor(std::move(task));
    QVERIFY(saved);
    QCOMPARE(adds, 1);
    QCOMPARE((*saved)["name"], "office");
    // The saved public key must come from the pasted key, not the generated one. Only the second
    // space-separated field is compared, so differences in the first or trailing fields do not
    // count.
    QVERIFY(jsonText((*saved)["public_key"]) != generatedPublic);
    QCOMPARE(jsonText((*saved)["public_key"]).section(u' ', 1, 1),
             QString::fromStdString(other["public_key"]).section(u' ', 1, 1));
  }

  // The card shows the whole creation date wherever the window's width puts the columns.
  void keyPairCardShowsTheWholeDate_data()
  {
    // Window widths at which the card columns fall differently.
    QTest::addColumn<int>("windowWidth");
    for (int width : {1024, 1100, 1280, 1600})
      QTest::addRow("%d px", width) << width;
  }
  void keyPairCardShowsTheWholeDate()
  {
    QFETCH(int, windowWidth);
    // Four pairs share one key. Their names differ in length, including a long one, so the cards'
    // widths vary.
    const standin::Json made = f.call({{"method", "rsa.make"}});
    for (const char *name : {"office", "home", "deploy-2026-web", "backup"})
      f.call({{"method", "ssh.add"},
              {"name", name},
              {"private_key", made["private_key"]},
              {"public_key", made["public_key"]}});
    MainWindow::instance()->resize(windowWidth, 750);
    auto *page = testing::openPage<KeyPairListPage>(QStringLiteral("/site/rsa"));
    QVERIFY(page);
    QTRY_COMPARE(page->grid()->cardCount(), 4);
    // Lets the pending layout run, so each label's width is final before elision is measured.
    testing::runPendingEvents(); // laid out
    for (QWidget *card : page->grid()->cards()) {
      auto *created = card->findChild<TextLabel *>(QStringLiteral("keyPairCreated"));
      QVERIFY(created && created->text().remove(QChar(0x200B)).startsWith(QStringLiteral("创建于 ")));
      // On failure the message shows the text as it would be drawn at that width.
      QVERIFY2(!created->isElidedAt(created->width()), qPrintable(created->shownTextAt(created->width())));
    }
    if (windowWidth == 1024)
      testing::saveShot(QStringLiteral("key_pair_cards.png"));
    // Puts the window back to the width the other tests expect.
    MainWindow::instance()->resize(1024, 750);
  }

  // A list that could not be loaded says so, with the backend's message, instead of claiming
  // there is nothing; the operator's notice stays on screen too.
  void listPagesSayWhenLoadingFailed_data()
  {
    // Each row gives the route, the search method made to fail, and the empty-list message that
    // must not appear in its place.
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("empty");
    QTest::newRow("key pairs") << "/site/rsa"
                               << "ssh.search"
                               << "您还没有添加密钥对";
    QTest::newRow("Cloudflare accounts") << "/site/cdn"
                                         << "cdn.account.search"
                                         << "暂无API，点击右上角新增。";
  }
  void listPagesSayWhenLoadingFailed()
  {
    QFETCH(QString, route);
    QFETCH(QString, method);
    QFETCH(QString, empty);
    // Every call of that method now fails with code 101 and this message.
    f.answerWith(method, standin::fail(101, QStringLiteral("网络连接失败01:连接被拒绝")));
    auto *page = testing::openPage<CardListPage>(route);
    QVERIFY(page);
    QVERIFY(testing::waitForToast(QStringLiteral("网络连接失败01:连接被拒绝")));
    // The grid's failure placeholder carries the backend's message as its hint.
    QVERIFY(page->grid()->showsFailurePlaceholder());
    QCOMPARE(page->grid()->placeholderHint(), QStringLiteral("网络连接失败01:连接被拒绝"));
    QVERIFY(page->grid()->placeholderMessage() != empty);
  }

  // 删除 asks for the typed confirmation; closed it sends nothing, confirmed the card goes
  // without a reload of the list.
  void keyPairDeletedAfterConfirmation()
  {
    const standin::Json made = f.call({{"method", "rsa.make"}});
    for (const char *name : {"office", "home"})
      f.call({{"method", "ssh.add"},
              {"name", name},
              {"private_key", made["private_key"]},
              {"public_key", made["public_key"]}});
    // Searches are counted only from after the page has loaded. The final zero therefore shows the
    // list was not reloaded after deletion.
    int deletes = 0, searches = 0;
    f.countCalls(QStringLiteral("ssh.delete"), &deletes);
    auto *page = testing::openPage<KeyPairListPage>(QStringLiteral("/site/rsa"));
    QVERIFY(page);
    f.countCalls(QStringLiteral("ssh.search"), &searches);
    const qint64 id = page->keyPairs()->at(0)["id"];

    // Resolves false when the confirmation is dismissed.
    auto cancelled = page->removeKeyPair(id);
    auto *alert = testing::waitForDialog<AlertBox>();
    QVERIFY(alert);
    alert->close(); // the corner's close button
    QVERIFY(!QCoro::waitFor(std::move(cancelled)));
    QCOMPARE(deletes, 0);

    auto removing = page->removeKeyPair(id);
    // Types the required confirmation and presses the delete button.
    QVERIFY(testing::confirmTypedDeletion());
    QVERIFY(QCoro::waitFor(std::move(removing)));
    QCOMPARE(deletes, 1);
    QCOMPARE(searches, 0);
    // The local list drops the entry itself, and the grid follows with one card.
    QCOMPARE(page->keyPairs()->size(), 1);
    QTRY_COMPARE(page->grid()->cardCount(), 1);
  }

  // A renamed pair takes the backend's record; a cancelled rename leaves the list as it was.
  void keyPairPageRename()
  {
    const standin::Json made = f.call({{"method", "rsa.make"}});
    f.call({{"method", "ssh.add"},
            {"name", "office"},
            {"private_key", made["private_key"]},
            {"public_key", made["public_key"]}});
    // Opens the page through the navigator and waits until it is the current page.
    Navigator::instance()->push(QStringLiteral("/site/rsa"));
    QTRY_VERIFY(qobject_cast<KeyPairListPage *>(Navigator::instance()->currentPage()));
    auto *page = qobject_cast<KeyPairListPage *>(Navigator::instance()->currentPage());
    QTRY_COMPARE(page->grid()->cards().size(), 1);
    QVERIFY(testing::settleOverlay());
    const qint64 id = page->keyPairs()->at(0)["id"];

    auto editing = page->editKeyPair(id);
    QTRY_VERIFY(topDialog<KeyPairEditDialog>());
    // An existing pair opens in make mode, with no 导入密钥对 button for swapping the key.
    QCOMPARE(topDialog<KeyPairEditDialog>()->mode(), QStringLiteral("make"));
    QVERIFY(!findButton(topDialogLayer(), QStringLiteral("导入密钥对")));
    topDialog<KeyPairEditDialog>()->nameField()->setText(QStringLiteral("changed"));
    // Closing the dialog discards the typed name, so the list still says "office".
    topDialogLayer()->close();
    QCoro::waitFor(std::move(editing));
    QCOMPARE(page->keyPairs()->at(0)["name"], "office");

    editing = page->editKeyPair(id);
    QTRY_VERIFY(topDialog<KeyPairEditDialog>());
    topDialog<KeyPairEditDialog>()->nameField()->setText(QStringLiteral("home"));
    // A submitted rename replaces the entry with the backend's record, which keeps the original
    // public key.
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QCoro::waitFor(std::move(editing));
    QCOMPARE(page->keyPairs()->at(0)["name"], "home");
    QCOMPARE(page->keyPairs()->at(0)["public_key"], made["public_key"]);
  }

  // A binding that went through is reported as such when remembering the account fails, and a
  // retry only tries to remember it again.
  void panelBindingThenSaveFails()
  {
    int binds = 0, saves = 0;
    f.countCalls(QStringLiteral("host.bt.bind"), &binds);
    // Replaces bt.account.save with a handler that counts calls and always fails with 磁盘已满.
    f.backend->registry().replace(QStringLiteral("bt.account.save"), [&saves](standin::Call &) {
      ++saves;
      return standin::fail(1, QStringLiteral("磁盘已满"));
    });
    const qint64 hostId = f.addServerId(QStringLiteral("5.6.7.8"));
    // A remembered account with cache true must prefill the form's phone and password.
    rememberBtAccount(f.store.get(), Json{{"username", "13700000000"}, {"password", "old-pass"}, {"cache", true}});

    auto task = showBtAccountBindAlert(nullptr, hostId);
    QTRY_VERIFY(inTopLayer<BtAccountBindForm>());
    auto *form = inTopLayer<BtAccountBindForm>();
    QCOMPARE(form->phoneField()->text(), QStringLiteral("13700000000"));
    QCOMPARE(form->passwordField()->text(), QStringLiteral("old-pass"));
    form->phoneField()->setText(QStringLiteral("13800000000"));
    form->passwordField()->setText(QStringLiteral("new-pass"));

    QVERIFY(pressDialogButton(QStringLiteral("绑定")));
    // The toast says the binding succeeded but saving the account failed. The form stays open for
    // a retry.
    QTRY_COMPARE(overlayText(), QStringLiteral("宝塔账号绑定成功，但保存账号失败：磁盘已满"));
    QCOMPARE(binds, 1);
    QCOMPARE(saves, 1);
    QVERIFY(inTopLayer<BtAccountBindForm>());
    tapOverlay();

    // A second 绑定 only retries the save: saves reaches 2 while binds stays 1.
    QVERIFY(pressDialogButton(QStringLiteral("绑定")));
    QTRY_COMPARE(saves, 2);
    QTRY_COMPARE(overlayText(), QStringLiteral("宝塔账号绑定成功，但保存账号失败：磁盘已满"));
    QCOMPARE(binds, 1);
    tapOverlay();

    // 取消 resolves with an empty object. The store still holds the old phone number because both
    // saves failed.
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    QCOMPARE(QCoro::waitFor(std::move(task)), Json::object());
    QCOMPARE(jsonText(jsonAt(f.store->readJson(btAccountKey), "username")), QStringLiteral("13700000000"));
  }

  void panelAlertWithoutCacheOpensEmpty()
  {
    // With cache false the remembered account is not offered: the form opens empty and the cache
    // box unchecked.
    rememberBtAccount(f.store.get(), Json{{"username", "13700000000"}, {"password", "x"}, {"cache", false}});
    auto task = showBtAccountBindAlert(nullptr);
    QTRY_VERIFY(inTopLayer<BtAccountBindForm>());
    auto *form = inTopLayer<BtAccountBindForm>();
    QCOMPARE(form->phoneField()->text(), QString());
    QVERIFY(!form->cacheBox()->shownValue());
    // "1380000000" has ten digits and is refused; the eleven-digit "13800000000" below is
    // accepted.
    form->phoneField()->setText(QStringLiteral("1380000000"));
    form->passwordField()->setText(QStringLiteral("p"));
    QVERIFY(pressDialogButton(QStringLiteral("绑定")));
    QTRY_COMPARE(overlayText(), QStringLiteral("请输入正确的手机号"));
    tapOverlay();
    form->phoneField()->setText(QStringLiteral("13800000000"));
    QVERIFY(pressDialogButton(QStringLiteral("绑定")));
    const Json account = QCoro::waitFor(std::move(task));
    QCOMPARE(account["username"], "13800000000");
    QCOMPARE(account["cache"], false);
    // When the account is not cached, no secret is written.
    QVERIFY(!f.store->readSecret(btAccountSecretName));
  }

  void panelLoginDialog()
  {
    int sets = 0;
    f.countCalls(QStringLiteral("host.bt.default.set"), &sets);
    const qint64 hostId = f.addServerId(QStringLiteral("8.8.4.4"));
    auto task = showBtPanelLoginDialog(nullptr, hostId);
    QTRY_VERIFY(topDialog<BtPanelLoginDialog>());
    BtPanelLoginDialog *dialog = topDialog<BtPanelLoginDialog>();
    // Waits until the panel login has been fetched, which is when the username becomes non-empty.
    QTRY_VERIFY(!jsonText(dialog->panelLogin()["username"]).isEmpty());
    QVERIFY(testing::settleOverlay());
    const Json login = dialog->panelLogin();
    QCOMPARE(dialog->passwordField()->text(), jsonText(login["password"]));

    // The copied text has four lines: the heading first and the password, with its 密码： prefix,
    // last.
    dialog->copyBtPanelInfo();
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("宝塔面板"));
    QCOMPARE(lines[3], QStringLiteral("密码：") + jsonText(login["password"]));
    dialog->copyBtPanelPort();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("8888"));
    QVERIFY(testing::settleOverlay());
    // Clears the loading overlay so that the next overlay text read is the reset result.
    hideLoading();
    QTRY_VERIFY(!isOverlayShown());

    // A two-character account is refused before any host.bt.default.set is sent.
    dialog->usernameField()->setText(QStringLiteral("ab"));
    dialog->resetBtPanelLogin();
    QTRY_COMPARE(overlayText(), QStringLiteral("账号长度不能小于3位"));
    QCOMPARE(sets, 0);
    tapOverlay();
    dialog->usernameField()->setText(QStringLiteral("admin2"));
    // The blanks around the new password must reach the backend unchanged, as the read-back below
    // shows.
    dialog->passwordField()->setText(QStringLiteral(" new pass "));
    dialog->resetBtPanelLogin();
    QTRY_COMPARE(overlayText(), QStringLiteral("重置成功"));
    QCOMPARE(sets, 1);
    QCOMPARE(
        f.call({{"method", "host.bt.default.get"}, {"host_id", hostId}, {"type", "account"}})["bt_default"]["password"],
        " new pass ");

    // 临时授权 switches the login type to temp, and the panel URL then carries a tmp_token parameter.
    QVERIFY(pressDialogButton(QStringLiteral("临时授权")));
    QTRY_VERIFY(jsonText(dialog->panelLogin()["panel_url"]).contains(QStringLiteral("tmp_token=")));
    QCOMPARE(dialog->loginType(), QStringLiteral("temp"));
    // Closing the dialog lets its task finish.
    dialog->close();
    QCoro::waitFor(std::move(task));
  }

  // In the panel login dialog no control covers another: the account row's controls lie side by
  // side, and a press on the show icon or on 重置 lands on that icon.
  void panelLoginRowLeavesEveryControlClear()
  {
    const qint64 hostId = f.addServerId(QStringLiteral("8.8.4.4"));
    auto task = showBtPanelLoginDialog(nullptr, hostId);
    QTRY_VERIFY(topDialog<BtPanelLoginDialog>());
    BtPanelLoginDialog *dialog = topDialog<BtPanelLoginDialog>();
    QTRY_VERIFY(!jsonText(dialog->panelLogin()["username"]).isEmpty());
    QVERIFY(testing::settleOverlay());
    testing::runPendingEvents(); // laid out

    QWidget *row = dialog->accountRow();
    QVERIFY(row);
    QList<QWidget *> controls;
    // Only the row's visible direct children count as its controls.
    for (QWidget *child : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
      if (child->isVisible())
        controls << child;
    }
    QVERIFY(controls.size() >= 5); // two labels, two fields, 重置
    for (int i = 0; i < controls.size(); ++i) {
      // Each control, with the row's offset added, must lie inside the dialog. On failure the
      // message names the control's class.
      QVERIFY2(dialog->rect().contains(controls[i]->geometry().translated(row->mapTo(dialog, QPoint()))),
               qPrintable(controls[i]->metaObject()->className()));
      // Every pair of controls is checked once for overlap; a failure names both classes.
      for (int j = i + 1; j < controls.size(); ++j)
        QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                 qPrintable(QString("%1 / %2").arg(controls[i]->metaObject()->className(),
                                                   controls[j]->metaObject()->className())));
    }
    QCOMPARE(dialog->usernameField()->width(), 170);
    QCOMPARE(dialog->passwordField()->width(), 170);

    // A press lands on target when the widget under its centre is the target or one of its
    // children, meaning nothing else covers that point.
    const auto hit = [dialog](QWidget *target) {
      QWidget *under = dialog->childAt(target->mapTo(dialog, target->rect().center()));
      return under == target || target->isAncestorOf(under);
    };
    // The show icon is the tool button inside the password field's editor.
    auto *reveal = dialog->passwordField()->editor()->findChild<QToolButton *>();
    QVERIFY(reveal);
    QVERIFY(hit(reveal));
    QVERIFY(hit(dialog->resetButton()));
    // The show icon shows the password; 重置 still sits apart from it.
    QCOMPARE(qobject_cast<QLineEdit *>(dialog->passwordField()->editor())->echoMode(), QLineEdit::Password);
    QTest::mouseClick(reveal, Qt::LeftButton);
    QCOMPARE(qobject_cast<QLineEdit *>(dialog->passwordField()->editor())->echoMode(), QLineEdit::Normal);
    testing::saveShot(QStringLiteral("panel_login.png"));
    dialog->close();
    QCoro::waitFor(std::move(task));
  }

  // Pressing 提交 again (or Space on it) while the key pair is being saved sends nothing more.
  void keyPairSavedOnce()
  {
    int adds = 0;
    QCoro::Task<std::optional<Json>> task;
    KeyPairEditDialog *dialog = openNewKeyPair(f, &adds, &task);
    QVERIFY(dialog);
    const standin::Json made = f.call({{"method", "rsa.make"}});
    // Pastes a freshly made private key, decrypted to PEM, into the import field.
    dialog->importField()->setText(decryptText(QString::fromStdString(made["private_key"].get<std::string>()), true));
    QAbstractButton *submit = findButton(dialog, QStringLiteral("提交"));
    // Focus goes to the button so that the Space key below reaches it.
    submit->setFocus();
    submit->click();
    // The busy overlay is up right after the first click. The second click and the Space press
    // must both be ignored.
    QCOMPARE(overlayKind(), OverlayKind::Busy);
    submit->click();
    QTest::keyClick(submit, Qt::Key_Space);
    const std::optional<Json> saved = QCoro::waitFor(std::move(task));
    QVERIFY(saved && jsonInt(jsonAt(*saved, "id")) > 0);
    // Holds for 50 ms so that a late second ssh.add would also be caught.
    QVERIFY(testing::staysTrueFor(50, [&adds] { return adds == 1; }));
  }

  // 执行 pressed again while the protection is being set sends nothing more; the settings the
  // backend accepted reach the opener.
  void bruteForceRunsOnce()
  {
    int sets = 0;
    f.countCalls(QStringLiteral("host.config.set"), &sets);
    const qint64 hostId = f.addServerId(QStringLiteral("8.8.4.4"));
    // Lists the hosts and copies the matching one. Serialising and parsing turns the backend's
    // Json into the Json the dialog takes.
    const standin::Json listed = f.call({{"method", "host.search"}, {"page", 1}, {"limit", 10}});
    Json server;
    for (const auto &host : listed["host_list"])
      if (host["id"] == hostId)
        server = Json::parse(host.dump());
    QVERIFY(server.is_object());
    auto task = showBruteForceProtectionDialog(nullptr, server);
    QTRY_VERIFY(topDialog<BruteForceProtectionDialog>());
    auto *dialog = topDialog<BruteForceProtectionDialog>();
    // Makes sure web_old is checked, whatever the dialog opened with.
    if (!dialog->checkbox(QStringLiteral("web_old"))->shownValue())
      dialog->checkbox(QStringLiteral("web_old"))->tapBox();
    QAbstractButton *run = findButton(dialog, QStringLiteral("执行"));
    run->click();
    // The busy overlay is shown at once; the repeated click and Space must send nothing.
    QCOMPARE(overlayKind(), OverlayKind::Busy);
    run->click();
    QTest::keyClick(run, Qt::Key_Space);
    QTRY_COMPARE(overlayText(), QStringLiteral("防爆破设置成功"));
    QVERIFY(testing::staysTrueFor(50, [&sets] { return sets == 1; }));
    dialog->close();
    // Closing after success hands the applied settings object to the opener.
    const std::optional<Json> applied = QCoro::waitFor(std::move(task));
    QVERIFY(applied && applied->is_object());
  }

  // Cancelled or failed edits leave the list as it was; a successful one takes the backend's record.
  void cloudflarePage()
  {
    // Seeds one Cloudflare account directly on the backend; code 0 means it was saved.
    const standin::Json seeded = f.call({{"method", "cdn.account.save"},
                                         {"id", 0},
                                         {"base", "Cloudflare"},
                                         {"name", "主账号"},
                                         {"api", {{"account", "ops@example.com"}, {"key", "k-1"}}}});
    QCOMPARE(seeded["code"], 0);

    Navigator::instance()->push(QStringLiteral("/site/cdn"));
    QTRY_VERIFY(qobject_cast<CdnAccountPage *>(Navigator::instance()->currentPage()));
    auto *page = qobject_cast<CdnAccountPage *>(Navigator::instance()->currentPage());
    QTRY_COMPARE(page->grid()->cards().size(), 1);
    QVERIFY(testing::settleOverlay());
    QCOMPARE(cardEmails(page), QStringLiteral("ops@example.com"));

    // A new account cancelled.
    auto adding = page->openCdnAccountDialog(std::nullopt);
    QTRY_VERIFY(topDialog<CdnAccountDialog>());
    topDialog<CdnAccountDialog>()->accountField()->setText(QStringLiteral("x@example.com"));
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    QCoro::waitFor(std::move(adding));
    // Cancelling adds nothing to the list.
    QCOMPARE(page->cdnAccounts()->size(), 1);

    // A change the backend refuses, then the dialog closed.
    auto editing = page->openCdnAccountDialog(page->cdnAccounts()->at(0));
    QTRY_VERIFY(topDialog<CdnAccountDialog>());
    CdnAccountDialog *dialog = topDialog<CdnAccountDialog>();
    QCOMPARE(dialog->title(), QStringLiteral("修改Cloudflare"));
    testing::saveShot(QStringLiteral("cdn_account_dialog.png"));
    // An account without "@" is refused with a toast.
    dialog->accountField()->setText(QStringLiteral("no-at-sign"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(overlayText(), QStringLiteral("Cloudflare邮箱账号格式错误"));
    tapOverlay();
    dialog->close();
    QCoro::waitFor(std::move(editing));
    // Neither the list entry nor its card changed after the refused edit.
    QCOMPARE(page->cdnAccounts()->at(0)["api"]["account"], "ops@example.com");
    QCOMPARE(cardEmails(page), QStringLiteral("ops@example.com"));

    // A change that is saved.
    editing = page->openCdnAccountDialog(page->cdnAccounts()->at(0));
    QTRY_VERIFY(topDialog<CdnAccountDialog>());
    topDialog<CdnAccountDialog>()->accountField()->setText(QStringLiteral("new@example.com"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QCoro::waitFor(std::move(editing));
    QCOMPARE(cardEmails(page), QStringLiteral("new@example.com"));
    // The backend's own search returns the new address too.
    QCOMPARE(f.call({{"method", "cdn.account.search"}, {"base", ""}})["account_list"][0]["api"]["account"],
             "new@example.com");

    // A new account saved goes first.
    adding = page->openCdnAccountDialog(std::nullopt);
    QTRY_VERIFY(topDialog<CdnAccountDialog>());
    topDialog<CdnAccountDialog>()->accountField()->setText(QStringLiteral("second@example.com"));
    topDialog<CdnAccountDialog>()->keyField()->setText(QStringLiteral("k-2"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QCoro::waitFor(std::move(adding));
    // The newly added account takes the first card, ahead of the edited one.
    QCOMPARE(cardEmails(page), QStringLiteral("second@example.com,new@example.com"));
    QVERIFY(testing::settleOverlay());
    testing::saveShot(QStringLiteral("cdn_account_page.png"));

    // Deleting after the typed confirmation.
    editing = page->openCdnAccountDialog(page->cdnAccounts()->at(1));
    QTRY_VERIFY(topDialog<CdnAccountDialog>());
    // 删除 in the dialog opens a confirmation alert. The text 确认删除 is typed into its field, then the
    // alert's own 删除 is pressed.
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    QTRY_VERIFY(topDialog<AlertBox>());
    topDialog<AlertBox>()->findChild<TextInputField *>()->setText(QStringLiteral("确认删除"));
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    QCoro::waitFor(std::move(editing));
    QCOMPARE(cardEmails(page), QStringLiteral("second@example.com"));
  }
};

// The test class is declared in this source file with Q_OBJECT, so the .moc include that follows
// supplies its meta-object code.
TARVIK_TEST_MAIN(ServerDialogsTest)
#include "tst_server_dialogs.moc"

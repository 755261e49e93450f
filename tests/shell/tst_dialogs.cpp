/*
 * Drives the shell's dialogs and alerts through their buttons, keys and backdrop clicks, and
 * checks what each one hands back to the coroutine that opened it. Each test starts a dialog
 * coroutine without awaiting it. It finds the newest box through topDialogLayer(), presses buttons
 * by their label and then waits for the recorded outcome. cleanup() requires every layer to be
 * cleared and resets the URL opener, so a failed test does not leave a dialog or a fake opener
 * behind for the next one.
 */
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/dialogs/list_picker_dialog.h"
#include "core/dialogs/name_edit_dialog.h"
#include "core/shell/main_window.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/task_outcome.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QTest>

using namespace tarvik;

namespace {

// Awaits a void task and then raises *done, so a test can start the task, keep going and poll the
// flag; the flag must outlive the task.
QCoro::Task<void> keepVoid(QCoro::Task<void> task, bool *done)
{
  co_await task;
  *done = true;
}

// Returns the first TextInputField under the newest dialog layer, for typing into an alert's input
// without knowing its layout; a dialog must be open, since topDialogLayer() is used unchecked.
TextInputField *fieldOfTopDialog()
{
  return topDialogLayer()->findChild<TextInputField *>();
}

// How pages call the alert: the action and the options come from helper functions, and the
// action holds a guarded pointer to a widget of the alert's content.
std::function<QCoro::Task<void>(AlertBox *)> closingAction(QWidget *content, int *calls)
{
  // The QPointer turns null once the content widget is destroyed, so the action counts a call only
  // while the alert's content still exists.
  QPointer<QWidget> guard(content);
  return [guard, calls](AlertBox *alert) -> QCoro::Task<void> {
    if (guard)
      ++*calls;
    // The action closes the alert itself; as confirmAlertStaysUntilConfirmClosesIt shows, 确定 alone
    // leaves the alert open.
    alert->close();
    return QCoro::Task<void>();
  };
}

ConfirmAlertOptions optionsWith(QWidget *content)
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("绑定");
  options.content = content;
  return options;
}

QCoro::Task<void> pageRoad(int *calls, bool *done)
{
  // content has no parent here and reaches the alert only through the options, so the alert is
  // what keeps it alive.
  auto *content = new QWidget;
  co_await Alerts::showConfirmAlert(closingAction(content, calls), optionsWith(content));
  *done = true;
}

} // namespace

class DialogTest : public QObject {
  Q_OBJECT

private slots:
  // Creates the main window once, so every later dialog has a window to layer over.
  void initTestCase() { MainWindow::instance(); }

  void cleanup()
  {
    // Fails if any dialog layer is still open, and drops a test's fake URL opener so it cannot
    // reach the next test.
    QVERIFY(testing::clearLayers());
    setUrlOpenerForTests(nullptr);
  }

  // The confirm action runs on 确定, but the alert stays open and the opener keeps waiting until
  // something closes the alert.
  void confirmAlertStaysUntilConfirmClosesIt()
  {
    int confirms = 0;
    AlertBox *open = nullptr;
    bool finished = false;
    keepVoid(Alerts::showConfirmAlert(
                 [&](AlertBox *alert) -> QCoro::Task<void> {
                   ++confirms;
                   open = alert;
                   co_return;
                 },
                 {}),
             &finished);
    QWidget *alert = topDialogLayer();
    QVERIFY(findButton(alert, "取消"));
    QVERIFY(pressDialogButton("确定"));
    QCOMPARE(confirms, 1);
    QCOMPARE(topDialogLayer(), alert); // still open
    QVERIFY(!finished);
    // The pointer captured inside the action is the only handle that closes this alert; only after
    // that does the returned task finish.
    open->close();
    QTRY_VERIFY(finished);
    QVERIFY(!topDialogLayer());
  }

  void alertOwnsItsContentAndAction()
  {
    int calls = 0;
    bool done = false;
    // Started without being awaited; the content and action it builds exist only inside the alert
    // from here on.
    pageRoad(&calls, &done);
    const QPointer<QWidget> alert = topDialogLayer();
    QVERIFY(alert);
    QVERIFY(pressDialogButton("确定"));
    QTRY_VERIFY(done);
    QCOMPARE(calls, 1);
    QTRY_VERIFY(!alert); // its widgets go with it, the content among them
  }

  void cancelClosesAndBackdropDoesNot()
  {
    Outcome<bool> asked;
    ConfirmAlertOptions options;
    options.title = "删除任务";
    // Repeated eight times so the text is too long for the label and must be shown elided.
    options.description = QString("是否删除这个名字非常非常长的任务").repeated(8);
    keep(Alerts::askConfirm(options), &asked);
    QWidget *alert = topDialogLayer();
    // Neither Escape nor a click at (3,3) on the layer behind the box may close this alert; only
    // 取消 ends it.
    QTest::keyClick(alert, Qt::Key_Escape);
    QTest::mouseClick(alert->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(topDialogLayer(), alert);
    auto *description = alert->findChild<TextLabel *>("alertDescription");
    QVERIFY(description->isElidedAt(description->width()));
    QVERIFY(pressDialogButton("取消"));
    QTRY_VERIFY(asked.done);
    // 取消 answers askConfirm with false rather than leaving it unanswered.
    QCOMPARE(asked.value, false);
  }

  // A form dialog and an alert over it dim what lies behind them alike.
  void dialogsAndAlertsDimAlike()
  {
    Outcome<std::optional<Json>> named;
    keep(DialogLauncher::showNameEditDialog("分组"), &named);
    // A box's parentWidget() is the layer that draws its backdrop; the alert opened next must get
    // a layer of its own.
    QWidget *dialogLayer = topDialogLayer()->parentWidget();
    Outcome<bool> asked;
    ConfirmAlertOptions options;
    options.title = "删除任务";
    keep(Alerts::askConfirm(options), &asked);
    QWidget *alertLayer = topDialogLayer()->parentWidget();
    QVERIFY(alertLayer != dialogLayer);
    // Reads one pixel near the top-left corner of a layer, where the backdrop shows rather than
    // the box.
    const auto backdrop = [](QWidget *layer) { return layer->grab(QRect(0, 0, 4, 4)).toImage().pixel(1, 1); };
    QCOMPARE(backdrop(alertLayer), backdrop(dialogLayer));
    // The alert is on top, so the first 取消 closes it and the second closes the name dialog
    // beneath.
    QVERIFY(pressDialogButton("取消"));
    QTRY_VERIFY(asked.done);
    QVERIFY(pressDialogButton("取消"));
    QTRY_VERIFY(named.done);
  }

  void aiNoticeAnswers_data()
  {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("back") << "返回" << false;
    QTest::newRow("promise") << "已阅读并承诺承担责任" << true;
  }

  void aiNoticeAnswers()
  {
    QFETCH(QString, button);
    QFETCH(bool, accepted);
    Outcome<bool> answer;
    keep(Alerts::confirmAiPublishingNotice(), &answer);
    QVERIFY(topDialogLayer()->findChild<QWidget *>("aiNotice"));
    QVERIFY(pressDialogButton(button));
    QTRY_VERIFY(answer.done);
    QCOMPARE(answer.value, accepted);
  }

  void typedDeleteAcceptsOnlyTheExactWord_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // Only the exact phrase is accepted; the trailing-blank row shows the input is compared
    // without trimming.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("other word") << "删除" << false;
    QTest::newRow("trailing blank") << "确认删除 " << false;
    QTest::newRow("exact") << "确认删除" << true;
  }

  void typedDeleteAcceptsOnlyTheExactWord()
  {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    int calls = 0;
    Outcome<bool> result;
    // The callback counts delete runs: once on acceptance, never otherwise.
    keep(showDeleteConfirmAlert("分组「A」", [&calls] { ++calls; }), &result);
    QWidget *alert = topDialogLayer();
    auto *question = alert->findChild<TextLabel *>("deleteQuestion");
    // The subject given to showDeleteConfirmAlert is inserted verbatim into the question.
    QCOMPARE(question->text(), QString("该操作将永久删除 分组「A」，且无法撤销。是否继续该操作？"));
    fieldOfTopDialog()->setText(typed);
    QVERIFY(pressDialogButton("删除"));
    if (accepted) {
      QTRY_VERIFY(result.done);
    } else {
      // A refused delete keeps the alert open, so the result must stay unset for 20 ms instead of
      // being waited for.
      QVERIFY(testing::staysTrueFor(20, [&result] { return !result.done; }));
    }
    QCOMPARE(calls, accepted ? 1 : 0);
    if (!accepted) {
      QCOMPARE(topDialogLayer(), alert);
      // The refusal shows a prompt in the overlay rather than closing the alert.
      QCOMPARE(overlayText(), QString("请输入确认删除"));
      alert->findChild<QAbstractButton *>("alertClose")->click(); // the corner button calls nothing
      QTRY_VERIFY(result.done);
      QCOMPARE(calls, 0);
    }
    QVERIFY(!topDialogLayer());
  }

  void listPickerListsAndPicks()
  {
    // Three items: id 0 is left out of the list, id 1 gets the key "1", and "b" has a title
    // instead of a name, and that title is shown as its text.
    const Json items = Json::parse(R"([{"id":0,"name":"zero"},{"id":1,"name":"甲"},{"id":"b","title":"乙"}])");
    Outcome<std::optional<Json>> picked;
    // value preselects the item with key "b", the second row.
    keep(DialogLauncher::showListPickerDialog("选择分组", nullptr, items, {.value = Json("b")}), &picked);
    auto *dialog = qobject_cast<ListPickerDialog *>(topDialogLayer());
    QCOMPARE(dialog->keys(), (QStringList{"1", "b"}));
    QCOMPARE(dialog->listView()->item(1)->text(), QString("乙"));
    QCOMPARE(dialog->selectedKey(), QString("b"));
    QVERIFY(!dialog->showsHint());
    emit dialog->listView()->itemClicked(dialog->listView()->item(0)); // no delete: picks at once
    QTRY_VERIFY(picked.done);
    // The pick hands back the whole JSON object of the item, not just its key.
    QCOMPARE(picked.value->dump(), std::string(R"({"id":1,"name":"甲"})"));
  }

  void listPickerDoubleTapAsksBeforeDeleting()
  {
    const Json items = Json::parse(R"([{"id":1,"name":"甲"},{"id":2,"name":"乙"}])");
    QStringList deleted;
    ListPickerOptions options;
    // Records each deleted key and reports success, which removes that row from the list.
    options.onDelete = [&deleted](QString key) -> QCoro::Task<bool> {
      deleted << key;
      co_return true;
    };
    Outcome<std::optional<Json>> picked;
    keep(DialogLauncher::showListPickerDialog("历史指令", nullptr, items, options), &picked);
    auto *dialog = qobject_cast<ListPickerDialog *>(topDialogLayer());
    QVERIFY(dialog->showsHint());
    QListWidget *list = dialog->listView();

    // A double tap: click, double click, and the click of the second release.
    emit list->itemClicked(list->item(0));
    emit list->itemDoubleClicked(list->item(0));
    emit list->itemClicked(list->item(0));
    QVERIFY(qobject_cast<AlertBox *>(topDialogLayer())); // asks first
    QVERIFY(pressDialogButton("取消"));
    // A double tap never picks, not even once its double-click interval is over.
    QVERIFY(testing::staysTrueFor(QApplication::doubleClickInterval() + 100,
                                  [&] { return !picked.done && deleted.isEmpty(); }));

    // A second double tap, this time confirmed with 删除, runs onDelete with key "1".
    emit list->itemDoubleClicked(list->item(0));
    QVERIFY(pressDialogButton("删除"));
    QTRY_COMPARE(deleted, QStringList{"1"});
    // Only item 2 is left, now at row 0.
    QCOMPARE(dialog->keys(), QStringList{"2"});

    // The next tap comes after the double-click interval, so it is a single one.
    QVERIFY(testing::staysTrueFor(QApplication::doubleClickInterval() + 50, [&picked] { return !picked.done; }));
    emit list->itemClicked(list->item(0));
    QVERIFY(!picked.done); // a single tap waits out the double-click interval
    QTRY_VERIFY(picked.done);
    // The single tap on row 0 picked item 2, the one that was not deleted.
    QCOMPARE(jsonInt(jsonAt(*picked.value, "id")), 2);
  }

  void listPickerEmptyShowsPlaceholder()
  {
    // A widget without a parent, shown in place of the list when there are no items.
    auto *placeholder = new QWidget;
    ListPickerOptions options;
    options.onDelete = [](QString) -> QCoro::Task<bool> { co_return false; };
    Outcome<std::optional<Json>> picked;
    keep(DialogLauncher::showListPickerDialog("选择", placeholder, Json::array(), options), &picked);
    auto *dialog = qobject_cast<ListPickerDialog *>(topDialogLayer());
    QVERIFY(!dialog->showsHint());
    // With no items there is no list widget at all, so listView() returns null.
    QVERIFY(!dialog->listView());
    QVERIFY(placeholder->isVisibleTo(dialog));
    // A tap outside closes it without a result.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_VERIFY(picked.done);
    // A close by the backdrop yields an empty optional, not an empty object.
    QVERIFY(!picked.value);
  }

  void nameEditNewAndRename()
  {
    Outcome<std::optional<Json>> result;
    keep(DialogLauncher::showNameEditDialog("分组"), &result);
    auto *dialog = qobject_cast<NameEditDialog *>(topDialogLayer());
    // Opened without a current name, the dialog is for a new entry and its title is 新增 followed by
    // the subject.
    QCOMPARE(dialog->title(), QString("新增分组"));
    QVERIFY(findButton(dialog, "取消"));
    // Submitting an empty field shows the 请输入 message, marks the field invalid and keeps the
    // dialog open.
    QVERIFY(pressDialogButton("提交"));
    QCOMPARE(overlayText(), QString("请输入分组名"));
    QVERIFY(dialog->field()->isInvalid());
    QVERIFY(!result.done);
    // Clears the message overlay before the next attempt.
    hideLoading();
    dialog->field()->setText("新名字");
    QVERIFY(pressDialogButton("提交"));
    QTRY_VERIFY(result.done);
    // The result wraps the typed name under the key "value".
    QCOMPARE(result.value->dump(), std::string(R"({"value":"新名字"})"));
  }

  // A name of blanks is no name: refused with the empty-name message before anything is sent,
  // whether by 提交 or by Enter.
  void nameEditRefusesBlankNames_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::newRow("spaces, Enter") << "   " << true;
    QTest::newRow("spaces, 提交") << "   " << false;
    QTest::newRow("tab and ideographic space, Enter") << QString("\t\u3000") << true;
  }
  void nameEditRefusesBlankNames()
  {
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    Outcome<std::optional<Json>> result;
    keep(DialogLauncher::showNameEditDialog("分组"), &result);
    auto *dialog = qobject_cast<NameEditDialog *>(topDialogLayer());
    QVERIFY(dialog);
    testing::type(dialog->field(), typed);
    if (enter)
      QTest::keyClick(dialog->field()->editor(), Qt::Key_Return);
    else
      QVERIFY(pressDialogButton("提交"));
    QCOMPARE(overlayText(), QString("请输入分组名"));
    QVERIFY(dialog->field()->isInvalid());
    // A blank name neither closes the dialog nor settles the result, whichever way it was
    // submitted.
    QVERIFY(testing::staysTrueFor(20, [&] { return !result.done && topDialogLayer() == dialog; }));
    hideLoading();
    testing::type(dialog->field(), " 甲组 ");
    QTest::keyClick(dialog->field()->editor(), Qt::Key_Return);
    QTRY_VERIFY(result.done);
    // A real name is passed on as typed, outer spaces included; only the blank check trims.
    QCOMPARE(result.value->dump(), std::string(R"({"value":" 甲组 "})"));
  }

  void nameEditDeleteAfterTypedConfirmation()
  {
    Outcome<std::optional<Json>> result;
    // Passing the current name "A" opens the dialog in edit mode, with the name filled in and a 删除
    // button.
    keep(DialogLauncher::showNameEditDialog("分组", "A"), &result);
    auto *dialog = qobject_cast<NameEditDialog *>(topDialogLayer());
    QCOMPARE(dialog->title(), QString("编辑分组"));
    QCOMPARE(dialog->field()->text(), QString("A"));
    // 删除 does not delete at once: it opens the typed-confirmation alert over the dialog, with the
    // name in its question.
    QVERIFY(pressDialogButton("删除"));
    QWidget *alert = topDialogLayer();
    QVERIFY(alert != dialog);
    QVERIFY(alert->findChild<TextLabel *>("deleteQuestion")->text().contains("分组「A」"));
    fieldOfTopDialog()->setText("确认删除");
    QVERIFY(pressDialogButton("删除"));
    QTRY_VERIFY(result.done);
    // A confirmed delete answers with is_del instead of a name.
    QCOMPARE(result.value->dump(), std::string(R"({"is_del":true})"));
  }

  void openInBrowserOnlyOpensWebAddresses_data()
  {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    // Only http and https addresses reach the opener; other schemes and a bare host name are
    // refused with an error toast.
    QTest::newRow("https") << "https://example.com/a?b=1" << true;
    QTest::newRow("http") << "http://127.0.0.1:8888/" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("no scheme") << "example.com" << false;
  }

  void openInBrowserOnlyOpensWebAddresses()
  {
    QFETCH(QString, url);
    QFETCH(bool, opened);
    QList<QUrl> seen;
    // Stands in for the system opener, so nothing is launched; it records each URL and reports
    // success.
    setUrlOpenerForTests([&seen](const QUrl &u) {
      seen << u;
      return true;
    });
    Outcome<bool> result;
    keep(openInBrowser(url), &result);
    // Checked without waiting: with this opener, openInBrowser has already settled by the time
    // keep returns.
    QVERIFY(result.done);
    QCOMPARE(result.value, opened);
    QCOMPARE(seen.size(), opened ? 1 : 0);
    QCOMPARE(overlayKind(), opened ? OverlayKind::NoticeToast : OverlayKind::ErrorToast);
    if (opened)
      QCOMPARE(overlayText(), QString("已在浏览器打开"));
  }

  void cloudflareTokenPage()
  {
    QList<QUrl> seen;
    setUrlOpenerForTests([&seen](const QUrl &u) {
      seen << u;
      return true;
    });
    bool done = false;
    // The token page goes through the same test opener, with a fixed address and a success toast
    // instead of a notice toast.
    keepVoid(openCloudflareTokenPage(), &done);
    QVERIFY(done);
    QCOMPARE(seen, QList<QUrl>{QUrl("https://dash.cloudflare.com/profile/api-tokens")});
    QCOMPARE(overlayKind(), OverlayKind::SuccessToast);
    QCOMPARE(overlayText(), QString("已在浏览器打开"));
  }
};

TARVIK_TEST_MAIN(DialogTest)
#include "tst_dialogs.moc"

// The form dialog every page builds on: fields bound to a working copy, checks that only judge,
// and one submit road that cannot run twice and does not depend on the dialog surviving.

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/focus_mark.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/number_input_field.h"
#include "core/controls/overlay.h"
#include "core/controls/search_field.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/form_dialog.h"
#include "core/dialogs/layer_host.h"
#include "core/shell/main_window.h"
#include "support/fake_backend.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace tarvik;

Q_DECLARE_METATYPE(tarvik::Json)

namespace {

TextInputField::Validator required(const QString &message)
{
  return [message](const QString &text) -> std::optional<QString> {
    return text.trimmed().isEmpty() ? std::optional<QString>(message) : std::nullopt;
  };
}

// A small form as pages build them: a trimmed name, a key of a nested map, a row that is hidden.
class ProbeDialog : public FormDialog {
public:
  explicit ProbeDialog(Json record) : FormDialog(QStringLiteral("测试"), std::move(record))
  {
    name = form().bindText(new TextInputField("名称"), "name", required("请输入名称"),
                           [](const QString &text) { return Json(toStd(text.trimmed())); });
    key = form().bindText(new TextInputField("密钥"), "api/key", required("请输入密钥"));
    hidden = form().bindText(new TextInputField("隐藏"), "other", required("请输入其它"));
    hidden->hide();
    submit = filledButton(QStringLiteral("提交"), Qt::blue);
    connect(submit, &QPushButton::clicked, this, [this] { send(); });
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(key), static_cast<QWidget *>(hidden),
                       static_cast<QWidget *>(submit)})
      contentLayout()->addWidget(w);
  }

  QCoro::Task<std::optional<Json>> send()
  {
    Submit how;
    how.status = QStringLiteral("正在保存");
    how.send = [](Json record) {
      Json request = apiRequest("probe.save");
      request["name"] = record["name"];
      return callApi(std::move(request));
    };
    how.closeWith = answerKey("probe");
    return submitForm(std::move(how));
  }

  TextInputField *name;
  TextInputField *key;
  TextInputField *hidden;
  QPushButton *submit;
};

// A dialog with the kit's footer, a one-line and a multi-line field.
class FooterProbe : public FormDialog {
public:
  FooterProbe() : FormDialog(QStringLiteral("底部"), Json{{"name", "甲"}})
  {
    name = form().bindText(new TextInputField("名称"), "name", required("请输入名称"));
    notes = new TextInputField("说明");
    notes->setMultiLine(true, 80);
    contentLayout()->addWidget(name);
    contentLayout()->addWidget(notes);
    contentLayout()->addLayout(footer({.onSubmit = [this] { send(); }}));
  }

  QCoro::Task<std::optional<Json>> send()
  {
    Submit how;
    how.send = [](Json record) {
      Json request = apiRequest("probe.save");
      request["name"] = record["name"];
      return callApi(std::move(request));
    };
    return submitForm(std::move(how));
  }

  TextInputField *name;
  TextInputField *notes;
};

// A form with every kind of field the operator may change, and a search box.
class EditProbe : public FormDialog {
public:
  EditProbe() : FormDialog(QStringLiteral("编辑"), Json{{"name", ""}})
  {
    name = form().bindText(new TextInputField("名称"), "name");
    notes = new TextInputField("说明");
    notes->setMultiLine(true, 80);
    count = new NumberInputField("数量", "1");
    tick = new LabeledCheckbox(false, 18);
    search = searchField(new TextInputField("搜索"), [] {});
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(notes), static_cast<QWidget *>(count),
                       static_cast<QWidget *>(tick), static_cast<QWidget *>(search)})
      contentLayout()->addWidget(w);
    contentLayout()->addLayout(footer({.onSubmit = [] {}}));
  }

  TextInputField *name;
  TextInputField *notes;
  NumberInputField *count;
  LabeledCheckbox *tick;
  TextInputField *search;
};

// A dialog of two panes, each with its own field and foot.
class PanesProbe : public FormDialog {
public:
  PanesProbe() : FormDialog(QStringLiteral("两步"))
  {
    panes = new QStackedWidget;
    for (int i = 0; i < 2; ++i) {
      auto *pane = new QWidget;
      auto *column = new QVBoxLayout(pane);
      fields[i] = new TextInputField("名称");
      column->addWidget(fields[i]);
      column->addLayout(footer({.submitText = QString("第%1步").arg(i + 1), .onSubmit = [this, i] { ++presses[i]; }}));
      panes->addWidget(pane);
    }
    contentLayout()->addWidget(panes);
  }

  QStackedWidget *panes;
  TextInputField *fields[2];
  int presses[2] = {0, 0};
};

struct Opened {
  bool done = false;
  std::optional<Json> result;
};

QCoro::Task<void> await(ProbeDialog *dialog, std::shared_ptr<Opened> out)
{
  out->result = co_await showDialog(dialog);
  out->done = true;
}

QCoro::Task<void> awaitBase(DialogBase *dialog, std::shared_ptr<Opened> out)
{
  out->result = co_await showDialog(dialog);
  out->done = true;
}

// The footer probe opened over the shown window, once its first field has the keys.
FooterProbe *openFooterProbe(std::shared_ptr<Opened> opened)
{
  MainWindow::current()->show();
  MainWindow::current()->activateWindow();
  auto *dialog = new FooterProbe;
  awaitBase(dialog, opened);
  (void)QTest::qWaitFor([dialog] { return QApplication::focusWidget() == dialog->name->editor(); }, testing::kWaitMs);
  return dialog;
}

// A dialog whose first load is a request; the load settles whether or not the dialog survives.
QCoro::Task<void> awaitLoading(DialogBase *dialog, std::shared_ptr<Opened> out, std::shared_ptr<int> loaded)
{
  out->result = co_await showLoadingDialog(dialog, [loaded] {
    [](std::shared_ptr<int> loaded) -> QCoro::Task<void> {
      co_await runBusy(callApi(apiRequest("probe.load")));
      ++*loaded;
    }(loaded);
  });
  out->done = true;
}

QCoro::Task<void> awaitConfirm(std::shared_ptr<Opened> out)
{
  ConfirmAlertOptions options;
  options.title = QStringLiteral("保存");
  std::function<QCoro::Task<bool>()> work = [] {
    return [](QCoro::Task<std::optional<Json>> sent) -> QCoro::Task<bool> {
      const std::optional<Json> answer = co_await std::move(sent);
      co_return answer.has_value();
    }(runAction(callApi(apiRequest("probe.save"))));
  };
  const bool confirmed = co_await Alerts::confirmAsAction(std::move(work), std::move(options));
  out->result = Json(confirmed);
  out->done = true;
}

} // namespace

class FormKitTest : public QObject {
  Q_OBJECT
  std::unique_ptr<LoopbackBackend> m_backend;

  ProbeDialog *open(std::shared_ptr<Opened> out, Json record = Json{{"name", "旧"}, {"api", {{"key", "k0"}}}})
  {
    auto *dialog = new ProbeDialog(std::move(record));
    await(dialog, std::move(out));
    return dialog;
  }

private slots:
  void initTestCase() { MainWindow::instance()->resize(1024, 750); }

  void init()
  {
    resetGlobalState();
    GlobalState::backendConfig = Json{{"site_url", ""}};
    m_backend = std::make_unique<LoopbackBackend>();
    m_backend->answer("probe.save", Json{{"code", 0}, {"probe", {{"id", 7}}}});
    backendBaseUrl = m_backend->url();
  }

  void cleanup()
  {
    m_backend->releaseAll();
    for (DialogBase *dialog : openDialogs())
      dialog->done();
    QTRY_COMPARE(busyCount(), 0);
    m_backend.reset();
    hideLoading();
    QTRY_VERIFY(!isOverlayShown());
  }

  // Checks only judge; the binding writes a passing field's value, top to bottom, and stops at the
  // first failure. A hidden field is neither checked nor written.
  void bindingsWriteWhatPassed_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("toast");
    QTest::newRow("both pass") << " 新 "
                               << "k1" << true << R"({"name":"新","api":{"key":"k1"}})"
                               << "";
    QTest::newRow("second fails") << " 新 "
                                  << "" << false << R"({"name":"新","api":{"key":"k0"}})"
                                  << "请输入密钥";
    QTest::newRow("first fails") << ""
                                 << "k1" << false << R"({"name":"旧","api":{"key":"k0"}})"
                                 << "请输入名称";
  }

  void bindingsWriteWhatPassed()
  {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(bool, passes);
    QFETCH(QString, record);
    QFETCH(QString, toast);
    auto opened = std::make_shared<Opened>();
    ProbeDialog *dialog = open(opened);
    QCOMPARE(dialog->name->text(), QString("旧")); // the fields show the record
    QCOMPARE(dialog->key->text(), QString("k0"));
    dialog->name->setText(name);
    dialog->key->setText(key);
    QCOMPARE(dialog->validateForm(), passes);
    QCOMPARE(QString::fromStdString(dialog->record().dump()), record);
    QCOMPARE(overlayText(), toast);
  }

  // One road: success closes with the answer's record, failure toasts and keeps the dialog. The
  // road does not depend on the dialog: closed while the request runs (its page stack replaced),
  // the answer still settles the spinner, a failure still toasts, and a success still reaches
  // the opener.
  void submitRoad_data()
  {
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("closedMidway");
    QTest::newRow("success") << true << false;
    QTest::newRow("failure") << false << false;
    QTest::newRow("success after the dialog closed") << true << true;
    QTest::newRow("failure after the dialog closed") << false << true;
  }

  void submitRoad()
  {
    QFETCH(bool, succeeds);
    QFETCH(bool, closedMidway);
    if (!succeeds)
      m_backend->answer("probe.save", Json{{"code", 1}, {"msg", "名称重复"}});
    m_backend->setMode(LoopbackBackend::Mode::Hold);
    auto opened = std::make_shared<Opened>();
    QPointer<ProbeDialog> dialog = open(opened);
    dialog->submit->click();
    QTRY_COMPARE(m_backend->heldCount(), 1);
    QCOMPARE(overlayText(), QString("正在保存"));
    if (closedMidway) {
      dialog->done();
      QVERIFY(!topDialogLayer());
    }
    m_backend->releaseAll();
    QTRY_COMPARE(busyCount(), 0);
    if (succeeds) {
      QTRY_VERIFY(opened->done);
      QCOMPARE(opened->result->dump(), std::string(R"({"id":7})"));
      QTRY_COMPARE(overlayKind(), OverlayKind::None);
    } else {
      QCOMPARE(overlayKind(), OverlayKind::ErrorToast);
      QCOMPARE(overlayText(), QString("名称重复"));
      if (closedMidway) {
        QTRY_VERIFY(opened->done);
        QVERIFY(!opened->result);
      } else {
        QVERIFY(testing::staysTrueFor(20, [&] { return !opened->done && topDialogLayer() == dialog.data(); }));
      }
    }
  }

  // While the request runs the road is closed: another click, Space or Enter on 提交 sends
  // nothing, and neither Escape nor a tap beside the box dismisses the dialog.
  void oneSubmitAtATime()
  {
    m_backend->answer("probe.save", Json{{"code", 1}, {"msg", "名称重复"}});
    m_backend->setMode(LoopbackBackend::Mode::Hold);
    auto opened = std::make_shared<Opened>();
    ProbeDialog *dialog = open(opened);
    dialog->submit->setFocus();
    QTest::keyClick(dialog->submit, Qt::Key_Space);
    QTRY_COMPARE(m_backend->methods, QStringList{"probe.save"});
    dialog->submit->click();
    QTest::keyClick(dialog->submit, Qt::Key_Space);
    QTest::keyClick(dialog->submit, Qt::Key_Return);
    QTest::keyClick(dialog->name->editor(), Qt::Key_Escape);
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(testing::staysTrueFor(
        100, [&] { return m_backend->methods == QStringList{"probe.save"} && topDialogLayer() == dialog; }));

    m_backend->releaseAll();
    QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
    tapOverlay();
    QTRY_VERIFY(!isOverlayShown());
    // Settled: the road is open again, and Escape dismisses.
    dialog->submit->click();
    QTRY_COMPARE(m_backend->methods.size(), 2);
    m_backend->releaseAll();
    QTRY_COMPARE(busyCount(), 0);
    tapOverlay();
    QTest::keyClick(dialog->name->editor(), Qt::Key_Escape);
    QTRY_VERIFY(opened->done);
    QVERIFY(!opened->result);
  }

  // An open dialog keeps the keys: Tab cycles through its own controls and never reaches the
  // page beneath, focus moved beneath comes back, and the page's shortcuts wait.
  void keysStayInsideTheDialog()
  {
    auto page = std::make_unique<QWidget>(MainWindow::current());
    page->setGeometry(0, 0, 300, 200);
    auto *column = new QVBoxLayout(page.get());
    auto *beneath = new QPushButton("页面按钮");
    column->addWidget(beneath);
    column->addWidget(new QLineEdit);
    int shortcuts = 0;
    auto *shortcut = new QShortcut(QKeySequence("Ctrl+S"), page.get());
    connect(shortcut, &QShortcut::activated, this, [&shortcuts] { ++shortcuts; });
    page->show();
    MainWindow::current()->activateWindow();
    beneath->setFocus();
    QTRY_VERIFY(beneath->hasFocus());

    auto opened = std::make_shared<Opened>();
    ProbeDialog *dialog = open(opened);
    QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    QSet<QWidget *> visited;
    for (int i = 0; i < 8; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget *focus = QApplication::focusWidget();
      QVERIFY2(dialog->isAncestorOf(focus), qPrintable(focus ? focus->metaObject()->className() : "none"));
      visited << focus;
    }
    QVERIFY(visited.size() >= 3); // the two fields and 提交 at least: it cycles, it does not stick
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));

    beneath->setFocus();
    QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(shortcuts, 0);

    dialog->done();
    QTRY_VERIFY(beneath->hasFocus()); // the keys go back where they were
    QTest::keyClick(beneath, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(shortcuts, 1);
    QTRY_VERIFY(opened->done);
  }

  // A dialog that is destroyed while its opener waits hands it nothing, on a later turn of the
  // event loop (never in the middle of whatever destroyed it).
  void destroyedDialogHandsNothing()
  {
    auto opened = std::make_shared<Opened>();
    auto *dialog = new DialogBase;
    dialog->setMinimumSize(100, 100);
    awaitBase(dialog, opened);
    delete dialog;
    QVERIFY(!opened->done);
    QTRY_VERIFY(opened->done);
    QVERIFY(!opened->result);
    QVERIFY(!topDialogLayer());
    // Nothing of it is left over the window to take the pointer.
    QTRY_VERIFY(!dialogLayerHost()->isVisible());
  }

  // 取消 and the close button are one road: they close an idle dialog with nothing, and leave it
  // open under the spinner while its request runs.
  void footerCancelWaitsForTheAction_data()
  {
    QTest::addColumn<bool>("closeButton");
    QTest::addColumn<bool>("sending");
    QTest::newRow("取消, idle") << false << false;
    QTest::newRow("取消, sending") << false << true;
    QTest::newRow("close button, idle") << true << false;
    QTest::newRow("close button, sending") << true << true;
  }
  void footerCancelWaitsForTheAction()
  {
    QFETCH(bool, closeButton);
    QFETCH(bool, sending);
    m_backend->setMode(LoopbackBackend::Mode::Hold);
    auto opened = std::make_shared<Opened>();
    auto *dialog = new FooterProbe;
    awaitBase(dialog, opened);
    if (sending) {
      dialog->submitButton()->click();
      QTRY_COMPARE(m_backend->heldCount(), 1);
    }
    auto *cancel = closeButton ? qobject_cast<QAbstractButton *>(dialog->closeButton()) : findButton(dialog, "取消");
    QVERIFY(cancel);
    cancel->click();
    if (!sending) {
      QTRY_VERIFY(opened->done);
      QVERIFY(!opened->result);
      return;
    }
    QVERIFY(testing::staysTrueFor(50, [&] { return !opened->done && topDialogLayer() == dialog; }));
    m_backend->releaseAll();
    QTRY_VERIFY(opened->done); // the success closes it with the answer
    QVERIFY(opened->result);
  }

  // The cursor starts in the first field; Enter in a one-line field presses the main button, a
  // focused button takes Enter itself as it takes Space (取消 and the close button close without
  // sending), and a multi-line field keeps it for a new line; Tab leaves a multi-line field.
  void dialogKeys_data()
  {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome"); // "sends", "closes" (with nothing) or "stays"
    QTest::newRow("Enter in the one-line field") << "name" << int(Qt::Key_Return) << "sends";
    QTest::newRow("keypad Enter in the one-line field") << "name" << int(Qt::Key_Enter) << "sends";
    QTest::newRow("Enter on 提交") << "提交" << int(Qt::Key_Return) << "sends";
    QTest::newRow("Enter on 取消") << "取消" << int(Qt::Key_Return) << "closes";
    QTest::newRow("keypad Enter on 取消") << "取消" << int(Qt::Key_Enter) << "closes";
    QTest::newRow("Space on 取消") << "取消" << int(Qt::Key_Space) << "closes";
    QTest::newRow("Enter on the close button") << "close" << int(Qt::Key_Return) << "closes";
    QTest::newRow("Enter in the multi-line field") << "notes" << int(Qt::Key_Return) << "stays";
  }
  void dialogKeys()
  {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    auto opened = std::make_shared<Opened>();
    FooterProbe *dialog = openFooterProbe(opened);
    QCOMPARE(QApplication::focusWidget(), dialog->name->editor());
    QWidget *target = focus == "name"    ? dialog->name->editor()
                      : focus == "notes" ? dialog->notes->editor()
                      : focus == "close" ? dialog->closeButton()
                                         : static_cast<QWidget *>(findButton(dialog, focus));
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    if (outcome == "sends") {
      QTRY_COMPARE(m_backend->methods, QStringList{"probe.save"});
      QTRY_VERIFY(opened->done);
      QVERIFY(opened->result);
      return;
    }
    if (outcome == "closes") {
      QTRY_VERIFY(opened->done);
      QVERIFY(!opened->result);
      QVERIFY(testing::staysTrueFor(50, [&] { return m_backend->methods.isEmpty(); }));
      return;
    }
    QVERIFY(testing::staysTrueFor(50, [&] { return m_backend->methods.isEmpty() && !opened->done; }));
    if (focus == "notes") {
      QTest::keyClick(target, Qt::Key_Tab);
      QVERIFY(QApplication::focusWidget() != target);
      QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
      QVERIFY(!dialog->notes->text().contains(u'\t'));
    }
  }

  // Every button of the box's Tab chain, the close button included, shows a mark while it has the
  // keys, and only then: the button looks different with the keys on it and as before once they
  // move on.
  void focusedButtonsShowAMark()
  {
    auto opened = std::make_shared<Opened>();
    FooterProbe *dialog = openFooterProbe(opened);
    QCOMPARE(QApplication::focusWidget(), dialog->name->editor());
    const QList<QAbstractButton *> buttons{qobject_cast<QAbstractButton *>(dialog->closeButton()),
                                           findButton(dialog, "取消"), dialog->submitButton()};
    QList<QImage> idle;
    for (QAbstractButton *button : buttons) {
      QVERIFY(button && (button->focusPolicy() & Qt::TabFocus));
      QVERIFY(!shownFocusMark(button));
      idle << button->grab().toImage();
    }
    for (int i = 0; i < buttons.size(); ++i) {
      QAbstractButton *button = buttons.at(i);
      button->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(shownFocusMark(button));
      QVERIFY2(button->grab().toImage() != idle.at(i), qPrintable(button->text()));
      if (button->text() == "取消")
        testing::saveShot(QStringLiteral("focus-mark-cancel"));
      else if (i == 0)
        testing::saveShot(QStringLiteral("focus-mark-close"));
      dialog->name->editor()->setFocus();
      QTRY_VERIFY(!shownFocusMark(button));
      QCOMPARE(button->grab().toImage(), idle.at(i));
    }
  }

  // Where the keys are as a box opens: in its first text field; without one on its main button,
  // so that Enter does what the box is for; without either on its first control, the close
  // button only when nothing else takes the keys. A button with the keys shows its mark.
  void keysAsTheBoxOpens_data()
  {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::newRow("text fields") << "fields"
                                 << "field";
    QTest::newRow("no text field") << "footer"
                                   << "确定";
    QTest::newRow("no text field, no main button") << "button"
                                                   << "甲";
    QTest::newRow("nothing but the close button") << "empty"
                                                  << "close";
  }
  void keysAsTheBoxOpens()
  {
    QFETCH(QString, box);
    QFETCH(QString, keys);
    MainWindow::current()->show();
    MainWindow::current()->activateWindow();
    auto opened = std::make_shared<Opened>();
    FormDialog *dialog = box == "fields" ? new FooterProbe : new FormDialog(QStringLiteral("确认"));
    if (box == "footer")
      dialog->contentLayout()->addLayout(dialog->footer({.submitText = QStringLiteral("确定")}));
    else if (box == "button")
      dialog->contentLayout()->addWidget(new QPushButton(QStringLiteral("甲")));
    awaitBase(dialog, opened);
    QWidget *expected = keys == "field"   ? static_cast<FooterProbe *>(dialog)->name->editor()
                        : keys == "close" ? dialog->closeButton()
                                          : static_cast<QWidget *>(findButton(dialog, keys));
    QVERIFY(expected);
    QTRY_COMPARE(QApplication::focusWidget(), expected);
    if (qobject_cast<QAbstractButton *>(expected))
      QVERIFY(shownFocusMark(expected));
  }

  // A tap on the backdrop closes a form left as it opened, never one the operator changed: 取消,
  // the close button and Escape still close that. What the owner writes, a search and a picker's
  // choice are not typed work.
  void backdropKeepsEditedForms_data()
  {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("closer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("untouched, backdrop") << "none"
                                         << "backdrop" << true;
    QTest::newRow("one-line typed, backdrop") << "line"
                                              << "backdrop" << false;
    QTest::newRow("multi-line typed, backdrop") << "notes"
                                                << "backdrop" << false;
    QTest::newRow("number typed, backdrop") << "count"
                                            << "backdrop" << false;
    QTest::newRow("number stepped, backdrop") << "step"
                                              << "backdrop" << false;
    QTest::newRow("box ticked, backdrop") << "tick"
                                          << "backdrop" << false;
    QTest::newRow("owner's text, backdrop") << "owner"
                                            << "backdrop" << true;
    QTest::newRow("search typed, backdrop") << "search"
                                            << "backdrop" << true;
    QTest::newRow("picker typed, backdrop") << "picker"
                                            << "backdrop" << true;
    QTest::newRow("one-line typed, Escape") << "line"
                                            << "escape" << true;
    QTest::newRow("one-line typed, 取消") << "line"
                                          << "取消" << true;
    QTest::newRow("one-line typed, close button") << "line"
                                                  << "close" << true;
  }
  void backdropKeepsEditedForms()
  {
    QFETCH(QString, change);
    QFETCH(QString, closer);
    QFETCH(bool, closes);
    auto opened = std::make_shared<Opened>();
    auto *dialog = new EditProbe;
    awaitBase(dialog, opened);
    if (change == "line" || change == "picker")
      QTest::keyClicks(dialog->name->editor(), "a");
    else if (change == "notes")
      QTest::keyClicks(dialog->notes->editor(), "b");
    else if (change == "count")
      QTest::keyClicks(dialog->count->editor(), "5");
    else if (change == "step")
      dialog->count->stepUp();
    else if (change == "tick")
      dialog->tick->tapBox();
    else if (change == "owner")
      dialog->name->setText("丙");
    else if (change == "search")
      QTest::keyClicks(dialog->search->editor(), "d");
    if (change == "picker")
      dialog->setKeepsEdits(false);

    if (closer == "backdrop")
      QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    else if (closer == "escape")
      QTest::keyClick(dialog->name->editor(), Qt::Key_Escape);
    else if (closer == "close")
      qobject_cast<QAbstractButton *>(dialog->closeButton())->click();
    else
      findButton(dialog, closer)->click();
    if (closes) {
      QTRY_VERIFY(opened->done);
      QVERIFY(!opened->result);
      return;
    }
    QVERIFY(testing::staysTrueFor(50, [&] { return !opened->done && topDialogLayer() == dialog; }));
    QVERIFY(dialog->isEdited());
    QTest::keyClick(dialog->name->editor(), Qt::Key_Escape); // what was typed may still be left on purpose
    QTRY_VERIFY(opened->done);
  }

  // A dialog whose panes each have a foot: Enter presses the main button of the pane shown.
  void enterPressesTheShownPanesButton()
  {
    auto opened = std::make_shared<Opened>();
    auto *dialog = new PanesProbe;
    awaitBase(dialog, opened);
    for (int shown = 0; shown < 2; ++shown) {
      dialog->panes->setCurrentIndex(shown);
      dialog->fields[shown]->setFocus();
      QTest::keyClick(dialog->fields[shown]->editor(), Qt::Key_Return);
      QCOMPARE(dialog->presses[shown], 1);
      QCOMPARE(dialog->presses[1 - shown], shown == 0 ? 0 : 1);
    }
  }

  // A dialog that loads shows at once; closed before its answer, its opener gets nothing and the
  // late answer still settles the spinner.
  void loadingDialogShowsBeforeItsAnswer()
  {
    m_backend->setMode(LoopbackBackend::Mode::Hold);
    auto opened = std::make_shared<Opened>();
    auto loaded = std::make_shared<int>(0);
    QPointer<FooterProbe> dialog = new FooterProbe;
    awaitLoading(dialog, opened, loaded);
    QCOMPARE(topDialogLayer(), dialog.data());
    QTRY_COMPARE(m_backend->heldCount(), 1);
    dialog->done();
    QTRY_VERIFY(opened->done);
    QVERIFY(!opened->result);
    m_backend->releaseAll();
    QTRY_COMPARE(*loaded, 1);
    QTRY_COMPARE(busyCount(), 0);
  }

  // An alert's confirm runs as its action: a failure keeps the alert for another try, presses
  // while it runs send nothing more, a success closes it and reports it.
  void alertConfirmRunsAsAnAction()
  {
    m_backend->answer("probe.save", Json{{"code", 1}, {"msg", "保存失败"}});
    m_backend->setMode(LoopbackBackend::Mode::Hold);
    auto opened = std::make_shared<Opened>();
    awaitConfirm(opened);
    QWidget *alert = topDialogLayer();
    QVERIFY(alert);
    findButton(alert, "确定")->click();
    QTRY_COMPARE(m_backend->heldCount(), 1);
    findButton(alert, "确定")->click();
    findButton(alert, "取消")->click(); // waits for the action as well
    QVERIFY(testing::staysTrueFor(50, [&] { return m_backend->methods.size() == 1 && topDialogLayer() == alert; }));
    m_backend->releaseAll();
    QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
    QCOMPARE(topDialogLayer(), alert);
    QVERIFY(!opened->done);
    tapOverlay();

    m_backend->answer("probe.save", Json{{"code", 0}});
    m_backend->setMode(LoopbackBackend::Mode::Answer);
    findButton(alert, "确定")->click();
    QTRY_VERIFY(opened->done);
    QCOMPARE(opened->result, std::optional<Json>(Json(true)));
    QVERIFY(!topDialogLayer());
  }
};

TARVIK_TEST_MAIN(FormKitTest)
#include "tst_form_kit.moc"

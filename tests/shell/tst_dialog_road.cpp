// The dialogs of every area on the form dialog's one road, against the stand-in: Enter in a
// one-line field presses the main button; while the submit runs, 取消, the close button, Escape,
// a tap beside the box and a second Enter change nothing; what the save made reaches the page.

#include "ai_writing/keyword_library_form_dialog.h"
#include "core/accounts/account_dialog.h"
#include "core/accounts/startup_check.h"
#include "core/base/selection_model.h"
#include "core/controls/card_grid.h"
#include "core/controls/focus_mark.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/dialogs/list_picker_dialog.h"
#include "core/dialogs/name_edit_dialog.h"
#include "core/shell/main_window.h"
#include "core/shell/paged_list.h"
#include "core/shell/route_table.h"
#include "media/add_snippet_dialog.h"
#include "media/library_folder_dialog.h"
#include "media/register.h"
#include "media/snippet_group_list_page.h"
#include "products/product_publish_dialog.h"
#include "servers/cdn_account_dialog.h"
#include "servers/cloudflare_picker.h"
#include "site_packs/install_confirm_dialog.h"
#include "support/held_answers.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/task_outcome.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <functional>
#include <memory>

using namespace tarvik;

namespace {

using Opened = Outcome<std::optional<Json>>;

// An alert's yes or no as the opener's result.
QCoro::Task<std::optional<Json>> answerAsJson(QCoro::Task<bool> asked)
{
  const bool answer = co_await std::move(asked);
  co_return Json(answer);
}

QCoro::Task<std::optional<Json>> closedWithNothing(QCoro::Task<void> shown)
{
  co_await std::move(shown);
  co_return std::nullopt;
}

QCoro::Task<bool> countedSave(std::shared_ptr<int> saves)
{
  ++*saves;
  co_return true;
}

QCoro::Task<std::optional<Json>> pickedCloudflareAccount()
{
  const std::optional<qint64> id = co_await chooseCloudflareAccount(QPointer<QWidget>(MainWindow::current()), 0);
  co_return id ? std::optional<Json>(Json(*id)) : std::nullopt;
}

// One dialog on the road: how it opens, what the operator types, the save it sends.
struct Road {
  QString method;
  std::function<void(Opened *)> open;
  // Types into the open dialog; returns the one-line field Enter is pressed in (nothing: the form
  // has only a multi-line field, where Enter starts a new line, so its main button is pressed).
  std::function<QWidget *(DialogBase *)> fill;
  std::optional<standin::Json> answer = std::nullopt;
  bool closesWithRecord = true;
};

QWidget *typed(TextInputField *field, const QString &text)
{
  testing::type(field, text);
  return field->editor();
}

Road road(const QString &name, PageFixture &f)
{
  if (name == u"创建分组")
    return {"code.group.save",
            [](Opened *out) {
              keep(showDialog(new LibraryFolderDialog(snippetGroupForm(), Json{{"id", 0}, {"name", ""}})), out);
            },
            [](DialogBase *d) { return typed(static_cast<LibraryFolderDialog *>(d)->nameField(), "页脚代码"); }};
  if (name == u"创建相册")
    return {"image.album.save",
            [](Opened *out) {
              keep(showDialog(new LibraryFolderDialog(imageAlbumForm(), Json{{"id", 0}, {"name", ""}})), out);
            },
            [](DialogBase *d) { return typed(static_cast<LibraryFolderDialog *>(d)->nameField(), "风景"); }};
  if (name == u"创建词库")
    return {"article.keyword.group.save",
            [](Opened *out) { keep(showDialog(new KeywordLibraryFormDialog(std::nullopt)), out); },
            [](DialogBase *d) { return typed(static_cast<KeywordLibraryFormDialog *>(d)->nameField(), "茶叶"); }};
  if (name == u"新增Cloudflare")
    return {"cdn.account.save", [](Opened *out) { keep(showDialog(new CdnAccountDialog(Json::object())), out); },
            [](DialogBase *d) {
              auto *dialog = static_cast<CdnAccountDialog *>(d);
              typed(dialog->accountField(), "cf@example.com");
              return typed(dialog->keyField(), "global-key");
            }};
  if (name == u"设置Cloudflare")
    return {"cdn.account.save", [](Opened *out) { keep(pickedCloudflareAccount(), out); },
            [](DialogBase *d) {
              auto *form = d->findChild<CloudflareAccountForm *>();
              typed(form->accountField(), "cf@example.com");
              return typed(form->keyField(), "global-key");
            }};
  if (name == u"添加用户")
    return {"admin.add", [](Opened *out) { keep(showDialog(new AccountDialog(Json::object())), out); },
            [](DialogBase *d) {
              auto *dialog = static_cast<AccountDialog *>(d);
              typed(dialog->usernameField(), "editor");
              return typed(dialog->passwordField(), "pass-654321");
            }};
  if (name == u"输入代码") {
    const qint64 gid =
        f.call({{"method", "code.group.save"}, {"id", 0}, {"name", "页头"}})["group"]["id"].get<qint64>();
    return {"code.add", [gid](Opened *out) { keep(showDialog(new AddSnippetDialog(gid)), out); },
            [](DialogBase *d) -> QWidget * {
              typed(static_cast<AddSnippetDialog *>(d)->field(), "<p>页头</p>");
              return nullptr;
            }};
  }
  // The publish itself is not this test's concern: its answer stands in.
  const standin::Json none = standin::Json::object();
  standin::Call call{*f.backend, none, f.backend->database()};
  const qint64 site = standin::addWebsite(call, {{"domain", "shop.example.com"},
                                                 {"title", "商城"},
                                                 {"host_id", 1},
                                                 {"host_name", "10.0.0.1"},
                                                 {"app_base", "WordPress"},
                                                 {"status", 1}});
  return {"product.cron.add",
          [](Opened *out) {
            auto *dialog = new ProductPublishDialog(
                ProductTarget{.cateId = 0, .tagId = 0, .selection = SelectionSnapshot::single(1)});
            dialog->load();
            keep(showDialog(dialog), out);
          },
          [site](DialogBase *d) -> QWidget * {
            auto *dialog = static_cast<ProductPublishDialog *>(d);
            if (!QTest::qWaitFor([&] { return dialog->grid()->cardFor(Json(site)) != nullptr; }, testing::kWaitMs))
              return nullptr;
            return typed(dialog->grid()->cardFor(Json(site))->findChild<TextInputField *>("diffField"), "5");
          },
          standin::Json{{"code", 0}, {"msg", ""}}, false};
}

} // namespace

class DialogRoadTest : public QObject {
  Q_OBJECT
  PageFixture f;
  HeldAnswers m_held;

private slots:
  void initTestCase()
  {
    MainWindow::instance()->resize(1024, 750);
    MainWindow::current()->show();
    registerCorePages();
    registerMediaPages();
  }
  void init()
  {
    m_held = HeldAnswers();
    f.start();
    MainWindow::current()->activateWindow();
    QTRY_VERIFY(MainWindow::current()->isActiveWindow());
  }
  void cleanup()
  {
    m_held.release();
    f.stop();
  }

  // Enter in a one-line field submits; while the save runs every way out of the dialog and a
  // second press are refused; the answer then closes it with what was saved.
  void submitRunsToItsEnd_data()
  {
    QTest::addColumn<QString>("dialog");
    for (const char *name : {"创建分组", "创建相册", "创建词库", "新增Cloudflare", "设置Cloudflare", "添加用户",
                             "输入代码", "批量发布商品"})
      QTest::newRow(name) << QString::fromUtf8(name);
  }
  void submitRunsToItsEnd()
  {
    QFETCH(QString, dialog);
    const Road r = road(dialog, f);
    m_held.hold(f, r.method, r.answer);
    Opened opened;
    r.open(&opened);
    QTRY_VERIFY(qobject_cast<DialogBase *>(topDialogLayer()));
    auto *box = qobject_cast<DialogBase *>(topDialogLayer());
    QVERIFY(testing::settled());
    QWidget *line = r.fill(box);
    if (line) {
      line->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), line);
      QTest::keyClick(line, Qt::Key_Return);
    } else {
      box->mainButton()->click();
    }
    QTRY_COMPARE(m_held.calls(), 1);

    QWidget *keys = line ? line : box;
    if (QAbstractButton *cancel = findButton(box, QStringLiteral("取消")))
      cancel->click();
    box->findChild<QAbstractButton *>(QStringLiteral("dialogClose"))->click();
    QTest::keyClick(keys, Qt::Key_Escape);
    QTest::mouseClick(box->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    if (line)
      QTest::keyClick(line, Qt::Key_Return);
    else
      box->mainButton()->click();
    QVERIFY(testing::staysTrueFor(100, [&] { return topDialogLayer() == box && !opened.done && m_held.calls() == 1; }));

    m_held.release();
    QTRY_VERIFY(opened.done);
    QCOMPARE(opened.value.has_value(), r.closesWithRecord);
    QCOMPARE(m_held.calls(), 1);
    QVERIFY(testing::settled());
  }

  // Enter presses the main button from a one-line field, from the box itself (a tap on the
  // backdrop leaves the keys where they were) and with the keys gone nowhere; a focused button
  // takes Enter itself (取消 cancels, the close button closes, 放弃 leaves without saving). A box
  // without a text field opens with the keys on its main button. A multi-line box keeps Enter for
  // its new line, the overlay keeps every key, and while the save runs a second Enter presses
  // nothing.
  void enterPressesTheMainButton_data()
  {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("keys"); // where the keys are when Enter comes
    QTest::addColumn<int>("presses");  // of the main button
    // What the opener gets: the result's JSON, "nothing", "open" (the box stays) or "-" (not looked at).
    QTest::addColumn<QString>("result");
    QTest::newRow("确认是否安装以下网站, as it opened") << "确认是否安装以下网站"
                                                        << "opened" << 1 << "-";
    QTest::newRow("新增分组, after a tap on the backdrop") << "新增分组"
                                                           << "backdrop" << 1 << R"({"value":"甲组"})";
    QTest::newRow("新增分组, on the close button") << "新增分组"
                                                   << "close" << 0 << "nothing";
    QTest::newRow("新增分组, on 取消") << "新增分组"
                                       << "取消" << 0 << "nothing";
    QTest::newRow("新增分组, with the keys gone nowhere") << "新增分组"
                                                          << "nowhere" << 1 << R"({"value":"甲组"})";
    QTest::newRow("输入代码, in its multi-line box") << "输入代码"
                                                     << "opened" << 0 << "open";
    QTest::newRow("新增分组, under a toast") << "新增分组"
                                             << "toast" << 0 << "open";
    QTest::newRow("创建分组, twice while its save runs") << "创建分组"
                                                         << "saving" << 1 << "-";
    QTest::newRow("确认删除站包, on 取消") << "确认删除站包"
                                           << "取消" << 0 << "false";
    QTest::newRow("未保存的修改, as it opened") << "未保存的修改"
                                                << "opened" << 1 << "true";
    QTest::newRow("未保存的修改, on 取消") << "未保存的修改"
                                           << "取消" << 0 << "false";
    QTest::newRow("未保存的修改, on 放弃") << "未保存的修改"
                                           << "放弃" << 0 << "true";
    QTest::newRow("未保存的修改, on 保存") << "未保存的修改"
                                           << "保存" << 1 << "true";
    QTest::newRow("确认删除, as it opened") << "确认删除"
                                            << "opened" << 1 << "true";
    QTest::newRow("确认删除, on the close button") << "确认删除"
                                                   << "close" << 0 << "false";
    QTest::newRow("发现新版本, as it opened") << "发现新版本"
                                              << "opened" << 1 << "open";
    QTest::newRow("发现新版本, on 暂不升级") << "发现新版本"
                                             << "暂不升级" << 0 << "nothing";
  }
  void enterPressesTheMainButton()
  {
    QFETCH(QString, dialog);
    QFETCH(QString, keys);
    QFETCH(int, presses);
    QFETCH(QString, result);
    auto opened = std::make_shared<Opened>();
    auto saves = std::make_shared<int>(0);
    std::optional<Road> r;
    if (dialog == u"确认是否安装以下网站") {
      const Json rows = Json::array({Json{{"domain", "a.example.com"}, {"title", "甲"}, {"host_name", "10.0.0.1"}}});
      keep(showDialog(new InstallConfirmDialog(Json{{"1", rows}})), opened);
    } else if (dialog == u"新增分组") {
      keep(DialogLauncher::showNameEditDialog(QStringLiteral("分组")), opened);
    } else if (dialog == u"确认删除站包") {
      ConfirmAlertOptions options;
      options.title = QStringLiteral("确认删除站包？");
      options.confirmText = QStringLiteral("删除");
      keep(answerAsJson(Alerts::askConfirm(options)), opened);
    } else if (dialog == u"未保存的修改") {
      keep(answerAsJson(Alerts::askBeforeLeaving([saves] { return countedSave(saves); }, QStringLiteral("文章"))),
           opened);
    } else if (dialog == u"确认删除") {
      keep(answerAsJson(showDeleteConfirmAlert(QStringLiteral("分组「A」"))), opened);
    } else if (dialog == u"发现新版本") {
      setUrlOpenerForTests([](const QUrl &) { return true; });
      keep(closedWithNothing(showUpdateAlert(MainWindow::current())), opened);
    } else {
      r = road(dialog, f);
      m_held.hold(f, r->method, r->answer);
      r->open(opened.get());
    }
    QTRY_VERIFY(qobject_cast<DialogBase *>(topDialogLayer()));
    auto *box = qobject_cast<DialogBase *>(topDialogLayer());
    QVERIFY(box->mainButton());
    QTRY_VERIFY(QApplication::focusWidget() && box->isAncestorOf(QApplication::focusWidget()));
    // A box without a text field opens with the keys on its main button.
    const bool noTextField = dialog == u"确认是否安装以下网站" || dialog == u"未保存的修改" || dialog == u"发现新版本";
    if (keys == u"opened" && noTextField)
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box->mainButton()));
    if (auto *name = qobject_cast<NameEditDialog *>(box))
      testing::type(name->field(), QStringLiteral("甲组"));
    if (dialog == u"确认删除") {
      QCOMPARE(QApplication::focusWidget(), box->findChild<TextInputField *>()->editor());
      testing::type(box->findChild<TextInputField *>(), QStringLiteral("确认删除"));
    }
    if (r)
      r->fill(box);
    QSignalSpy pressed(box->mainButton(), &QAbstractButton::clicked);
    if (keys == u"backdrop") {
      QTest::mouseClick(box->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
    } else if (keys == u"close") {
      auto *close = box->findChild<QAbstractButton *>(QStringLiteral("dialogClose"));
      if (!close)
        close = box->findChild<QAbstractButton *>(QStringLiteral("alertClose"));
      close->setFocus(Qt::TabFocusReason);
    } else if (keys == u"toast") {
      showNoticeToast(QStringLiteral("提示"));
    } else if (keys == u"nowhere") {
      QApplication::focusWidget()->clearFocus();
    } else if (QAbstractButton *button = findButton(box, keys)) {
      button->setFocus(Qt::TabFocusReason);
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
    }
    QTRY_VERIFY(QApplication::focusWidget() && box->parentWidget()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(MainWindow::current()->windowHandle(), Qt::Key_Return);
    if (keys == u"saving") {
      QTRY_COMPARE(m_held.calls(), 1);
      QTest::keyClick(MainWindow::current()->windowHandle(), Qt::Key_Return);
    }
    if (presses > 0)
      QTRY_COMPARE(pressed.size(), presses);
    if (result == u"open") {
      QVERIFY(testing::staysTrueFor(50, [&] { return topDialogLayer() == box && !opened->done; }));
    } else if (result != u"-") {
      QTRY_VERIFY(opened->done);
      QCOMPARE(opened->value ? QString::fromStdString(opened->value->dump()) : QStringLiteral("nothing"), result);
    }
    QVERIFY(testing::staysTrueFor(50, [&] { return pressed.size() == presses; }));
    if (dialog == u"输入代码")
      QVERIFY(static_cast<AddSnippetDialog *>(box)->field()->text().contains(u'\n'));
    if (keys == u"toast")
      QVERIFY(overlayText() == u"提示");
    if (dialog == u"未保存的修改")
      QCOMPARE(*saves, presses);
    if (r)
      QCOMPARE(m_held.calls(), presses);
    // The opener's task ends before the test does.
    m_held.release();
    QVERIFY(testing::clearLayers());
    QTRY_VERIFY(opened->done);
    setUrlOpenerForTests(nullptr);
  }

  // A page's 创建 takes the keys by Tab, shows that it has them, and opens its box on Enter. The
  // key held a little long sends its repeats to the box, whose name field is empty: they press
  // nothing there (no refusal shows, nothing is sent).
  void enterOnAPageButtonOpensItsBox()
  {
    auto *groups = testing::openPage<SnippetGroupListPage>(QStringLiteral("/code"));
    QVERIFY(groups);
    QWidget *create = groups->findChild<QWidget *>(QStringLiteral("createFolder"));
    QVERIFY(create);
    QVERIFY(testing::tabTo(create));
    QVERIFY(shownFocusMark(create));
    m_held.hold(f, "code.group.save");
    QTest::simulateEvent(create, true, Qt::Key_Return, Qt::NoModifier, QString(), false);
    auto *dialog = testing::waitForDialog<LibraryFolderDialog>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    for (int i = 0; i < 3; ++i)
      QTest::simulateEvent(QApplication::focusWidget(), true, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QTest::simulateEvent(QApplication::focusWidget(), false, Qt::Key_Return, Qt::NoModifier, QString(), false);
    QVERIFY(testing::staysTrueFor(
        100, [&] { return topDialogLayer() == dialog && overlayKind() == OverlayKind::None && m_held.calls() == 0; }));
    QCOMPARE(QApplication::focusWidget(), dialog->nameField()->editor());
  }

  // 取消 pressed while a new group is saved no longer drops it: the dialog closes with the saved
  // group and the page lists every group the backend holds.
  void groupSavedWhileCancelIsPressedIsListed()
  {
    auto *groups = testing::openPage<SnippetGroupListPage>(QStringLiteral("/code"));
    QVERIFY(groups);
    const int before = groups->folders()->size();
    m_held.hold(f, "code.group.save");
    groups->openFolderForm(std::nullopt);
    auto *dialog = testing::waitForDialog<LibraryFolderDialog>();
    QVERIFY(dialog);
    typed(dialog->nameField(), "页脚代码");
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(m_held.calls(), 1);
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    m_held.release();
    QTRY_VERIFY(!topDialogLayer());
    QVERIFY(testing::settled());
    const standin::Json listed = f.call({{"method", "code.group.search"}})["group_list"];
    QCOMPARE(int(listed.size()), before + 1);
    QCOMPARE(groups->folders()->size(), before + 1);
    QCOMPARE(jsonText(jsonAt(groups->folders()->at(0), "name")), QStringLiteral("页脚代码"));
  }
};

TARVIK_TEST_MAIN(DialogRoadTest)
#include "tst_dialog_road.moc"

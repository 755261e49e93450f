// The category page, the category picker, the set-category and export dialogs and the GPT account
// picker, driven as a user would against the stand-in backend.

#include "ai_writing/account_choice.h"
#include "ai_writing/gpt_account_picker_dialog.h"
#include "articles/article_requests.h"
#include "articles/category_choice_view.h"
#include "articles/category_form_dialog.h"
#include "articles/category_page.h"
#include "articles/category_picker_dialog.h"
#include "articles/category_tree_view.h"
#include "articles/export_dialog.h"
#include "articles/export_form.h"
#include "articles/register.h"
#include "articles/set_category_dialog.h"
#include "articles_fixture.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/segmented_choice.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/route_table.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QFileInfo>
#include <QInputMethodEvent>
#include <QPushButton>

using namespace tarvik;
using testing::saveShot;
using testing::settleOverlay;
using testing::waitForDialog;

class ArticlePagesTest : public QObject {
  Q_OBJECT
  ArticlesFixture f;

  // Pushes the category route and casts the page Navigator now shows. It then waits up to
  // kComesWithinMs until the tree is drawn and no Busy overlay covers it. Returns nullptr if the
  // page has another type or never settles, so every caller QVERIFYs the result.
  ArticleCategoryPage *openCategoryPage()
  {
    Navigator::instance()->push(QStringLiteral("/article/cate"));
    auto *page = qobject_cast<ArticleCategoryPage *>(Navigator::instance()->currentPage());
    if (!page || !QTest::qWaitFor([page] { return page->showsTree() && overlayKind() != OverlayKind::Busy; },
                                  testing::kComesWithinMs))
      return nullptr;
    return page;
  }

  // Looks the key up afresh in the fixture on every call, because moving a category gives it a new
  // key. The named category must exist when this is called.
  QString keyOf(const char *name) { return QString::fromStdString(f.category(name)["uni_key"].get<std::string>()); }

  // Opens "创建分类" or "编辑删除" from the side panel.
  ArticleCategoryFormDialog *openForm(ArticleCategoryPage *page, bool edit)
  {
    // Returns nullptr when no form dialog comes up, which is why callers check the result.
    page->openCategoryForm(edit);
    return waitForDialog<ArticleCategoryFormDialog>();
  }

  // Fills and submits the form; waits for the page's reloaded tree to show the saved category.
  void submitForm(ArticleCategoryPage *page, ArticleCategoryFormDialog *dialog, const QString &name,
                  const QString &parentId)
  {
    // A failed QVERIFY here returns from this helper only. The test is already marked failed, but
    // the caller keeps running.
    QVERIFY(dialog);
    // With an empty parentId the form keeps its preset parent. For a new form in the tree test,
    // that is the page's selected category, which is how 绿茶 ends up under 茶叶.
    if (!parentId.isEmpty())
      dialog->parentSelect()->pick(parentId);
    dialog->nameField()->setText(name);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // The form closes only when the save was accepted. A refusal keeps it open, as createForm
    // shows.
    QTRY_VERIFY(topDialogLayer() == nullptr);
    // The fixture lookup takes a const char*, so the UTF-8 bytes are kept alive across the waits
    // below.
    const QByteArray utf8 = name.toUtf8();
    // The tree reloads asynchronously, so the wait covers all three conditions: the backend record
    // exists, the reloaded tree shows the key, and the busy overlay is gone.
    QTRY_VERIFY(!f.category(utf8.constData()).is_null() &&
                page->tree()->shownKeys().contains(keyOf(utf8.constData())) && overlayKind() != OverlayKind::Busy);
  }

private slots:
  // Registers the routes once for the whole test case. It is not repeated per test.
  void initTestCase() { ArticlesFixture::registerPages(); }

  void init()
  {
    // Each test gets a freshly started fixture, and cleanup stops it, so data changed by one test
    // never reaches the next.
    f.start();
    // Clears the navigation stack down to /article, so every test starts from the same page.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/article"));
  }

  void cleanup() { f.stop(); }

  // A tree three deep built on the page, one category moved, one deleted.
  void categoryTreeOnThePage()
  {
    ArticleCategoryPage *page = openCategoryPage();
    QVERIFY(page);
    QCOMPARE(page->panelTitle(), QStringLiteral("顶级分类"));
    // With nothing selected, the panel shows the top-level title and hides the edit link.
    QVERIFY(!page->editLink()->isVisible());
    saveShot(QStringLiteral("article_categories.png"));

    // A root, a child below the selected root, a grandchild below the selected child.
    submitForm(page, openForm(page, false), QStringLiteral("茶叶"), QString());
    // A new category becomes the selection, so the next new form presets it as parent and builds
    // the chain.
    QCOMPARE(page->panelTitle(), QStringLiteral("茶叶"));
    QCOMPARE(page->selectedKey(), keyOf("茶叶"));
    submitForm(page, openForm(page, false), QStringLiteral("绿茶"), QString());
    submitForm(page, openForm(page, false), QStringLiteral("龙井"), QString());
    // Depth counts from 0 at the roots, so the grandchild is at 2.
    QCOMPARE(page->tree()->depthOf(keyOf("龙井")), 2);
    QCOMPARE(page->tree()->labelOf(keyOf("龙井")), QStringLiteral("龙井"));
    // The ancestors of the highlighted entry are drawn bold, so 绿茶 is bold while 龙井 is
    // highlighted.
    QVERIFY(page->tree()->isBold(keyOf("绿茶")));
    QCOMPARE(page->tree()->highlightedKey(), keyOf("龙井"));
    saveShot(QStringLiteral("article_categories_tree.png"));

    // Editing 绿茶: the parent drop-down offers neither it nor 龙井; moved under 技术文章.
    page->tree()->tapKey(keyOf("绿茶"));
    // A tap both selects the entry and retitles the side panel.
    QCOMPARE(page->panelTitle(), QStringLiteral("绿茶"));
    ArticleCategoryFormDialog *form = openForm(page, true);
    QVERIFY(form);
    // The edit form presets the category's current parent, compared as the decimal id text the
    // drop-down uses.
    QCOMPARE(form->parentSelect()->selectedId(), QString::number(f.category("茶叶")["id"].get<qint64>()));
    const QStringList offered = form->parentSelect()->choiceIds();
    // "0" is the top-level choice, always offered.
    QVERIFY(offered.contains(QStringLiteral("0")));
    // The category itself and its whole subtree are left out, so a move can never put a category
    // under itself.
    QVERIFY(!offered.contains(QString::number(f.category("绿茶")["id"].get<qint64>())));
    QVERIFY(!offered.contains(QString::number(f.category("龙井")["id"].get<qint64>())));
    // 删除 appears only on an edit form; createForm checks that a new one has none.
    QVERIFY(findButton(form, QStringLiteral("删除")));
    saveShot(QStringLiteral("article_category_form.png"));
    // Submitting the same name with another parent is a move.
    submitForm(page, form, QStringLiteral("绿茶"), QString::number(f.category("技术文章")["id"].get<qint64>()));
    // A key is its parent's key plus six characters per level. The moved key therefore starts with
    // the new root's six-character key, and keyOf must be read after the save.
    QCOMPARE(keyOf("绿茶").left(6), keyOf("技术文章"));
    // 龙井 keeps depth 2 because the subtree travels with its parent.
    QCOMPARE(page->tree()->depthOf(keyOf("龙井")), 2);
    // The selection follows the moved category under its new key.
    QCOMPARE(page->selectedKey(), keyOf("绿茶"));
    // Bolding follows the new ancestry: the new parent is bold, and the old one no longer is.
    QVERIFY(page->tree()->isBold(keyOf("技术文章")));
    QVERIFY(!page->tree()->isBold(keyOf("茶叶")));

    // Deleting 龙井 after the typed confirmation: gone, and nothing stays selected.
    page->tree()->tapKey(keyOf("龙井"));
    // Read before deleting, because keyOf cannot find a category once its record is gone.
    const QString deletedKey = keyOf("龙井");
    form = openForm(page, true);
    QVERIFY(form);
    // The first 删除 only opens a confirmation alert with a text field.
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    QTRY_VERIFY(topDialog<AlertBox>());
    // The typed confirmation is what lets the alert's own 删除 go through.
    topDialog<AlertBox>()->findChild<TextInputField *>()->setText(QStringLiteral("确认删除"));
    QVERIFY(pressDialogButton(QStringLiteral("删除")));
    QTRY_VERIFY(topDialogLayer() == nullptr);
    // Waits out the reload before checking the fixture and the tree.
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    QVERIFY(f.category("龙井").is_null());
    QTRY_VERIFY(!page->tree()->shownKeys().contains(deletedKey));
    // Deleting the selected category clears the selection, and the panel goes back to the
    // top-level title.
    QCOMPARE(page->panelTitle(), QStringLiteral("顶级分类"));
    QVERIFY(page->selectedCategory().empty());
    QCOMPARE(page->tree()->highlightedKey(), QString());
  }

  // A new category offers the whole tree as parents and no 删除; the backend's refusal keeps
  // the form open with its msg.
  void createForm()
  {
    ArticleCategoryPage *page = openCategoryPage();
    QVERIFY(page);
    ArticleCategoryFormDialog *form = openForm(page, false);
    QVERIFY(form);
    // One parent choice per category, plus the "0" top-level choice.
    QCOMPARE(form->parentSelect()->choiceIds().size(), int(page->categories().size()) + 1);
    QVERIFY(!findButton(form, QStringLiteral("删除")));
    form->nameField()->setText(QStringLiteral("新闻资讯")); // a twin at the top level
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // The backend's refusal message names the duplicate. The same form stays on top, so the user
    // can correct it.
    QTRY_VERIFY(overlayText().contains(QStringLiteral("新闻资讯")));
    QCOMPARE(topDialog<ArticleCategoryFormDialog>(), form);
    // Lets the overlay go, so the next overlayText read cannot see this message.
    settleOverlay();
    // An empty name is refused before anything is sent.
    QList<standin::Json> log;
    // Appends every article.cate.save request from here on to log.
    f.record(QStringLiteral("article.cate.save"), &log);
    // A name of only spaces counts as empty.
    form->nameField()->setText(QStringLiteral("  "));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    QTRY_COMPARE(overlayText(), QStringLiteral("请输入分类名称"));
    // No save request was logged, so the check is made in the dialog before any call.
    QVERIFY(log.isEmpty());
  }

  // "所有文章" opens the article list with the selected category.
  void articlesOfACategory()
  {
    ArticleCategoryPage *page = openCategoryPage();
    QVERIFY(page);
    page->tree()->tapKey(keyOf("公司新闻"));
    // Navigates away with the selected category as the list's filter.
    page->openArticles();
    QTRY_VERIFY(Navigator::instance()->currentPage() != page);
    QWidget *list = Navigator::instance()->currentPage();
    // Checked by class name through the meta-object, since the list page is only known as a
    // QWidget here.
    QVERIFY(list->inherits("tarvik::ArticleListPage"));
    // The list's frame title is "分类：" followed by the category name.
    QTRY_COMPARE(list->findChild<PageFrame *>()->title(), QStringLiteral("分类：公司新闻"));
  }

  // The picker: a single entry is a tree; a search keeps the ancestors; a tap returns the entry.
  void picker_data()
  {
    // The text typed into the search field; empty means no search is made.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("answer"); // the stand-in's answer replaced, or "" for the real one
    QTest::addColumn<QStringList>("shown");
    // Parents come before their children, in depth-first order.
    QTest::newRow("everything") << ""
                                << ""
                                << QStringList{"新闻资讯", "行业动态", "公司新闻", "产品中心", "热门产品", "技术文章"};
    // Only 热门产品 matches, but its ancestor 产品中心 is kept above it.
    QTest::newRow("a search keeps the ancestors") << "热门"
                                                  << "" << QStringList{"产品中心", "热门产品"};
    QTest::newRow("one entry") << ""
                               << R"([{"id":6,"name":"技术文章","uni_key":"z7b4e1"}])" << QStringList{"技术文章"};
    // A child whose parent is missing from the answer is still shown, as a lone root.
    QTest::newRow("a child without its parent")
        << ""
        << R"([{"id":5,"name":"热门产品","uni_key":"p5t2h8r1v7d3","path":["产品中心"]}])" << QStringList{"热门产品"};
    // An empty answer shows no tree at all.
    QTest::newRow("nothing") << ""
                             << "[]" << QStringList{};
  }
  void picker()
  {
    QFETCH(QString, search);
    QFETCH(QString, answer);
    QFETCH(QStringList, shown);
    // Replaces the backend's reply to every category search in this test with a success that
    // carries the given list.
    if (!answer.isEmpty())
      f.answerWith(QStringLiteral("article.cate.search"),
                   {{"code", 0}, {"cate_list", standin::Json::parse(answer.toStdString())}});
    QList<standin::Json> log;
    f.record(QStringLiteral("article.cate.search"), &log);
    // The returned task resolves when the picker closes: to the tapped entry, or to nullopt when
    // it is closed.
    auto picked = showArticleCategoryPickerDialog();
    auto *dialog = waitForDialog<ArticleCategoryPickerDialog>();
    QVERIFY(dialog);
    // Opening the picker makes exactly one search.
    QTRY_COMPARE(log.size(), 1);
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    if (!search.isEmpty()) {
      // Typed through the input method, then Enter, as a person searching would.
      QInputMethodEvent typed;
      // The text is committed as an input method would commit it, not as key presses, so the
      // search field's IME handling is exercised.
      typed.setCommitString(search);
      QCoreApplication::sendEvent(dialog->searchField()->editor(), &typed);
      QTest::keyClick(dialog->searchField()->editor(), Qt::Key_Return);
      // Enter sends a second search, carrying the typed words.
      QTRY_COMPARE(log.size(), 2);
      // The keywords are checked as JSON text, so they may be sent as a string or a list.
      QVERIFY(QString::fromStdString(log.last()["keywords"].dump()).contains(search));
    }
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    if (!search.isEmpty())
      saveShot(QStringLiteral("article_category_picker.png"));
    // The tree is shown only when there is at least one entry.
    QCOMPARE(dialog->showsTree(), !shown.isEmpty());
    QStringList labels;
    // shownKeys gives display order, so the labels collected here are compared in order.
    for (const QString &key : dialog->tree()->shownKeys())
      labels << dialog->tree()->labelOf(key);
    QCOMPARE(labels, shown);
    if (shown.isEmpty()) {
      // Closing without a tap resolves the task to nullopt.
      closeTopDialog();
      QCOMPARE(QCoro::waitFor(std::move(picked)), std::nullopt);
      return;
    }
    const QString last = dialog->tree()->shownKeys().last();
    // Only the search row shows two entries, the match under its ancestor, so its last entry sits
    // at depth 1. Every other row's last entry is a root: for example 技术文章 in "everything", or the
    // lone 热门产品 whose parent is absent.
    QCOMPARE(dialog->tree()->depthOf(last), shown.size() == 2 ? 1 : 0);
    // A single tap both closes the picker and resolves the task.
    dialog->tree()->tapKey(last);
    const std::optional<Json> entry = QCoro::waitFor(std::move(picked));
    QVERIFY(entry);
    // The returned entry carries the tapped key and its id.
    QCOMPARE(jsonText((*entry)["uni_key"]), last);
    QVERIFY(entry->contains("id"));
  }

  // The chips of a choice: picked through the picker, a repeat refused, removal by the chip's x.
  void chips()
  {
    // Created without a parent and shown on its own, so it is deleted by hand at the end.
    auto *view = new CategoryChoiceView;
    view->resize(400, 100);
    view->show();
    // QVERIFY inside this lambda returns from the lambda only. The wait for isPicking going false
    // ensures the view has taken the pick before the next one starts.
    const auto pick = [this, view](const char *name) {
      qobject_cast<QAbstractButton *>(view->addButton())->click();
      auto *picker = waitForDialog<ArticleCategoryPickerDialog>();
      QVERIFY(picker);
      // Tapping before the list has loaded would find no key, so the wait covers both the list and
      // the busy overlay.
      QTRY_VERIFY(!picker->categoryList().empty() && overlayKind() != OverlayKind::Busy);
      picker->tree()->tapKey(keyOf(name));
      QTRY_VERIFY(topDialogLayer() == nullptr);
      QTRY_VERIFY(!view->isPicking());
    };
    pick("公司新闻");
    pick("技术文章");
    // A chip is labelled with its ancestors' names joined by " > ", and chips keep their picking
    // order.
    QCOMPARE(view->chipLabels(), (QStringList{"新闻资讯 > 公司新闻", "技术文章"}));
    pick("技术文章");
    // Picking a category already chosen is refused with an overlay and adds no chip.
    QTRY_COMPARE(overlayText(), QStringLiteral("当前分类已存在"));
    settleOverlay();
    // The choice's cate_keys still holds just the two keys, in picking order.
    QCOMPARE(view->choice()["cate_keys"],
             Json::array({keyOf("公司新闻").toStdString(), keyOf("技术文章").toStdString()}));
    // Each chip has one remove button, found by the object name chipRemove.
    QList<QWidget *> removes = view->findChildren<QWidget *>(QStringLiteral("chipRemove"));
    QCOMPARE(removes.size(), 2);
    qobject_cast<QAbstractButton *>(removes.first())->click();
    QTRY_COMPARE(view->chipLabels(), QStringList{"技术文章"});
    // cate_list shrinks together with the chips.
    QCOMPARE(view->choice()["cate_list"].size(), size_t(1));
    delete view;
  }

  // Replacing with no category asks first; adding with none, or replacing with some, does not.
  void setCategory_data()
  {
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("withCategory");
    // "继续" confirms and "取消" declines. An empty answer means the test expects no question to come
    // up.
    QTest::addColumn<QString>("answer"); // the question's answer: "继续", "取消" or "" (no question)
    QTest::addColumn<bool>("closes");
    QTest::newRow("reset to nothing, confirmed") << true << false << "继续" << true;
    QTest::newRow("reset to nothing, declined") << true << false << "取消" << false;
    QTest::newRow("reset with a category") << true << true << "" << true;
    QTest::newRow("add nothing") << false << false << "" << true;
  }
  void setCategory()
  {
    QFETCH(bool, reset);
    QFETCH(bool, withCategory);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    auto shown = showSetArticleCategoryDialog();
    auto *dialog = waitForDialog<SetArticleCategoryDialog>();
    QVERIFY(dialog);
    // Mode 0, replacing the categories, is the default, and it is what yields reset true.
    QCOMPARE(dialog->modeChoice()->selected(), 0);
    if (!reset)
      dialog->modeChoice()->button(1)->click();
    if (withCategory) {
      qobject_cast<QAbstractButton *>(dialog->choiceView()->addButton())->click();
      auto *picker = waitForDialog<ArticleCategoryPickerDialog>();
      QVERIFY(picker);
      QTRY_VERIFY(!picker->categoryList().empty() && overlayKind() != OverlayKind::Busy);
      picker->tree()->tapKey(keyOf("热门产品"));
      // Once the picker closes, the set-category dialog must be on top again before its chips are
      // read.
      QTRY_VERIFY(topDialog<SetArticleCategoryDialog>() == dialog);
      QTRY_COMPARE(dialog->choiceView()->chipLabels(), QStringList{"产品中心 > 热门产品"});
    }
    saveShot(QStringLiteral("set_article_category.png"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    if (!answer.isEmpty()) {
      QTRY_VERIFY(topDialog<AlertBox>());
      // The question is an AlertBox, and its button is pressed by its text.
      QVERIFY(pressDialogButton(answer));
    }
    if (!closes) {
      QTRY_COMPARE(topDialog<SetArticleCategoryDialog>(), dialog);
      // Checks for 20 ms that the dialog stays on top, so a late close after the declined question
      // would fail the test.
      QVERIFY(testing::staysTrueFor(20, [dialog] { return topDialogLayer() == dialog; }));
      closeTopDialog();
      // Closing the dialog by hand resolves the task to nullopt.
      QCOMPARE(QCoro::waitFor(std::move(shown)), std::nullopt);
      return;
    }
    const std::optional<Json> result = QCoro::waitFor(std::move(shown));
    QVERIFY(result);
    // The result carries the mode as reset, plus the picked keys and entries; both lists are empty
    // when nothing was picked.
    QCOMPARE((*result)["reset"], Json(reset));
    QCOMPARE((*result)["cate_keys"].size(), size_t(withCategory ? 1 : 0));
    QCOMPARE((*result)["cate_list"].size(), size_t(withCategory ? 1 : 0));
  }

  // The export dialog starts from what was submitted last; a cancel stores nothing.
  void exportDialog()
  {
    auto first = showArticleExportDialog();
    auto *dialog = waitForDialog<ArticleExportDialog>();
    QVERIFY(dialog);
    // With no stored form, the dialog starts in txt format, with title and label prefixes ticked
    // and HTML kept.
    QVERIFY(dialog->showsTxtOptions());
    QVERIFY(dialog->fieldBox(QStringLiteral("title"))->shownValue());
    QVERIFY(dialog->prefixBox()->shownValue());
    QVERIFY(!dialog->clearHtmlBox()->shownValue());
    saveShot(QStringLiteral("article_export_txt.png"));
    // Unticking and re-ticking title moves it to the end of the field list, as the expected order
    // below shows.
    dialog->fieldBox(QStringLiteral("title"))->tapBox();
    dialog->fieldBox(QStringLiteral("title"))->tapBox();
    dialog->clearHtmlBox()->tapBox();
    // Button 1 is excel, which hides the options that apply only to txt.
    dialog->formatChoice()->button(1)->click();
    QVERIFY(!dialog->showsTxtOptions());
    saveShot(QStringLiteral("article_export_excel.png"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    const Json expected = Json::parse(
        R"({"ext":"excel","field":["keywords","description","content","title"],"clear_html":true,"prefix":true})");
    QCOMPARE(QCoro::waitFor(std::move(first)), std::optional<Json>(expected));
    // Submitting also stores the form under exportFormKey.
    QCOMPARE(GlobalState::settingsStore->readJson(exportFormKey, Json()), expected);
    // The options as the list sends them: a workbook of the selected article.
    const Json exported =
        QCoro::waitFor(exportArticles(expected, ArticleScope{SelectionSnapshot::single(1), 1, 0, 0, QString()}));
    QCOMPARE(jsonInt(exported["code"]), 0);
    QCOMPARE(jsonInt(exported["total"]), 1);
    // The excel format writes an .xlsx file that exists on disk.
    QVERIFY(jsonText(exported["export_path"]).endsWith(QStringLiteral(".xlsx")));
    QVERIFY(QFileInfo::exists(jsonText(exported["export_path"])));

    // The next opening shows the stored options; a cancel leaves them as they were.
    auto second = showArticleExportDialog();
    dialog = waitForDialog<ArticleExportDialog>();
    QVERIFY(dialog);
    // The second opening starts from the stored form and its format.
    QCOMPARE(dialog->exportForm(), expected);
    QCOMPARE(dialog->formatChoice()->selected(), 1);
    QVERIFY(!dialog->showsTxtOptions());
    dialog->formatChoice()->button(0)->click();
    // The format was switched to txt before cancelling. The cancel returns nullopt and stores
    // nothing, so the stored form still matches.
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
    QCOMPARE(QCoro::waitFor(std::move(second)), std::nullopt);
    QCOMPARE(storedExportForm(), expected);
  }

  // The GPT picker keeps only the id and name of the chosen account and reads the account again
  // each time; an account without its key is not preselected.
  void gptPicker()
  {
    // Creates a text account with its key filled in and returns its id.
    const qint64 ready = f.readyTextAccount("主力");
    auto shown = showGptAccountPickerDialog();
    auto *dialog = waitForDialog<GptAccountPickerDialog>();
    QVERIFY(dialog);
    QTRY_VERIFY(!dialog->accounts().empty() && overlayKind() != OverlayKind::Busy);
    // Nothing has been chosen before, so nothing is preselected and apiId is 0.
    QCOMPARE(dialog->apiId(), 0);
    QVERIFY(dialog->accountSelect()->choiceIds().contains(QString::number(ready)));
    saveShot(QStringLiteral("gpt_account_picker.png"));
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // Submitting with no account chosen is refused in the dialog.
    QTRY_COMPARE(overlayText(), QStringLiteral("请选择GPT"));
    settleOverlay();
    dialog->accountSelect()->pick(QString::number(ready));
    QTRY_COMPARE(dialog->apiId(), ready);
    QVERIFY(pressDialogButton(QStringLiteral("提交")));
    // The task's result holds only api_id.
    QCOMPARE(QCoro::waitFor(std::move(shown)), std::optional<Json>(Json{{"api_id", ready}}));
    const Json kept = GlobalState::settingsStore->readJson(textAccountChoiceKey, Json());
    // The stored choice keeps only the id and the name as the picker labels it: the provider and
    // the account name joined by " - ".
    QCOMPARE(kept, (Json{{"id", ready}, {"name", "DeepSeek - 主力"}}));

    // The next opening preselects it again, read afresh from the backend.
    QList<standin::Json> log;
    // From here on, every account search is appended to log.
    f.record(QStringLiteral("api.account.search"), &log);
    auto again = showGptAccountPickerDialog();
    dialog = waitForDialog<GptAccountPickerDialog>();
    QVERIFY(dialog);
    // The stored choice is preselected once the fresh search has returned it.
    QTRY_COMPARE(dialog->apiId(), ready);
    // One search per opening, so the account is read again rather than taken from the stored
    // choice.
    QCOMPARE(log.size(), 1);
    closeTopDialog();
    QCOMPARE(QCoro::waitFor(std::move(again)), std::nullopt);

    // Once its key is gone the account is not preselected.
    f.saveAiAccount(ready, "DeepSeek", "text", {{"API_KEY", ""}, {"MODEL", "deepseek-chat"}}, "主力");
    auto third = showGptAccountPickerDialog();
    dialog = waitForDialog<GptAccountPickerDialog>();
    QVERIFY(dialog);
    // The third opening searches again.
    QTRY_COMPARE(log.size(), 2);
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
    // The stored choice names an account that now has no key, so it is not preselected.
    QCOMPARE(dialog->apiId(), 0);
    closeTopDialog();
    QCOMPARE(QCoro::waitFor(std::move(third)), std::nullopt);
  }
};

TARVIK_TEST_MAIN(ArticlePagesTest)
#include "tst_article_pages.moc"

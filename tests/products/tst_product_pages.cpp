/*
 * Drives the product pages through the fixture's backend: the product list with paging, selection
 * and deletion, browsing by category and tag, the publish dialog, the task page with its poll, and
 * the import dialog with website and CSV imports. init signs in before each test, and cleanup
 * closes every page and dialog and then stops the backend. watch() wraps one backend method so
 * that each request it receives is appended to a Log, which lets a test read what the pages sent
 * while the backend's workers are still answering. openList and nextList wait until a list page is
 * on top, has loaded and no work is busy. The fixture's passTime moves running import and publish
 * tasks into the past, so they reach their end.
 */
#include "core/controls/card_grid.h"
#include "core/controls/chip.h"
#include "core/controls/file_drop_area.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/shell/page_frame.h"
#include "core/shell/page_refresher.h"
#include "core/shell/route_table.h"
#include "products/import_site_card.h"
#include "products/product_card.h"
#include "products/product_category_page.h"
#include "products/product_import_dialog.h"
#include "products/product_list_page.h"
#include "products/product_publish_dialog.h"
#include "products/product_tag_page.h"
#include "products/product_task_card.h"
#include "products/product_task_page.h"
#include "products/register.h"
#include "products_fixture.h"
#include "support/held_answers.h"
#include "support/page_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QFile>
#include <QMutex>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace tarvik;
using testing::topDialog;

namespace {

// A list as the stand-in read it: a list sent with one element arrives as that element.
QList<qint64> idsIn(const Json &list)
{
  // An array gives its elements, one bare value gives a one-element list, and null gives an empty
  // list, so a key that was never sent reads as no ids.
  QList<qint64> ids;
  if (list.is_array()) {
    for (const Json &id : list)
      ids << jsonInt(id);
  } else if (!list.is_null()) {
    ids << jsonInt(list);
  }
  return ids;
}

// Follows the same three cases as idsIn but reads each element as text, as the price entries need.
QStringList textsIn(const Json &list)
{
  QStringList texts;
  if (list.is_array()) {
    for (const Json &text : list)
      texts << jsonText(text);
  } else if (!list.is_null()) {
    texts << jsonText(list);
  }
  return texts;
}

// Requests seen by the stand-in, read safely from the test while its workers append.
struct Log {
  // Every read or append of requests takes this mutex, because the wrapper appends from the
  // backend's side while the test reads.
  QMutex mutex;
  QList<Json> requests;
  int size()
  {
    QMutexLocker lock(&mutex);
    return int(requests.size());
  }
  Json last()
  {
    QMutexLocker lock(&mutex);
    // Gives a null Json when nothing has been recorded yet, so the test never reads past an empty
    // list.
    return requests.isEmpty() ? Json() : requests.last();
  }
};

} // namespace

class ProductPagesTest : public QObject {
  Q_OBJECT
  ProductsFixture f;

  // The requests of `method` from now on. The stand-in keeps the log alive for as long as it may
  // still answer, also when a test stops early.
  std::shared_ptr<Log> watch(const QString &method)
  {
    // The wrapper lambda holds its own copy of this pointer, which keeps the Log alive after the
    // caller's temporary copy is gone. Callers keep only a reference to it.
    auto log = std::make_shared<Log>();
    f.wrap(method, [log](standin::Call &call) -> std::optional<Json> {
      QMutexLocker lock(&log->mutex);
      log->requests.append(call.req);
      // Returning no value leaves the answer to the backend. The failing wrapper in taskPagePoll
      // returns a Json instead.
      return std::nullopt;
    });
    return log;
  }

  ProductListPage *openList(Json args)
  {
    // The arguments choose the page's title, its category or tag filter, and whether the back
    // button shows.
    Navigator::instance()->push(QStringLiteral("/product"), std::move(args));
    ProductListPage *page = nullptr;
    (void)QTest::qWaitFor(
        [&page] {
          page = qobject_cast<ProductListPage *>(Navigator::instance()->currentPage());
          // The page is taken only once its list has loaded and busyCount is zero, so no request
          // it started is still running.
          return page && page->list()->hasLoaded() && busyCount() == 0;
        },
        testing::kWaitMs);
    // The wait's own result is ignored. The page is checked again here, so a timeout gives nullptr
    // and the caller's QVERIFY fails.
    return page && page->list()->hasLoaded() ? page : nullptr;
  }

  // The list page on top once it is another than `before` and has loaded.
  ProductListPage *nextList(ProductListPage *before)
  {
    ProductListPage *page = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          page = qobject_cast<ProductListPage *>(Navigator::instance()->currentPage());
          // Requiring a page other than `before` keeps the old list, which may still be on top,
          // from being taken for the new one.
          return page && page != before && page->list()->hasLoaded() && busyCount() == 0;
        },
        testing::kWaitMs);
    // Gives nullptr when the page on top after the wait is still `before`.
    return page != before ? page : nullptr;
  }

  qint64 cateIdOf(const QString &name)
  {
    // Looks the id up by the category name that the sample CSV creates, such as 衬衫 or 外套.
    return f.sqlInt(QStringLiteral("SELECT id FROM product_cates WHERE name = '%1'").arg(name));
  }

private slots:
  void initTestCase()
  {
    // Routes are registered once for all the tests. Paths such as /product and /product/tag
    // resolve only after this.
    registerCorePages();
    registerProductPages();
  }
  // Each test starts signed in against a freshly started backend.
  void init() { f.startSignedIn(); }
  void cleanup()
  {
    // All pages and dialogs are closed before the backend stops.
    testing::closeEverything();
    f.stop();
  }

  void emptyList()
  {
    ProductListPage *page = openList(Json{{"title", "全部商品"}, {"hide_back_button", true}});
    QVERIFY(page);
    QVERIFY(page->grid()->showsEmptyPlaceholder());
    QCOMPARE(page->grid()->placeholderMessage(), QStringLiteral("暂无商品，点击右上角按钮导入商品。"));
    // Either the page has no history to go back to, or its back button is hidden, as
    // hide_back_button asks.
    QVERIFY(!page->frame()->canGoBack() || page->frame()->backButton()->isHidden());
    // Publishing with nothing ticked gives only the notice toast, and no dialog layer opens.
    page->publishSelected();
    QVERIFY(testing::waitForToast(QStringLiteral("请选择商品")));
    QCOMPARE(topDialogLayer(), nullptr);
  }

  // Pages of ten while the grid scrolls; select-all with two exceptions deletes the rest of the
  // filter after the typed confirmation that counts them; the list then reloads with nothing
  // ticked.
  void pagingAndSelectAllDelete()
  {
    // Code 0 means all twelve sample products were imported.
    QCOMPARE(f.importCsv(sampleCsv()).value("code", -1), 0);
    Log &searches = *watch(QStringLiteral("product.search"));
    Log &deletions = *watch(QStringLiteral("product.delete"));
    ProductListPage *page = openList(Json{{"title", "全部商品"}, {"hide_back_button", true}});
    QVERIFY(page);
    QCOMPARE(page->frame()->title(), QStringLiteral("全部商品"));
    // The first page holds 10 of the 12 products, as the count text shows.
    QCOMPARE(page->list()->size(), 10);
    QCOMPARE(page->grid()->countText(), QStringLiteral("共发现 10/12 个商品"));
    testing::saveShot(QStringLiteral("product-list.png"));
    QScrollBar *scroll = page->findChild<QScrollArea *>()->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 0);
    // Scrolling to the bottom loads the second page, which brings the list to 12. The checks below
    // confirm exactly two searches, the last with page 2, and nothing more to load.
    scroll->setValue(scroll->maximum());
    QTRY_COMPARE(page->list()->size(), 12);
    scroll->setValue(0);
    QVERIFY(!page->list()->hasMore());
    QCOMPARE(searches.size(), 2);
    QCOMPARE(jsonInt(jsonAt(searches.last(), "page")), 2);
    // The delete control stays hidden until something is selected.
    QVERIFY(page->deleteControl()->isHidden());

    // After select-all, ticking two cards turns them into exceptions. The select-all box then
    // shows unticked while the delete control appears.
    page->selectAllBox()->tapBox();
    const qint64 a = jsonInt(jsonAt(page->list()->at(0), "id"));
    const qint64 b = jsonInt(jsonAt(page->list()->at(1), "id"));
    QTRY_VERIFY(page->cardFor(a) && page->cardFor(b));
    page->cardFor(a)->tickBox()->tapBox();
    page->cardFor(b)->tickBox()->tapBox();
    QVERIFY(!page->selectAllBox()->shownValue());
    QVERIFY(!page->deleteControl()->isHidden());

    page->deleteSelected();
    auto *alert = qobject_cast<AlertBox *>(testing::waitForTopLayer("tarvik::AlertBox"));
    QVERIFY(alert);
    auto *question = alert->findChild<TextLabel *>(QStringLiteral("deleteQuestion"));
    // The question counts the 12 loaded products minus the 2 exceptions, which gives 10. U+200B is
    // removed before matching, so zero-width spaces in the label do not break the check.
    QVERIFY(question && question->text().remove(QChar(0x200B)).contains(QStringLiteral("所选的 10 个商品")));
    QVERIFY(testing::confirmTypedDeletion());
    QTRY_COMPARE(deletions.size(), 1);
    const Json sent = deletions.last();
    // Select-all sends the two exceptions as product_un_check and no product_check, with category
    // 0 because this list is unfiltered.
    QVERIFY(!sent.contains("product_check"));
    QCOMPARE(idsIn(sent["product_un_check"]), (QList<qint64>{a, b}));
    QCOMPARE(jsonInt(jsonAt(sent, "product_cate")), 0);
    // Only the two exceptions remain, and the selection is cleared after the reload. The backend's
    // own total confirms 2.
    QTRY_COMPARE(page->list()->size(), 2);
    QVERIFY(testing::settled());
    QVERIFY(page->selection()->isEmpty());
    QVERIFY(page->deleteControl()->isHidden());
    QCOMPARE(f.search().value("total", 0), 2);
  }

  // Two ticked products go after the plain confirmation; a filter with no products shows the
  // placeholder.
  void tickedDelete()
  {
    QCOMPARE(f.importCsv(sampleCsv()).value("code", -1), 0);
    Log &deletions = *watch(QStringLiteral("product.delete"));
    // Sample products 8 to 12 are coats, which is why the list below holds 5.
    const qint64 coats = cateIdOf(QStringLiteral("外套"));
    ProductListPage *page = openList(Json{{"title", "分类：外套"}, {"cate_id", coats}});
    QVERIFY(page);
    QCOMPARE(page->list()->total(), 5);
    const qint64 a = jsonInt(jsonAt(page->list()->at(0), "id"));
    const qint64 b = jsonInt(jsonAt(page->list()->at(3), "id"));
    // The products at positions 0 and 3 are ticked one by one, with no select-all.
    page->cardFor(a)->tickBox()->tapBox();
    page->cardFor(b)->tickBox()->tapBox();
    page->deleteSelected();
    // Ticked products need only the plain confirmation button, not the typed confirmation that
    // select-all needs.
    QVERIFY(testing::pressWhenShown(QStringLiteral("确定")));
    QTRY_COMPARE(deletions.size(), 1);
    QCOMPARE(idsIn(deletions.last()["product_check"]), (QList<qint64>{a, b}));
    QCOMPARE(jsonInt(jsonAt(deletions.last(), "product_cate")), coats);
    // 5 coats minus the 2 deleted leave 3, and neither deleted id is left in the list.
    QTRY_COMPARE(page->list()->size(), 3);
    QVERIFY(page->list()->indexOf(Json(a)) < 0 && page->list()->indexOf(Json(b)) < 0);
  }

  // Categories open lazily into chips and close without a request; a chip, a tag and a card's
  // chips each open a list of that one filter.
  void browseByCategoryAndTag()
  {
    QCOMPARE(f.importCsv(sampleCsv()).value("code", -1), 0);
    Log &cateSearches = *watch(QStringLiteral("product.cate.search"));
    Log &searches = *watch(QStringLiteral("product.search"));
    // pushAndRemoveUntil replaces the pages below, so each browse step starts from its own page.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/product/cate"));
    auto *categories = testing::current<ProductCategoryPage>();
    QVERIFY(categories);
    QTRY_VERIFY(!categories->showsPlaceholder());
    const QString top = QStringLiteral("000001");
    QVERIFY(categories->cardFor(top));
    emit categories->cardFor(top)->clicked();
    QTRY_VERIFY(categories->isOpen(top));
    // Two category searches have been made: the page's first load and the opening of the top card,
    // which sends that card's parent_key.
    QCOMPARE(cateSearches.size(), 2);
    QCOMPARE(jsonText(jsonAt(cateSearches.last(), "parent_key")), top);
    QStringList labels;
    for (QWidget *c : categories->chipsOf(top))
      labels << chipLabel(c);
    // The chips are labelled with their path, such as 服装 > 衬衫, as categoryChipLabel builds it.
    QCOMPARE(labels, (QStringList{"服装 > 衬衫", "服装 > 外套"}));
    testing::saveShot(QStringLiteral("product-categories.png"));
    emit categories->cardFor(top)->clicked();
    QTRY_VERIFY(!categories->isOpen(top));
    // Closing the card sends no request. Opening it again at the next step searches once more, so
    // the children are fetched again each time the card opens.
    QCOMPARE(cateSearches.size(), 2);
    emit categories->cardFor(top)->clicked();
    QTRY_VERIFY(categories->isOpen(top));
    QCOMPARE(cateSearches.size(), 3);

    // The first chip is the shirts category, with sample products 1 to 7.
    static_cast<QAbstractButton *>(categories->chipsOf(top).first())->click();
    auto *shirts = nextList(nullptr);
    QVERIFY(shirts);
    QCOMPARE(shirts->frame()->title(), QStringLiteral("分类：衬衫"));
    QTRY_COMPARE(shirts->list()->total(), 7);
    QCOMPARE(jsonInt(jsonAt(searches.last(), "cate_id")), cateIdOf(QStringLiteral("衬衫")));
    // The list was pushed over the category page, so it has a page to go back to.
    QVERIFY(shirts->frame()->canGoBack());

    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/product/tag"));
    auto *tags = testing::current<ProductTagPage>();
    QVERIFY(tags);
    // The sample CSV makes two tags, 新品 and 包邮.
    QTRY_COMPARE(tags->chips().size(), 2);
    testing::saveShot(QStringLiteral("product-tags.png"));
    QCOMPARE(chipLabel(tags->chips().first()), QStringLiteral("新品"));
    static_cast<QAbstractButton *>(tags->chips().first())->click();
    auto *fresh = nextList(shirts);
    QVERIFY(fresh && fresh != shirts);
    QCOMPARE(fresh->frame()->title(), QStringLiteral("标签：新品"));
    // 新品 is given to product i when i % 3 is not 0, which is 8 of the 12 products (all but 3, 6, 9
    // and 12).
    QTRY_COMPARE(fresh->list()->total(), 8);
    // A tag's list sends cate_id 0, so the tag alone filters it.
    QCOMPARE(jsonInt(jsonAt(searches.last(), "cate_id")), 0);

    // A category chip of a card on the tag's list: that category alone.
    ProductCard *card = fresh->cardFor(jsonInt(jsonAt(fresh->list()->at(0), "id")));
    QVERIFY(card && !card->chips().isEmpty());
    // The card's category chip opens the 5 coats and sends tag_id 0, which drops the tag filter of
    // the page it came from.
    emit card->categoryTapped(cateIdOf(QStringLiteral("外套")), QStringLiteral("外套"));
    auto *coats = nextList(fresh);
    QVERIFY(coats && coats != fresh);
    QTRY_COMPARE(coats->list()->total(), 5);
    QCOMPARE(jsonInt(jsonAt(searches.last(), "tag_id")), 0);
  }

  // Two websites with their price rules, the selection of all but one product of a category;
  // the tasks then show on the task page, run to their end and can be closed.
  void publishToTwoWebsites()
  {
    QCOMPARE(f.importCsv(sampleCsv()).value("code", -1), 0);
    const qint64 siteA = f.addSite(QStringLiteral("a.example.com"), QStringLiteral("甲站"));
    const qint64 siteB = f.addSite(QStringLiteral("b.example.com"), QStringLiteral("乙站"));
    Log &adds = *watch(QStringLiteral("product.cron.add"));
    const qint64 shirts = cateIdOf(QStringLiteral("衬衫"));
    ProductListPage *page = openList(Json{{"title", "分类：衬衫"}, {"cate_id", shirts}});
    QVERIFY(page);
    // Select-all on the 7 shirts, minus the card at position 2, leaves 6 products to publish. That
    // count reappears in the task's end message.
    page->selectAllBox()->tapBox();
    const qint64 left = jsonInt(jsonAt(page->list()->at(2), "id"));
    page->cardFor(left)->tickBox()->tapBox();
    page->publishSelected();
    auto *dialog = topDialog<ProductPublishDialog>();
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->sites()->size(), 2);
    QVERIFY(testing::settled());
    QTRY_VERIFY(dialog->grid()->cardFor(Json(siteA)) && dialog->grid()->cardFor(Json(siteB)));
    QWidget *cardA = dialog->grid()->cardFor(Json(siteA));
    QWidget *cardB = dialog->grid()->cardFor(Json(siteB));

    // With no website ticked, submit stops at a toast and sends nothing.
    dialog->submit();
    QVERIFY(testing::waitForToast(QStringLiteral("请选择网站")));
    tapOverlay();
    // Typing an amount ticks site A by itself, as the next check shows. Site B is ticked by hand.
    testing::type(cardA->findChild<TextInputField *>(QStringLiteral("diffField")), QStringLiteral("5"));
    QVERIFY(cardA->findChild<LabeledCheckbox *>(QStringLiteral("siteTick"))->shownValue());
    cardB->findChild<LabeledCheckbox *>(QStringLiteral("siteTick"))->tapBox();
    // A factor of 0 on site B refuses the whole submit. The toast is prefixed with B's title, and
    // no cron.add is sent.
    testing::type(cardB->findChild<TextInputField *>(QStringLiteral("rateField")), QStringLiteral("0"));
    dialog->submit();
    QVERIFY(testing::waitForToast(QStringLiteral("乙站：原价乘请填写大于0的数字，如1.2或0.8")));
    tapOverlay();
    QCOMPARE(adds.size(), 0);
    // 1.50 is sent as 1.5 in B's entry.
    testing::type(cardB->findChild<TextInputField *>(QStringLiteral("rateField")), QStringLiteral("1.50"));
    testing::saveShot(QStringLiteral("product-publish-dialog.png"));

    // A double tap sends one request.
    dialog->submit();
    // The second submit comes while the first is still pending. Only one cron.add reaches the
    // backend.
    dialog->submit();
    QVERIFY(testing::waitForToast(QStringLiteral("已成功加入发布任务")));
    QTRY_VERIFY(!qobject_cast<ProductPublishDialog *>(topDialogLayer()));
    QCOMPARE(adds.size(), 1);
    const Json sent = adds.last();
    QCOMPARE(jsonText(jsonAt(sent, "type")), QStringLiteral("publish"));
    // In the order the cards were first built: the list's, newest website first.
    QCOMPARE(idsIn(sent["web_list"]), (QList<qint64>{siteB, siteA}));
    QCOMPARE(textsIn(sent["price_list"]),
             (QStringList{QStringLiteral("%1-0-1.5").arg(siteB), QStringLiteral("%1-5-1").arg(siteA)}));
    QCOMPARE(jsonInt(jsonAt(sent, "product_cate")), shirts);
    QVERIFY(!sent.contains("product_check"));
    // The shirts category is sent with the one unticked product as the only exception.
    QCOMPARE(idsIn(sent["product_un_check"]), QList<qint64>{left});

    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/product/publish"));
    auto *tasks = testing::current<ProductTaskPage>();
    QVERIFY(tasks);
    // One publish task is listed for each of the two websites.
    QTRY_COMPARE(tasks->list()->size(), 2);
    const qint64 newest = jsonInt(jsonAt(tasks->list()->at(0), "id"));
    QTRY_VERIFY(tasks->cardFor(newest));
    QCOMPARE(tasks->cardFor(newest)->ruleText(),
             QStringLiteral("原价加：5  原价乘：1  定时执行：否")); // the last website sent
    testing::saveShot(QStringLiteral("product-tasks.png"));
    // Moving the tasks one minute into their past lets the backend finish them. The task page's
    // own poll then brings the end message.
    f.passTime(60000);
    QTRY_COMPARE(tasks->cardFor(newest)->message(), QStringLiteral("发布完成，共发布 6 个商品"));

    // Closing a task asks for confirmation, and the task then leaves the list.
    tasks->closeTask(newest);
    QVERIFY(testing::pressWhenShown(QStringLiteral("确定")));
    QTRY_COMPARE(tasks->list()->size(), 1);
    QVERIFY(tasks->list()->indexOf(Json(newest)) < 0);
  }

  // The spider name opens the same page; the poll never overlaps itself, tells a lasting failure
  // once, and ends with the page.
  void taskPagePoll()
  {
    // The counters live behind a shared pointer because the wrapper runs on the backend's side and
    // keeps them for as long as it can still answer. Both sides update them, so they are atomic.
    struct Counts {
      QAtomicInt inFlight = 0, most = 0, answered = 0, failures = 0;
    };
    auto counts = std::make_shared<Counts>();
    QAtomicInt &most = counts->most;
    QAtomicInt &answered = counts->answered;
    QAtomicInt &failures = counts->failures;
    f.wrap(QStringLiteral("product.cron.search"), [counts](standin::Call &call) -> std::optional<Json> {
      QAtomicInt &inFlight = counts->inFlight;
      QAtomicInt &most = counts->most;
      if (!call.deferred) {
        const int now = ++inFlight;
        if (now > most.loadRelaxed())
          most.storeRelaxed(now);
        call.deferOnce(1300); // slower than the one-second tick
      }
      --inFlight;
      ++counts->answered;
      return std::nullopt;
    });
    // The spider route opens the same task page, titled with the publish tasks' name.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/product/spider"));
    auto *page = qobject_cast<ProductTaskPage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    QCOMPARE(page->frame()->title(), QStringLiteral("发布任务"));
    QTRY_VERIFY_WITH_TIMEOUT(answered.loadRelaxed() >= 3, testing::kComesWithinMs);
    // A largest count of 1 means a poll never started while another was still waiting for its
    // answer, even though the answer takes longer than the tick.
    QCOMPARE(most.loadRelaxed(), 1);
    QVERIFY(page->grid()->showsEmptyPlaceholder());
    QCOMPARE(page->grid()->placeholderMessage(), QStringLiteral("暂无发布任务"));

    // From now on every poll fails with code 5 and the wrapper's own message.
    f.wrap(QStringLiteral("product.cron.search"), [counts](standin::Call &) -> std::optional<Json> {
      ++counts->failures;
      return Json{{"code", 5}, {"msg", "后端繁忙"}};
    });
    // The first failure is shown as a toast.
    QVERIFY(testing::waitForToast(QStringLiteral("后端繁忙")));
    tapOverlay();
    const int seen = failures.loadRelaxed();
    // After the toast is dismissed, two more failed polls pass with no overlay shown, so a lasting
    // failure is told only once.
    QTRY_VERIFY_WITH_TIMEOUT(failures.loadRelaxed() >= seen + 2, testing::kComesWithinMs);
    QCOMPARE(overlayKind(), OverlayKind::None);

    // The QPointer turns null when the refresher is destroyed. Leaving the page for the tag page
    // must end the poll with the page.
    QPointer<PageRefresher> refresher = page->refresher();
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/product/tag"));
    QTRY_VERIFY(!refresher);
  }

  // A website import under the confirmation, followed by the log poll to its end, a stopped
  // import, and CSV files dropped on the dialog.
  // The list behind the import dialog is loaded again when the dialog closes after products came
  // in (a CSV file, a website import that ran), and only then; a website import's end is told.
  void listReloadsAfterImport_data()
  {
    // Two sources bring products in, and "nothing" closes the dialog with no import, where the
    // list must not load again.
    QTest::addColumn<QString>("source");
    QTest::newRow("csv") << "csv";
    QTest::newRow("website") << "website";
    QTest::newRow("nothing") << "nothing";
  }
  void listReloadsAfterImport()
  {
    QFETCH(QString, source);
    const qint64 site = f.addSite(QStringLiteral("shop.example.com"), QStringLiteral("样例商城"));
    ProductListPage *page = openList(Json{{"title", "全部商品"}, {"hide_back_button", true}});
    QVERIFY(page);
    QCOMPARE(page->list()->total(), 0);
    page->openImport();
    auto *dialog = topDialog<ProductImportDialog>();
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->sites()->size(), 1);
    QVERIFY(testing::settled());
    // The CSV source writes the 12 sample products to a temporary file and imports it through the
    // dialog.
    if (source == u"csv") {
      QTemporaryDir files;
      QFile file(files.filePath(QStringLiteral("goods.csv")));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(sampleCsv());
      file.close();
      dialog->chooseSource(ProductImportDialog::Source::Csv);
      dialog->importFiles({file.fileName()});
      QVERIFY(testing::waitForToast(QStringLiteral("成功导入 12 个商品")));
    } else if (source == u"website") {
      // The website source confirms the import, waits for the card's running box, then moves time
      // on so the import ends and its end toast names the site.
      dialog->importFromSite(site);
      QVERIFY(testing::pressWhenShown(QStringLiteral("确定")));
      QTRY_VERIFY(dialog->cardFor(site)->showsImport());
      f.passTime(60000);
      QVERIFY(testing::waitForToast(QStringLiteral("样例商城 的商品导入已结束")));
    }
    tapOverlay();
    // The backend's total is read before the dialog closes, to compare with what the reloaded list
    // shows.
    const int total = f.search().value("total", 0);
    dialog->done();
    if (source == u"nothing") {
      // With no import, the list stays at 0 products once everything has settled.
      QVERIFY(testing::settled());
      QCOMPARE(page->list()->total(), 0);
      return;
    }
    QVERIFY(total > 0);
    QTRY_COMPARE(page->list()->total(), total);
    // Only the first page of at most 10 is loaded after the reload.
    QCOMPARE(page->list()->size(), qMin(total, 10));
  }

  // The dialog destroyed while its website import is under way: the answer still tells the list
  // behind it that products are coming, and nothing touches the dialog that went.
  void importOutlivesItsDialog()
  {
    const qint64 site = f.addSite(QStringLiteral("shop.example.com"), QStringLiteral("样例商城"));
    ProductListPage *page = openList(Json{{"title", "全部商品"}, {"hide_back_button", true}});
    QVERIFY(page);
    page->openImport();
    QPointer<ProductImportDialog> dialog = topDialog<ProductImportDialog>();
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->sites()->size(), 1);
    QVERIFY(testing::settled());
    // The cron.add answer is held back until release(), so the dialog can be destroyed while its
    // request is still pending.
    HeldAnswers held;
    held.hold(f, QStringLiteral("product.cron.add"));
    Log &searches = *watch(QStringLiteral("product.search"));
    dialog->importFromSite(site);
    QVERIFY(testing::pressWhenShown(QStringLiteral("确定")));
    // The request has reached the backend and is held there.
    QTRY_COMPARE(held.calls(), 1);
    // Deleting the dialog through the QPointer leaves it null, and no dialog layer is left on top.
    delete dialog.data();
    QVERIFY(!dialog && !topDialogLayer());
    // The held answer now arrives with no dialog to receive it, yet the list behind must still
    // search again, exactly once.
    held.release();
    QTRY_COMPARE(searches.size(), 1); // the list behind loads again
    QVERIFY(testing::settled());
  }

  void importDialog()
  {
    const qint64 site = f.addSite(QStringLiteral("shop.example.com"), QStringLiteral("样例商城"));
    const qint64 other = f.addSite(QStringLiteral("two.example.com"), QStringLiteral("第二商城"));
    // A site with status 0 is left out of the dialog's site list, which is why it holds 2.
    f.addSite(QStringLiteral("new.example.com"), QStringLiteral("未安装"), 0);
    Log &adds = *watch(QStringLiteral("product.cron.add"));
    ProductListPage *page = openList(Json{{"title", "全部商品"}, {"hide_back_button", true}});
    QVERIFY(page);
    page->openImport();
    auto *dialog = topDialog<ProductImportDialog>();
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->sites()->size(), 2);
    QVERIFY(testing::settled());
    // The website source is the one selected when the dialog opens.
    QVERIFY(dialog->sourceCard(ProductImportDialog::Source::Web)->isSelected());
    QVERIFY(dialog->cardFor(site));

    dialog->importFromSite(site);
    QVERIFY(testing::pressWhenShown(QStringLiteral("确定")));
    QVERIFY(testing::waitForToast(QStringLiteral("已开始导入商品，进度见网站卡片")));
    // A website import sends one cron.add with only that site in web_list. It has no price list
    // and no product selection, and its category is 0.
    QCOMPARE(adds.size(), 1);
    QCOMPARE(idsIn(adds.last()["web_list"]), QList<qint64>{site});
    QVERIFY(!adds.last().contains("price_list") && !adds.last().contains("product_check"));
    QCOMPARE(jsonInt(jsonAt(adds.last(), "product_cate")), 0);
    QTRY_VERIFY(dialog->cardFor(site)->showsImport());
    QVERIFY(!dialog->cardFor(site)->importMessage().isEmpty());
    // The running import's box keeps to the card's right half: the site's name stays readable.
    const QWidget *box = dialog->cardFor(site)->findChild<QWidget *>(QStringLiteral("importRunning"));
    // The box's left edge may be at most 40 px left of the card's middle.
    QVERIFY(box && box->geometry().left() >= dialog->cardFor(site)->width() / 2 - 40);
    QVERIFY(!dialog->cardFor(other)->showsImport());
    testing::saveShot(QStringLiteral("product-import-dialog.png"));
    // Moving time on ends the import. The running box goes, and the backend then holds products.
    f.passTime(60000);
    QTRY_VERIFY(!dialog->cardFor(site)->showsImport());
    QVERIFY(f.search().value("total", 0) > 0);

    // Stopped: the box goes and the import brings nothing.
    const int before = f.search().value("total", 0);
    dialog->importFromSite(other);
    QVERIFY(testing::pressWhenShown(QStringLiteral("确定")));
    QTRY_VERIFY(dialog->cardFor(other)->showsImport());
    // Stopping the import removes the box. Even after time is moved on, the product total stays
    // where it was.
    dialog->stopImport(other);
    QTRY_VERIFY(!dialog->cardFor(other)->showsImport());
    f.passTime(60000);
    QVERIFY(testing::settled());
    QCOMPARE(f.search().value("total", 0), before);

    dialog->chooseSource(ProductImportDialog::Source::Csv);
    QVERIFY(dialog->sourceCard(ProductImportDialog::Source::Csv)->isSelected());
    QTemporaryDir files;
    const auto write = [&files](const QString &name, const QByteArray &bytes) {
      QFile file(files.filePath(name));
      file.open(QIODevice::WriteOnly);
      file.write(bytes);
      return file.fileName();
    };
    const QString bad = write(QStringLiteral("bad.csv"), sampleCsv(true));
    const QString good = write(QStringLiteral("GOODS.CSV"), sampleCsv());
    // Two files at once are refused with a toast, whatever their contents.
    dialog->importFiles({bad, good});
    QVERIFY(testing::waitForToast(QStringLiteral("每次最多只能导入一个文件")));
    tapOverlay();
    // A name ending in .txt fails the csv suffix check, so the file is refused before it is read.
    dialog->importFiles({write(QStringLiteral("goods.csv.txt"), sampleCsv())});
    QVERIFY(testing::waitForToast(QStringLiteral("文件格式不正确，请确定文件后缀为.csv。")));
    tapOverlay();
    dialog->importFiles({bad});
    QTRY_VERIFY(overlayKind() == OverlayKind::NoticeToast && overlayText().contains(QStringLiteral("第4行")));
    QCOMPARE(f.search().value("total", 0), before);
    tapOverlay();
    // GOODS.CSV is accepted despite the upper-case suffix, and it adds all 12 products.
    dialog->importFiles({good});
    QVERIFY(testing::waitForToast(QStringLiteral("成功导入 12 个商品")));
    QCOMPARE(f.search().value("total", 0), before + 12);

    // Closing the dialog ends the poll.
    QPointer<PageRefresher> poll = dialog->poll();
    // After done() the poll is either destroyed or no longer active.
    dialog->done();
    QTRY_VERIFY(!poll || !poll->isActive());
  }
};

TARVIK_TEST_MAIN(ProductPagesTest)
#include "tst_product_pages.moc"

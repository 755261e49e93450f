/*
 * Tests how CardListPage deletes a row and takes a record a dialog closed with, on a page loaded
 * with rows 1 ("a") and 2 ("b"). init builds a fresh page for each test and waits for both rows,
 * and cleanup clears the layers before destroying it. Pending keeps a delete request open until
 * the test calls give. That lets a test look at the spinner, the alert and a second deletion while
 * the first is still waiting. closedWith hands takeSaved a finished dialog outcome.
 */
#include "core/controls/overlay.h"
#include "core/controls/text_label.h"
#include "core/shell/card_list_page.h"
#include "core/shell/main_window.h"
#include "support/page_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace tarvik;

namespace {

// A request the test answers when it wants to.
class Pending : public QObject {
  Q_OBJECT
public:
  // Written by give and returned by awaitAnswer once answered fires.
  Json answer;
  // Set the moment the request's coroutine starts, so a test can tell whether the delete request
  // went out at all.
  bool sent = false;
  // Stores the value before emitting, so the coroutine resumed by answered reads the new answer.
  void give(Json value)
  {
    answer = std::move(value);
    emit answered();
  }
signals:
  void answered();
};

// Takes the shared_ptr by value, so the Pending stays alive while the coroutine is suspended.
QCoro::Task<Json> awaitAnswer(std::shared_ptr<Pending> pending)
{
  pending->sent = true;
  co_await qCoro(pending.get(), &Pending::answered);
  co_return pending->answer;
}

// Completes at once with result; nullopt is a dialog that was cancelled.
QCoro::Task<std::optional<Json>> closedWith(std::optional<Json> result)
{
  co_return result;
}

// The answer the backend gives when it agrees: code 0.
const Json ok{{"code", 0}, {"msg", ""}};

// Collects ids in list order, so comparisons check order as well as which rows remain.
QList<qint64> ids(const RecordList &list)
{
  QList<qint64> out;
  for (const Json &row : list.rows())
    out.append(jsonInt(row["id"]));
  return out;
}

} // namespace

class CardListPageTest : public QObject {
  Q_OBJECT

private slots:
  // Makes the main window exist before any page is built.
  void initTestCase() { MainWindow::instance(); }

  void init()
  {
    // The loader ignores its two arguments and always yields rows 1 "a" and 2 "b".
    m_page = std::make_unique<CardListPage>(
        PagedList::Options{.listKey = "list"},
        [](qint64, qint64) -> QCoro::Task<Json> {
          co_return Json{{"code", 0}, {"msg", ""}, {"list", {{{"id", 1}, {"name", "a"}}, {{"id", 2}, {"name", "b"}}}}};
        },
        CardGridView::Geometry{.maxCardWidth = 0, .aspect = 0, .cardHeight = 40, .spacing = 8});
    m_page->show();
    // Loading is asynchronous, so this waits until both rows are in before the test runs.
    QTRY_COMPARE(m_page->list()->size(), 2);
    QVERIFY(testing::settleOverlay());
  }

  void cleanup()
  {
    // Layers are cleared first; reset on an already empty pointer, as after pageGoneMidDeletion,
    // does nothing.
    QVERIFY(testing::clearLayers());
    m_page.reset();
  }

  // The delete road of one row: asked with the row's own description, sent only once confirmed,
  // the row gone only when the backend agreed, a refusal's msg on screen.
  void deleteListed_data()
  {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("spinner");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<qint64>>("left");
    // Cancelled: nothing is sent, so the spinner value has no effect and both rows remain.
    QTest::newRow("cancelled") << false << true << 0 << QList<qint64>{1, 2};
    QTest::newRow("deleted under the spinner") << true << true << 0 << QList<qint64>{1};
    QTest::newRow("deleted quietly") << true << false << 0 << QList<qint64>{1};
    // A code of -1 keeps row 2 and must put the refusal's msg in a toast.
    QTest::newRow("refused") << true << true << -1 << QList<qint64>{1, 2};
    QTest::newRow("refused quietly") << true << false << -1 << QList<qint64>{1, 2};
  }
  void deleteListed()
  {
    QFETCH(bool, confirm);
    QFETCH(bool, spinner);
    QFETCH(int, code);
    QFETCH(QList<qint64>, left);
    auto pending = std::make_shared<Pending>();
    // Deletes id 2; describe returns the record's name, so the question must name "b".
    auto deleting = m_page->deleteListed(Json(2), {[](const Json &record) { return jsonText(record["name"]); },
                                                   [pending] { return awaitAnswer(pending); }, spinner});
    QWidget *alert = testing::waitForTopLayer("tarvik::AlertBox");
    QVERIFY(alert);
    auto *question = alert->findChild<TextLabel *>(QStringLiteral("deleteQuestion"));
    QVERIFY(question && question->text().contains(QStringLiteral("永久删除 b，")));
    if (confirm) {
      QVERIFY(testing::confirmTypedDeletion());
      // The request goes out asynchronously after confirmation, hence the retrying check.
      QTRY_VERIFY(pending->sent);
      // While the request waits, the busy overlay shows exactly when spinner was asked for.
      QCOMPARE(overlayKind() == OverlayKind::Busy, spinner);
      // A refusal carries its own msg, which is what the toast check further down looks for.
      pending->give(code == 0 ? ok : Json{{"code", code}, {"msg", "删除失败"}});
    } else {
      QVERIFY(testing::clearLayers()); // the alert closed without 删除
    }
    // Runs the event loop until the deletion task finishes.
    const bool deleted = QCoro::waitFor(std::move(deleting));
    // Example: the "refused" row gives true && false, so the deletion reports false.
    QCOMPARE(deleted, confirm && code == 0);
    QVERIFY(!pending->sent || confirm);
    QCOMPARE(ids(*m_page->list()), left);
    if (code != 0)
      QVERIFY(testing::waitForToast(QStringLiteral("删除失败")));
    // The deleting flag is cleared on every path, cancelled ones included.
    QVERIFY(!m_page->isDeleting());
  }

  // From the confirmation to the answer every other deletion of the page is refused, without a
  // second alert; the page is told when its deletion starts and ends.
  void oneDeletionAtATime()
  {
    QSignalSpy deletingChanged(m_page.get(), &CardListPage::deletingChanged);
    auto first = std::make_shared<Pending>();
    auto second = std::make_shared<Pending>();
    const auto describe = [](const Json &) { return QStringLiteral("行"); };
    auto deleting = m_page->deleteListed(Json(1), {describe, [first] { return awaitAnswer(first); }, false});
    QVERIFY(testing::waitForTopLayer("tarvik::AlertBox"));
    // A second deletion while the first alert is open finishes false at once.
    QVERIFY(
        !QCoro::waitFor(m_page->deleteListed(Json(2), {describe, [second] { return awaitAnswer(second); }, false})));
    QVERIFY(testing::confirmTypedDeletion());
    QTRY_VERIFY(first->sent);
    // A single emission so far: the start of the confirmed deletion.
    QCOMPARE(deletingChanged.size(), 1);
    QVERIFY(
        !QCoro::waitFor(m_page->deleteListed(Json(2), {describe, [second] { return awaitAnswer(second); }, false})));
    // No dialog is layered on top and the second request was never sent.
    QVERIFY(!topDialogLayer() && !second->sent);
    first->give(ok);
    QVERIFY(QCoro::waitFor(std::move(deleting)));
    QCOMPARE(deletingChanged.size(), 2);
    // The closing emission carries false.
    QCOMPARE(deletingChanged.last().first().toBool(), false);
    QCOMPARE(ids(*m_page->list()), QList<qint64>{2});
  }

  // The page goes while its deletion's request runs: the answer finds no page and the spinner it
  // started still goes away.
  void pageGoneMidDeletion()
  {
    auto pending = std::make_shared<Pending>();
    auto deleting = m_page->deleteListed(
        Json(1), {[](const Json &) { return QStringLiteral("行"); }, [pending] { return awaitAnswer(pending); }, true});
    QVERIFY(testing::confirmTypedDeletion());
    QTRY_VERIFY(pending->sent);
    // The page is destroyed while its request is suspended.
    m_page.reset();
    pending->give(ok);
    // The task reports false even though the answer was ok, because the page is gone.
    QVERIFY(!QCoro::waitFor(std::move(deleting)));
    QTRY_VERIFY(overlayKind() != OverlayKind::Busy);
  }

  // What a dialog closed with goes where the page asked; a cancelled dialog changes nothing.
  void takeSaved_data()
  {
    QTest::addColumn<int>("where");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QList<qint64>>("order");
    QTest::addColumn<QString>("nameOfTwo");
    // Prepend puts new id 3 first: {3, 1, 2}.
    QTest::newRow("new on top") << int(CardListPage::Saved::Prepend) << true << QList<qint64>{3, 1, 2} << "b";
    QTest::newRow("new at the end") << int(CardListPage::Saved::Append) << true << QList<qint64>{1, 2, 3} << "b";
    // Replace reuses id 2 with name "B", so the order stays the same and only the name changes.
    QTest::newRow("edited in place") << int(CardListPage::Saved::Replace) << true << QList<qint64>{1, 2} << "B";
    QTest::newRow("cancelled") << int(CardListPage::Saved::Prepend) << false << QList<qint64>{1, 2} << "b";
  }
  void takeSaved()
  {
    QFETCH(int, where);
    QFETCH(bool, saved);
    QFETCH(QList<qint64>, order);
    QFETCH(QString, nameOfTwo);
    // The column is stored as an int, so it is cast back to the enum here.
    const auto kind = CardListPage::Saved(where);
    const Json record =
        kind == CardListPage::Saved::Replace ? Json{{"id", 2}, {"name", "B"}} : Json{{"id", 3}, {"name", "c"}};
    QCoro::waitFor(m_page->takeSaved(closedWith(saved ? std::optional<Json>(record) : std::nullopt), kind));
    QCOMPARE(ids(*m_page->list()), order);
    // Row 2's name is checked in every case, so the insertions also prove row 2 was left as it
    // was.
    QCOMPARE(jsonText(m_page->list()->recordFor(Json(2))["name"]), nameOfTwo);
  }

private:
  std::unique_ptr<CardListPage> m_page;
};

TARVIK_TEST_MAIN(CardListPageTest)
#include "tst_card_list_page.moc"

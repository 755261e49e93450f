// The servers page driven as a user would against the stand-in: loading, searching, ticking,
// deleting, editing, protection settings, and the cards' live status inside the list.

#include "core/base/crypto.h"
#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/number_input_field.h"
#include "core/controls/text_input_field.h"
#include "core/shell/main_window.h"
#include "core/shell/paged_list.h"
#include "core/shell/route_table.h"
#include "servers/brute_force_dialog.h"
#include "servers/fail2ban_settings.h"
#include "servers/register.h"
#include "servers/server_card.h"
#include "servers/server_edit_dialog.h"
#include "servers/server_list_page.h"
#include "servers/server_live_status.h"
#include "servers/usage_gauge.h"
#include "servers_fixture.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QApplication>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

using namespace tarvik;

// QtTest runs the private slots in the order they are declared. init() and cleanup() run around
// every test function and every data row, so each row gets its own freshly started fixture.
class ServerListTest : public QObject {
  Q_OBJECT

private slots:
  // Runs once, before any test. Registering the pages and routes here is what lets openPage()
  // reach "/site/host".
  void initTestCase();
  void init();
  void cleanup();

  void portLists_data();
  void portLists();
  void protectionDefaults();

  void emptyListRefusesSelectAll();
  void failedLoadKeepsRowsOrSaysSo_data();
  void failedLoadKeepsRowsOrSaysSo();
  void bulkDeletion_data();
  void bulkDeletion();
  void bulkDeletionTakesWhatWasConfirmed();
  void deletionsSendOnceWhileRunning_data();
  void deletionsSendOnceWhileRunning();
  void backendBulkDeletion();
  void fleetMakesCardsNearTheView();
  void goneCardGivesScrollingBack();
  void thisMachineShowsLiveFigures();
  void passwordsAnsweredWithSessionKey();

  void editOutcomeDecidesTheRecord_data();
  void editOutcomeDecidesTheRecord();
  void bruteForceOutcomeDecidesTheRecord_data();
  void bruteForceOutcomeDecidesTheRecord();

private:
  ServerListPage *openPage();
  // Server ids in the order the page's rows hold them, which tests use to pick servers by row.
  QList<qint64> listedIds(ServerListPage *page) const;
  // "host.delete" as the backend gets it: recorded (from its worker thread), held for `holdMs`,
  // refused for `failId`.
  void watchDeletes(int holdMs, qint64 failId = -1);
  // Returns a copy taken under the lock, because the wrapped "host.delete" appends from another
  // thread.
  QList<qint64> deletes();

  // Started in init() and stopped in cleanup(), so servers and wraps added in one row do not leak
  // into the next.
  ServersFixture f;
  // Guards m_deleted, which both the backend's thread and the test thread touch.
  QMutex m_lock;
  // Ids in the order "host.delete" received them. Cleared before every test.
  QList<qint64> m_deleted;
};

void ServerListTest::initTestCase()
{
  registerCorePages();
  registerServerListRoutes();
}

void ServerListTest::init()
{
  f.start();
  m_deleted.clear();
}

void ServerListTest::cleanup()
{
  f.stop();
}

ServerListPage *ServerListTest::openPage()
{
  // Returns the page found at the route. Callers check the result for null.
  return testing::openPage<ServerListPage>(QStringLiteral("/site/host"));
}

QList<qint64> ServerListTest::listedIds(ServerListPage *page) const
{
  QList<qint64> ids;
  for (const Json &record : page->servers()->rows())
    ids.append(jsonInt(record["id"]));
  return ids;
}

void ServerListTest::watchDeletes(int holdMs, qint64 failId)
{
  // The callback sees every call. Returning std::nullopt lets the call go on to its usual
  // handling, which the rows that expect a real deletion, save or apply rely on.
  f.wrap(QStringLiteral("host.delete"), [this, holdMs, failId](standin::Call &call) -> std::optional<Json> {
    const qint64 id = call.integer("host_id");
    {
      // The id is recorded before the hold, so a test polling deletes() sees the request while its
      // answer is still held back.
      QMutexLocker lock(&m_lock);
      m_deleted.append(id);
    }
    // Holding the answer keeps the page in its deleting state long enough for the test to press
    // and tick things meanwhile.
    if (holdMs > 0)
      QThread::msleep(holdMs);
    if (id == failId)
      return standin::fail(-1, QStringLiteral("删除失败"));
    return std::nullopt;
  });
}

QList<qint64> ServerListTest::deletes()
{
  QMutexLocker lock(&m_lock);
  return m_deleted;
}

void ServerListTest::portLists_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("stored"); // empty: refused
  // A port list is accepted only as comma-separated plain digits from 1 to 65535. Blanks around
  // items are trimmed, and the stored form has no spaces.
  QTest::newRow("two ports") << "80,443"
                             << "80,443";
  QTest::newRow("blanks around items") << " 80 , 443 "
                                       << "80,443";
  QTest::newRow("highest port") << "65535"
                                << "65535";
  QTest::newRow("zero") << "0"
                        << "";
  QTest::newRow("above range") << "80,65536"
                               << "";
  QTest::newRow("empty item") << "80,,443"
                              << "";
  QTest::newRow("signed") << "+80"
                          << "";
  QTest::newRow("words") << "http"
                         << "";
  QTest::newRow("semicolons") << "80;443"
                              << "";
}

void ServerListTest::portLists()
{
  QFETCH(QString, text);
  QFETCH(QString, stored);
  const PortListCheck check = checkPortList(text);
  // An error comes back exactly when the row expects nothing stored.
  QCOMPARE(check.error.has_value(), stored.isEmpty());
  if (!stored.isEmpty())
    QCOMPARE(check.normalized, stored);
  // Independent of the row: input made only of blanks gets its own "enter a port" message, not a
  // generic refusal.
  QCOMPARE(checkPortList(QStringLiteral("  ")).error.value_or(QString()), QStringLiteral("请输入端口号"));
}

void ServerListTest::protectionDefaults()
{
  // Zeros and empty strings in the record, and keys it lacks, take default values, while set
  // values and unknown keys pass through. For example, cc_max_try 0 becomes 12, cc_port "" becomes
  // "80,443", the missing cc_band_time becomes 86400, and cc_find_time 30 and scan_port "8080"
  // stay.
  const Json server{{"config",
                     {{"fail2Ban",
                       {{"status", true},
                        {"cc_max_try", 0},
                        {"cc_find_time", 30},
                        {"cc_port", ""},
                        {"scan_max_try", 0},
                        {"scan_band_time", 0},
                        {"scan_port", "8080"},
                        {"extra", "kept"}}}}}};
  const Json settings = fail2banSettingsOf(server);
  QVERIFY(settings["cc_max_try"] == 12);
  QVERIFY(settings["cc_find_time"] == 30);
  QVERIFY(settings["cc_band_time"] == 86400);
  QVERIFY(settings["cc_port"] == "80,443");
  QVERIFY(settings["scan_find_time"] == 6);
  QVERIFY(settings["scan_port"] == "8080");
  QVERIFY(settings["status"] == true);
  QVERIFY(settings["web_old"] == false);
  QVERIFY(settings["extra"] == "kept");
  QVERIFY(server["config"]["fail2Ban"]["cc_max_try"] == 0); // the record itself is untouched
}

void ServerListTest::emptyListRefusesSelectAll()
{
  ServerListPage *page = openPage();
  QVERIFY(page);
  // With no servers, the grid shows its empty placeholder and no count line.
  QVERIFY(page->grid()->showsEmptyPlaceholder());
  QCOMPARE(page->grid()->placeholderMessage(), QStringLiteral("您还没有添加服务器"));
  QCOMPARE(page->grid()->countText(), QString());
  // Tapping select-all on an empty list only raises the overlay message. Both the box and the
  // selection's check-all flag stay off.
  page->selectAllBox()->tapBox();
  QCOMPARE(overlayText(), QStringLiteral("暂无服务器，不支持全选。"));
  QVERIFY(!page->selectAllBox()->shownValue());
  QVERIFY(!page->selection()->checkAll());
}

// A load that fails never claims there are no servers: the first one says why the list is
// missing; a later one (a search) keeps the servers shown.
void ServerListTest::failedLoadKeepsRowsOrSaysSo_data()
{
  QTest::addColumn<bool>("loadedBefore");
  QTest::newRow("never loaded") << false;
  QTest::newRow("search after a load") << true;
}

void ServerListTest::failedLoadKeepsRowsOrSaysSo()
{
  QFETCH(bool, loadedBefore);
  f.addServer(QStringLiteral("10.0.5.1"));
  f.addServer(QStringLiteral("10.0.5.2"));
  const auto refuse = [](standin::Call &) -> std::optional<Json> {
    return standin::fail(-1, QStringLiteral("数据库已锁定"));
  };
  // In the never-loaded row the wrap is set before the page opens, so the very first load fails.
  if (!loadedBefore)
    f.wrap(QStringLiteral("host.search"), refuse);
  ServerListPage *page = openPage();
  QVERIFY(page);
  if (loadedBefore) {
    QCOMPARE(page->servers()->size(), 2);
    // In the other row the wrap is set only after a load has succeeded, so just the search fails.
    f.wrap(QStringLiteral("host.search"), refuse);
    QTest::keyClicks(page->searchField()->editor(), QStringLiteral("10.0"));
    // Typing alone is not awaited, so the search is run and waited for here.
    QCoro::waitFor(page->searchServerList());
  }
  QVERIFY(testing::waitForToast(QStringLiteral("数据库已锁定")));
  // In neither row does a failure fall back to the "no servers" placeholder.
  QVERIFY(!page->grid()->showsEmptyPlaceholder());
  if (loadedBefore) {
    QCOMPARE(page->servers()->size(), 2);
    QCOMPARE(page->grid()->countText(), QStringLiteral("共发现 2 台服务器"));
  } else {
    QVERIFY(page->grid()->showsFailurePlaceholder());
    QCOMPARE(page->grid()->placeholderMessage(), QStringLiteral("加载失败"));
    QCOMPARE(page->grid()->placeholderHint(), QStringLiteral("数据库已锁定"));
  }
}

void ServerListTest::bulkDeletion_data()
{
  QTest::addColumn<QList<int>>("untick");    // rows unticked after 全选
  QTest::addColumn<int>("failRow");          // the row whose deletion fails, -1 for none
  QTest::addColumn<QList<int>>("requested"); // rows sent to "host.delete", in order
  QTest::addColumn<QList<int>>("remaining"); // rows left in the list
  // First row: all five are ticked, then rows 1 and 3 are unticked, so rows 0, 2 and 4 are sent
  // and 1 and 3 stay. Second row: all are ticked, and deletion stops after row 2 fails, so rows 0,
  // 1 and 2 were sent, and row 2 stays along with the unsent 3 and 4.
  QTest::newRow("all but two unticked") << QList<int>{1, 3} << -1 << QList<int>{0, 2, 4} << QList<int>{1, 3};
  QTest::newRow("stops at first failure") << QList<int>{} << 2 << QList<int>{0, 1, 2} << QList<int>{2, 3, 4};
}

void ServerListTest::bulkDeletion()
{
  QFETCH(QList<int>, untick);
  QFETCH(int, failRow);
  QFETCH(QList<int>, requested);
  QFETCH(QList<int>, remaining);
  for (int i = 1; i <= 5; ++i)
    f.addServer(QStringLiteral("10.0.0.%1").arg(i));
  ServerListPage *page = openPage();
  QVERIFY(page);
  QCOMPARE(page->grid()->countText(), QStringLiteral("共发现 5 台服务器"));
  const QList<qint64> ids = listedIds(page);
  // The failing row is turned into its id. A failRow of -1 fails nothing.
  watchDeletes(0, failRow >= 0 ? ids[failRow] : -1);

  page->selectAllBox()->tapBox();
  QVERIFY(page->selectAllBox()->shownValue());
  for (int row : untick)
    page->cardFor(ids[row])->checkbox()->tapBox();
  // Select-all still shows ticked only if no row was unticked.
  QCOMPARE(page->selectAllBox()->shownValue(), untick.isEmpty());
  // deleteSelected() asks for a typed confirmation first. The task is started, the confirmation is
  // filled in, and only then is the task awaited.
  auto deleting = page->deleteSelected();
  QVERIFY(testing::confirmTypedDeletion());
  QCoro::waitFor(std::move(deleting));

  QList<qint64> expectedRequests, expectedRemaining;
  for (int row : requested)
    expectedRequests.append(ids[row]);
  for (int row : remaining)
    expectedRemaining.append(ids[row]);
  QCOMPARE(deletes(), expectedRequests);
  QCOMPARE(listedIds(page), expectedRemaining);
  // The backend's own count has to match the rows left on the page.
  QCOMPARE(f.call({{"method", "host.search"}, {"keyword", ""}})["host_list"].size(), size_t(remaining.size()));
  if (failRow >= 0)
    QCOMPARE(overlayText(), QStringLiteral("删除失败"));
}

// Ticking and unticking while the deletions run changes nothing about what is deleted, and a
// server added meanwhile is not taken by the select-all of the confirmation.
void ServerListTest::bulkDeletionTakesWhatWasConfirmed()
{
  for (int i = 1; i <= 4; ++i)
    f.addServer(QStringLiteral("10.0.6.%1").arg(i));
  ServerListPage *page = openPage();
  QVERIFY(page);
  const QList<qint64> ids = listedIds(page); // newest first
  // A 300 ms hold per request keeps the first deletion in flight while the ticks below happen.
  watchDeletes(300);
  page->cardFor(ids[0])->checkbox()->tapBox();
  page->cardFor(ids[1])->checkbox()->tapBox();

  auto deleting = page->deleteSelected();
  QVERIFY(testing::confirmTypedDeletion());
  // The ticks must come after the first request has left, or they would change the selection
  // before it was taken.
  QVERIFY(QTest::qWaitFor([this] { return !deletes().isEmpty(); }, testing::kComesWithinMs));
  page->cardFor(ids[1])->checkbox()->tapBox(); // unticked while deleting
  page->cardFor(ids[2])->checkbox()->tapBox(); // ticked while deleting
  page->selectAllBox()->tapBox();
  page->servers()->prepend(f.addServer(QStringLiteral("10.0.6.9")));
  QCoro::waitFor(std::move(deleting));

  // Only the two cards ticked at confirmation were deleted, in list order.
  QCOMPARE(deletes(), (QList<qint64>{ids[0], ids[1]}));
  // Four servers, minus the two deleted, plus the one added meanwhile, leaves 3.
  QCOMPARE(page->servers()->size(), 3);
  // ids[2] was ticked during the run and still remains.
  QVERIFY(page->servers()->indexOf(Json(ids[2])) >= 0);
}

// While a deletion runs, every delete control of the page is inert: one press, one request.
void ServerListTest::deletionsSendOnceWhileRunning_data()
{
  QTest::addColumn<bool>("bulk");
  QTest::newRow("a card's 删除") << false;
  QTest::newRow("the bar's 删除") << true;
}

void ServerListTest::deletionsSendOnceWhileRunning()
{
  QFETCH(bool, bulk);
  const qint64 first = f.addServerId(QStringLiteral("10.0.7.1"));
  const qint64 second = f.addServerId(QStringLiteral("10.0.7.2"));
  ServerListPage *page = openPage();
  QVERIFY(page);
  // The 400 ms hold keeps the first deletion running while the later presses happen.
  watchDeletes(400);
  // In the bulk row the first card is ticked, so deleteSelected() targets the same server as
  // deleteOneServer(first).
  if (bulk)
    page->cardFor(first)->checkbox()->tapBox();
  // The coroutine lambda takes its inputs as parameters, not captures, so they are stored in the
  // coroutine frame. One task then covers both rows.
  auto deleting = [](ServerListPage *page, bool bulk, qint64 id) -> QCoro::Task<void> {
    if (bulk)
      co_await page->deleteSelected();
    else
      co_await page->deleteOneServer(id);
  }(page, bulk, first);
  QVERIFY(testing::confirmTypedDeletion());
  // Wait until the single request has arrived before pressing again.
  QVERIFY(QTest::qWaitFor([this] { return deletes().size() == 1; }, testing::kComesWithinMs));

  // Pressed again, on the bar and on both cards.
  page->deleteButton()->click();
  page->deleteSelected();
  page->deleteOneServer(first);
  page->deleteOneServer(second);
  // For 50 ms no dialog layer appears, which means none of the four presses asked for a
  // confirmation.
  QVERIFY(testing::staysTrueFor(50, [] { return !topDialogLayer(); })); // no second confirmation
  QVERIFY(page->isDeleting() && !page->deleteButton()->isEnabled());
  QCoro::waitFor(std::move(deleting));
  // Retried because the list drops the card only after the task has finished.
  QTRY_COMPARE(listedIds(page), QList<qint64>{second});
  QCOMPARE(deletes(), QList<qint64>{first});
  // The bar's delete button is enabled again once the deletion ends.
  QVERIFY(page->deleteButton()->isEnabled());
}

void ServerListTest::backendBulkDeletion()
{
  QList<qint64> ids;
  for (int i = 1; i <= 4; ++i)
    ids.append(f.addServerId(QStringLiteral("10.0.1.%1").arg(i)));
  // check_all "true" deletes every server except those in uncheck_ids, which are sent as strings.
  const Json answer = f.call({{"method", "host.delete"},
                              {"check_all", "true"},
                              {"uncheck_ids", Json::array({std::to_string(ids[0]), std::to_string(ids[2])})}});
  QVERIFY(answer["code"] == 0);
  QList<qint64> left;
  const Json found = f.call({{"method", "host.search"}, {"keyword", ""}});
  for (const Json &record : found["host_list"])
    left.append(record["id"].get<qint64>());
  // The two servers kept come back newest first, so ids[2] comes before ids[0].
  QCOMPARE(left, (QList<qint64>{ids[2], ids[0]}));
  // check_all "false" with no ids is refused.
  QVERIFY(f.call({{"method", "host.delete"}, {"check_all", "false"}})["code"] != 0);
}

void ServerListTest::fleetMakesCardsNearTheView()
{
  for (int i = 1; i <= 200; ++i)
    f.addServer(QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1));
  ServerListPage *page = openPage();
  QVERIFY(page);
  QCOMPARE(page->servers()->size(), 200);
  CardGridView *grid = page->grid();
  // Only cards near the viewport exist, so 200 rows build fewer than 20 cards.
  QVERIFY(grid->cardCount() < 20);
  const QList<qint64> ids = listedIds(page);
  QVERIFY(page->cardFor(ids.first()) && !page->cardFor(ids.last()));

  // The scroll area is the grid's grandparent. A change in that nesting makes the cast null and
  // the test fails.
  auto *area = qobject_cast<QScrollArea *>(grid->parentWidget()->parentWidget());
  QVERIFY(area);
  // Scrolling to the end should create cards for the last rows and drop those for the first, still
  // keeping the total bounded.
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  QTRY_VERIFY(page->cardFor(ids.last()));
  QTRY_VERIFY(!page->cardFor(ids.first()));
  QVERIFY(grid->cardCount() < 30);

  // While the pointer is over a log box the wheel does not move the list.
  listScrollSwitch(grid)(false);
  QVERIFY(!page->listScrollable());
  const int at = area->verticalScrollBar()->value();
  // An angle delta of 240 is two standard wheel notches of 120 each.
  QWheelEvent wheel(QPointF(10, 10), area->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(area->viewport(), &wheel);
  QCOMPARE(area->verticalScrollBar()->value(), at);
}

// A card that holds the scroll lock (the pointer over its log box) gives it back when it goes,
// and its going never reaches a grid or page that is being torn down.
void ServerListTest::goneCardGivesScrollingBack()
{
  const qint64 id = f.addServerId(QStringLiteral("10.0.8.1"));
  f.addServer(QStringLiteral("10.0.8.2"));
  ServerListPage *page = openPage();
  QVERIFY(page);
  // Marks the card's log box as under the mouse and sends it an Enter event, so the card takes the
  // scroll lock without any real pointer movement.
  const auto lockBy = [page](qint64 server) {
    QWidget *log = page->cardFor(server)->liveStatus()->logBox();
    log->setAttribute(Qt::WA_UnderMouse);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(log, &enter);
  };
  lockBy(id);
  QVERIFY(!page->listScrollable());
  watchDeletes(0);
  auto deleting = page->deleteOneServer(id);
  QVERIFY(testing::confirmTypedDeletion());
  QCoro::waitFor(std::move(deleting));
  QTRY_VERIFY(!page->cardFor(id));
  // Deleting the card that held the lock has to make the list scrollable again.
  QTRY_VERIFY(page->listScrollable());

  // The page goes while the remaining card holds the lock.
  lockBy(listedIds(page).first());
  QVERIFY(!page->listScrollable());
  // The QPointer goes null once the page is destroyed. Waiting for that shows the teardown
  // finished while a card still held the lock.
  QPointer<ServerListPage> guard(page);
  testing::closeEverything();
  QTRY_VERIFY(!guard);
}

void ServerListTest::thisMachineShowsLiveFigures()
{
  // Only this server is bound below, so only it should get live figures.
  const qint64 local = f.addServerId(QStringLiteral("127.0.0.1"), QStringLiteral("本机"));
  QVERIFY(f.call({{"method", "host.bt.bind"},
                  {"host_id", local},
                  {"username", "13800000000"},
                  {"password", "bt-pass"}})["code"] == 0);
  const qint64 unbound = f.addServerId(QStringLiteral("10.0.0.8"), QStringLiteral("香港-web"));
  // Empty alias, with a panel type given as the third argument.
  const qint64 installing = f.addServerId(QStringLiteral("10.0.0.9"), {}, QStringLiteral("aaPanel"));
  ServerListPage *page = openPage();
  QVERIFY(page);
  // A fixed window size keeps the saved picture's layout the same.
  MainWindow::instance()->resize(1024, 750);
  QCOMPARE(page->grid()->countText(), QStringLiteral("共发现 3 台服务器"));

  ServerLiveStatus *self = page->cardFor(local)->liveStatus();
  // All three fractions must be set before the gauges are checked.
  QTRY_VERIFY_WITH_TIMEOUT(self->view().cpuFraction && self->view().memoryFraction && self->view().loadFraction,
                           testing::kComesWithinMs);
  QVERIFY(!self->showsBanner() && !self->showsLog());
  QVERIFY(self->memoryGauge()->caption().endsWith(QStringLiteral("(MB)")));
  // The unbound server shows the banner, and the one with a panel type shows its install log.
  QTRY_VERIFY_WITH_TIMEOUT(page->cardFor(unbound)->liveStatus()->showsBanner(), testing::kComesWithinMs);
  QTRY_VERIFY_WITH_TIMEOUT(page->cardFor(installing)->liveStatus()->showsLog(), testing::kComesWithinMs);
  QCOMPARE(page->cardFor(installing)->liveStatus()->view().logTitle, QStringLiteral("正在安装宝塔面板"));
  // The wait happens only when pictures are being saved.
  if (!qEnvironmentVariableIsEmpty("TARVIK_SHOT_DIR"))
    QTest::qWait(1200); // the gauges' first figures, for the picture only
  testing::saveShot(QStringLiteral("server_list.png"));
}

void ServerListTest::passwordsAnsweredWithSessionKey()
{
  // The record comes back with its password encrypted, not as the plain text the fixture stored.
  const Json host = f.addServer(QStringLiteral("10.0.2.1"));
  const QString sent = toQString(host["password"].get<std::string>());
  QVERIFY(sent != ServersFixture::serverPassword);
  QCOMPARE(decryptText(sent, true), ServersFixture::serverPassword);
  // An update that hands the encrypted text back keeps the stored password.
  Json update = host;
  update["method"] = "host.update";
  update["port"] = "22";
  // The update is sent without the config part.
  update.erase("config");
  QVERIFY(f.call(update)["code"] == 0);
  const Json again = f.call({{"method", "host.get"}, {"host_id", host["id"]}})["host"];
  QCOMPARE(decryptText(toQString(again["password"].get<std::string>()), true), ServersFixture::serverPassword);
}

void ServerListTest::editOutcomeDecidesTheRecord_data()
{
  QTest::addColumn<QString>("outcome");
  QTest::addColumn<QString>("alias");
  // Both the cancelled and the failed row end with the old alias and an unchanged record. Only a
  // save changes either.
  QTest::newRow("cancelled") << "cancelled"
                             << "old";
  QTest::newRow("failed, then cancelled") << "failed"
                                          << "old";
  QTest::newRow("saved") << "saved"
                         << "new";
}

void ServerListTest::editOutcomeDecidesTheRecord()
{
  QFETCH(QString, outcome);
  const qint64 id = f.addServerId(QStringLiteral("10.0.3.1"), QStringLiteral("old"));
  ServerListPage *page = openPage();
  QVERIFY(page);
  // A copy of the row taken before editing, compared whole in the rows that do not save.
  const Json before = page->servers()->at(0);
  f.wrap(QStringLiteral("host.update"), [outcome](standin::Call &) -> std::optional<Json> {
    if (outcome == u"failed")
      return standin::fail(-1, QStringLiteral("连接服务器失败"));
    return std::nullopt;
  });

  auto edit = page->editServer(id);
  auto *dialog = testing::waitForDialog<ServerEditDialog>();
  QVERIFY(dialog);
  // Wait for the dialog's overlay to settle before typing into it.
  QVERIFY(testing::settleOverlay());
  auto *aliasEdit = qobject_cast<QLineEdit *>(dialog->aliasField()->editor());
  QVERIFY(aliasEdit);
  // Selecting all first makes the typed text replace the old alias.
  aliasEdit->selectAll();
  QTest::keyClicks(aliasEdit, QStringLiteral("new"));
  if (outcome != u"cancelled") {
    // Submitting first asks for a confirmation, which is accepted here before the submit is
    // awaited.
    auto submit = dialog->submitServerForm();
    QVERIFY(testing::pressWhenShown(QStringLiteral("同意并开始配置")));
    QCoro::waitFor(std::move(submit));
  }
  // After a failure the dialog stays open, so both rows that do not save close it with cancel.
  if (outcome != u"saved")
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
  QCoro::waitFor(std::move(edit));
  QCOMPARE(page->servers()->size(), 1);
  QFETCH(QString, alias);
  QCOMPARE(jsonText(page->servers()->at(0)["alias"]), alias);
  QCOMPARE(page->cardFor(id)->title(), alias);
  if (outcome != u"saved")
    QVERIFY(page->servers()->at(0) == before);
}

void ServerListTest::bruteForceOutcomeDecidesTheRecord_data()
{
  QTest::addColumn<QString>("outcome");
  QTest::newRow("cancelled") << "cancelled";
  QTest::newRow("no scope") << "no scope";
  QTest::newRow("refused by the backend") << "refused";
  QTest::newRow("applied") << "applied";
}

void ServerListTest::bruteForceOutcomeDecidesTheRecord()
{
  QFETCH(QString, outcome);
  const qint64 id = f.addServerId(QStringLiteral("10.0.4.1"));
  ServerListPage *page = openPage();
  QVERIFY(page);
  // The page's row before the dialog opens, compared whole in every row except "applied".
  const Json before = page->servers()->at(0);
  QList<Json> sent;
  // Collects each fail2ban object the page sends. Only the "refused" row gets a failure back.
  f.wrap(QStringLiteral("host.config.set"), [&sent, outcome](standin::Call &call) -> std::optional<Json> {
    sent.append(call.needJson("fail2ban"));
    if (outcome == u"refused")
      return standin::fail(-1, QStringLiteral("服务器连接超时"));
    return std::nullopt;
  });

  auto open = page->openBruteForceProtection(id);
  auto *dialog = testing::waitForDialog<BruteForceProtectionDialog>();
  QVERIFY(dialog);
  // A new server's zeros and empty ports open as the usual values.
  QCOMPARE(dialog->numberField("cc_max_try")->text(), QStringLiteral("12"));
  QCOMPARE(dialog->numberField("scan_find_time")->text(), QStringLiteral("6"));
  QCOMPARE(dialog->numberField("scan_band_time")->text(), QStringLiteral("86400"));
  QCOMPARE(dialog->portField("scan_port")->text(), QStringLiteral("80,443"));

  // Ticking status_on unticks status_off, so the two act as one choice.
  dialog->checkbox("status_on")->tapBox();
  QVERIFY(!dialog->checkbox("status_off")->shownValue());
  dialog->checkbox("cc")->tapBox();
  // Clearing scan_max_try is sent as 1.
  QLineEdit *scanTries = dialog->numberField("scan_max_try")->editor();
  scanTries->selectAll();
  QTest::keyClick(scanTries, Qt::Key_Delete);
  // Every row ticks cc, but only the rows that tick web_old get past the scope check. In "no
  // scope" nothing is sent and the scope message appears.
  if (outcome != u"no scope")
    dialog->checkbox("web_old")->tapBox();

  if (outcome != u"cancelled") {
    QCoro::waitFor(dialog->applyBruteForceProtection());
    if (outcome == u"no scope") {
      QCOMPARE(overlayText(), QStringLiteral("请选择适用范围"));
      QVERIFY(sent.isEmpty());
    } else {
      QCOMPARE(sent.size(), 1);
      QVERIFY(sent[0]["scan_max_try"] == 1);
      QVERIFY(sent[0]["status"] == true);
      QVERIFY(sent[0]["cc"] == true);
      // The empty cc_port of a new server goes out as the default "80,443".
      QVERIFY(sent[0]["cc_port"] == "80,443");
      QCOMPARE(overlayText(),
               outcome == u"refused" ? QStringLiteral("服务器连接超时") : QStringLiteral("防爆破设置成功"));
    }
    QCOMPARE(topDialogLayer(), dialog); // the dialog stays open either way
  }
  // Cancel closes the dialog in every row. Only then does the open task finish.
  QVERIFY(pressDialogButton(QStringLiteral("取消")));
  QCoro::waitFor(std::move(open));

  const Json after = page->servers()->at(0);
  if (outcome == u"applied") {
    // Only an applied change reaches the page's record and the backend, and the record holds
    // exactly what was sent.
    QVERIFY(after["config"]["fail2Ban"] == sent[0]);
    const Json stored = f.call({{"method", "host.get"}, {"host_id", id}})["host"]["config"]["fail2Ban"];
    QVERIFY(stored["scan_max_try"] == 1);
  } else {
    QVERIFY(after == before);
  }
}

TARVIK_TEST_MAIN(ServerListTest)
#include "tst_server_list.moc"

#include "core/base/crypto.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/number_input_field.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/controls/overlay.h"
#include "core/shell/route_table.h"
#include "servers/brute_force_dialog.h"
#include "servers/fail2ban_settings.h"
#include "servers/register.h"
#include "servers/server_edit_dialog.h"
#include "servers/server_card.h"
#include "servers/server_card_list.h"
#include "servers/server_list_page.h"
#include "servers/server_live_status.h"
#include "servers/usage_gauge.h"
#include "servers/server_selection.h"
#include "standin_fixture.h"

#include <QCoro/QCoroTask>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>

using namespace tarvik;

class ServerListTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void portLists_data();
  void portLists();
  void protectionDefaults();
  void tickingWhileAllTicked();

  void emptyListRefusesSelectAll();
  void bulkDeletion_data();
  void bulkDeletion();
  void backendBulkDeletion();
  void fleetMakesCardsNearTheView();
  void thisMachineShowsLiveFigures();
  void passwordsAnsweredWithSessionKey();

  void editOutcomeDecidesTheRecord_data();
  void editOutcomeDecidesTheRecord();
  void bruteForceOutcomeDecidesTheRecord_data();
  void bruteForceOutcomeDecidesTheRecord();

private:
  ServerListPage *openPage();
  void wrapMethod(const char *method, std::function<std::optional<Json>(standin::Call &)> before);

  StandinFixture m_standin;
  QList<qint64> m_deleted;
};

void ServerListTest::initTestCase()
{
  registerCorePages();
  registerServerListRoutes();
}

void ServerListTest::init()
{
  m_standin.start();
  m_deleted.clear();
}

void ServerListTest::cleanup()
{
  while (QWidget *top = topDialogLayer())
    top->close();
  if (QWidget *page = Navigator::instance()->currentPage())
    Navigator::instance()->pop(page);
  hideLoading();
  m_standin.backend.reset();
}

ServerListPage *ServerListTest::openPage()
{
  Navigator::instance()->push(QStringLiteral("/site/host"));
  auto *page = qobject_cast<ServerListPage *>(Navigator::instance()->currentPage());
  if (page)
    (void)QTest::qWaitFor([page] { return overlayKind() != OverlayKind::Busy && page->isVisible(); }, 5000);
  QTest::qWait(50);
  return page;
}

// Runs `before` ahead of the real handler; an answer it gives is sent instead.
void ServerListTest::wrapMethod(const char *method, std::function<std::optional<Json>(standin::Call &)> before)
{
  const standin::Handler real = *m_standin.backend->registry().find(QString::fromLatin1(method));
  m_standin.backend->registry().replace(QString::fromLatin1(method), [real, before](standin::Call &call) {
    if (auto answer = before(call))
      return *answer;
    return real(call);
  });
}

void ServerListTest::portLists_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("stored"); // empty: refused
  QTest::newRow("two ports") << "80,443" << "80,443";
  QTest::newRow("blanks around items") << " 80 , 443 " << "80,443";
  QTest::newRow("highest port") << "65535" << "65535";
  QTest::newRow("zero") << "0" << "";
  QTest::newRow("above range") << "80,65536" << "";
  QTest::newRow("empty item") << "80,,443" << "";
  QTest::newRow("signed") << "+80" << "";
  QTest::newRow("words") << "http" << "";
  QTest::newRow("semicolons") << "80;443" << "";
}

void ServerListTest::portLists()
{
  QFETCH(QString, text);
  QFETCH(QString, stored);
  const PortListCheck check = checkPortList(text);
  QCOMPARE(check.error.has_value(), stored.isEmpty());
  if (!stored.isEmpty())
    QCOMPARE(check.normalized, stored);
  QCOMPARE(checkPortList(QStringLiteral("  ")).error.value_or(QString()), QStringLiteral("请输入端口号"));
}

void ServerListTest::protectionDefaults()
{
  const Json server{{"config", {{"fail2Ban", {{"status", true}, {"cc_max_try", 0}, {"cc_find_time", 30}, {"cc_port", ""},
                                                {"scan_max_try", 0}, {"scan_band_time", 0}, {"scan_port", "8080"},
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

void ServerListTest::tickingWhileAllTicked()
{
  ServerSelection selection;
  selection.setAll(true);
  selection.untick(3);
  selection.untick(5);
  QVERIFY(!selection.allTicked());
  selection.tick(3);
  QVERIFY(selection.checkIds.isEmpty());
  QCOMPARE(selection.uncheckIds, QList<qint64>{5});
  QVERIFY(selection.isTicked(3) && !selection.isTicked(5) && selection.isTicked(9));
  QVERIFY(selection.selectsForDeletion(9) && !selection.selectsForDeletion(5));
}

void ServerListTest::emptyListRefusesSelectAll()
{
  ServerListPage *page = openPage();
  QVERIFY(page);
  QVERIFY(page->showsPlaceholder());
  page->selectAllBox()->tapBox();
  QCOMPARE(overlayText(), QStringLiteral("暂无服务器，不支持全选。"));
  QVERIFY(!page->selectAllBox()->shownValue());
  QVERIFY(!page->selection().checkAll);
}

void ServerListTest::bulkDeletion_data()
{
  QTest::addColumn<QList<int>>("untick");     // rows unticked after 全选
  QTest::addColumn<int>("failRow");           // the row whose deletion fails, -1 for none
  QTest::addColumn<QList<int>>("requested");  // rows sent to "host.delete", in order
  QTest::addColumn<QList<int>>("remaining");  // rows left in the list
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
    m_standin.addServer(QStringLiteral("10.0.0.%1").arg(i));
  ServerListPage *page = openPage();
  QVERIFY(page);
  QCOMPARE(page->servers().size(), size_t(5));
  QCOMPARE(page->countText(), QStringLiteral("共发现 5 台服务器"));
  QList<qint64> ids;
  for (const Json &record : page->servers())
    ids.append(record["id"].get<qint64>());
  const qint64 failId = failRow >= 0 ? ids[failRow] : -1;
  wrapMethod("host.delete", [this, failId](standin::Call &call) -> std::optional<Json> {
    m_deleted.append(call.integer("host_id"));
    if (call.integer("host_id") == failId)
      return standin::fail(-1, QStringLiteral("删除失败"));
    return std::nullopt;
  });

  page->setAllTicked(true);
  for (int row : untick)
    page->setTicked(ids[row], false);
  QVERIFY(!page->selectAllBox()->shownValue() || untick.isEmpty());
  QCoro::waitFor(page->deleteSelectedServers());

  QList<qint64> expectedRequests, expectedRemaining, left;
  for (int row : requested)
    expectedRequests.append(ids[row]);
  for (int row : remaining)
    expectedRemaining.append(ids[row]);
  for (const Json &record : page->servers())
    left.append(record["id"].get<qint64>());
  QCOMPARE(m_deleted, expectedRequests);
  QCOMPARE(left, expectedRemaining);
  QCOMPARE(m_standin.handle({{"method", "host.search"}, {"keyword", ""}})["host_list"].size(), size_t(remaining.size()));
  if (failRow >= 0)
    QCOMPARE(overlayText(), QStringLiteral("删除失败"));
}

void ServerListTest::backendBulkDeletion()
{
  QList<qint64> ids;
  for (int i = 1; i <= 4; ++i)
    ids.append(m_standin.addServer(QStringLiteral("10.0.1.%1").arg(i))["id"].get<qint64>());
  const Json answer = m_standin.handle({{"method", "host.delete"}, {"check_all", "true"},
                                        {"uncheck_ids", Json::array({std::to_string(ids[0]), std::to_string(ids[2])})}});
  QVERIFY(answer["code"] == 0);
  QList<qint64> left;
  const Json found = m_standin.handle({{"method", "host.search"}, {"keyword", ""}});
  for (const Json &record : found["host_list"])
    left.append(record["id"].get<qint64>());
  QCOMPARE(left, (QList<qint64>{ids[2], ids[0]}));
  QVERIFY(m_standin.handle({{"method", "host.delete"}, {"check_all", "false"}})["code"] != 0);
}

void ServerListTest::fleetMakesCardsNearTheView()
{
  for (int i = 1; i <= 200; ++i)
    m_standin.addServer(QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1));
  ServerListPage *page = openPage();
  QVERIFY(page);
  QCOMPARE(page->servers().size(), size_t(200));
  ServerCardList *list = page->cardList();
  QVERIFY(list->cards().size() < 20);
  const qint64 firstId = page->servers().front()["id"].get<qint64>();
  const qint64 lastId = page->servers().back()["id"].get<qint64>();
  QVERIFY(list->cardFor(firstId) && !list->cardFor(lastId));

  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  QVERIFY(list->cardFor(lastId));
  QTRY_VERIFY(!list->cardFor(firstId));
  QVERIFY(list->cards().size() < 30);

  // While the pointer is over a log box the wheel does not move the list.
  list->setScrollable(false);
  const int at = list->verticalScrollBar()->value();
  QWheelEvent wheel(QPointF(10, 10), list->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 240),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list->viewport(), &wheel);
  QCOMPARE(list->verticalScrollBar()->value(), at);
}

void ServerListTest::thisMachineShowsLiveFigures()
{
  const qint64 local = m_standin.addServer(QStringLiteral("127.0.0.1"), QStringLiteral("本机"))["id"].get<qint64>();
  QVERIFY(m_standin.handle({{"method", "host.bt.bind"}, {"host_id", local}, {"username", "13800000000"},
                            {"password", "bt-pass"}})["code"] == 0);
  const qint64 unbound = m_standin.addServer(QStringLiteral("10.0.0.8"), QStringLiteral("香港-web"))["id"].get<qint64>();
  const qint64 installing = m_standin.addServer(QStringLiteral("10.0.0.9"), {}, QStringLiteral("aaPanel"))["id"].get<qint64>();
  ServerListPage *page = openPage();
  QVERIFY(page);
  MainWindow::instance()->resize(1024, 750);
  QCOMPARE(page->countText(), QStringLiteral("共发现 3 台服务器"));

  ServerLiveStatus *self = page->cardFor(local)->liveStatus();
  QTRY_VERIFY_WITH_TIMEOUT(self->view().cpuFraction && self->view().memoryFraction && self->view().loadFraction, 5000);
  QVERIFY(!self->showsBanner() && !self->showsLog());
  QVERIFY(self->memoryGauge()->caption().endsWith(QStringLiteral("(MB)")));
  QTRY_VERIFY_WITH_TIMEOUT(page->cardFor(unbound)->liveStatus()->showsBanner(), 5000);
  QTRY_VERIFY_WITH_TIMEOUT(page->cardFor(installing)->liveStatus()->showsLog(), 5000);
  QCOMPARE(page->cardFor(installing)->liveStatus()->view().logTitle, QStringLiteral("正在安装宝塔面板"));

  if (const QString dir = qEnvironmentVariable("TARVIK_SHOT_DIR"); !dir.isEmpty()) {
    QTest::qWait(1500);
    MainWindow::instance()->grab().save(dir + QStringLiteral("/server_list.png"));
  }
}

void ServerListTest::passwordsAnsweredWithSessionKey()
{
  const Json host = m_standin.addServer(QStringLiteral("10.0.2.1"));
  const QString sent = toQString(host["password"].get<std::string>());
  QVERIFY(sent != QStringLiteral("secret-pw"));
  QCOMPARE(decryptText(sent, true), QStringLiteral("secret-pw"));
  // An update that hands the encrypted text back keeps the stored password.
  Json update = host;
  update["method"] = "host.update";
  update["port"] = "22";
  update.erase("config");
  QVERIFY(m_standin.handle(update)["code"] == 0);
  const Json again = m_standin.handle({{"method", "host.get"}, {"host_id", host["id"]}})["host"];
  QCOMPARE(decryptText(toQString(again["password"].get<std::string>()), true), QStringLiteral("secret-pw"));
}

void ServerListTest::editOutcomeDecidesTheRecord_data()
{
  QTest::addColumn<QString>("outcome");
  QTest::addColumn<QString>("alias");
  QTest::newRow("cancelled") << "cancelled" << "old";
  QTest::newRow("failed, then cancelled") << "failed" << "old";
  QTest::newRow("saved") << "saved" << "new";
}

void ServerListTest::editOutcomeDecidesTheRecord()
{
  QFETCH(QString, outcome);
  const qint64 id = m_standin.addServer(QStringLiteral("10.0.3.1"), QStringLiteral("old"))["id"].get<qint64>();
  ServerListPage *page = openPage();
  QVERIFY(page);
  const Json before = page->servers()[0];
  wrapMethod("host.update", [outcome](standin::Call &) -> std::optional<Json> {
    if (outcome == u"failed")
      return standin::fail(-1, QStringLiteral("连接服务器失败"));
    return std::nullopt;
  });

  auto edit = page->editServer(id);
  QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ServerEditDialog *>(topDialogLayer()), 3000);
  auto *dialog = qobject_cast<ServerEditDialog *>(topDialogLayer());
  QTest::qWait(200);
  hideLoading();
  auto *aliasEdit = qobject_cast<QLineEdit *>(dialog->aliasField()->editor());
  QVERIFY(aliasEdit);
  aliasEdit->selectAll();
  QTest::keyClicks(aliasEdit, QStringLiteral("new"));
  if (outcome != u"cancelled") {
    auto submit = dialog->submitServerForm();
    QTRY_VERIFY_WITH_TIMEOUT(findButton(topDialogLayer(), QStringLiteral("同意并开始配置")), 3000);
    QVERIFY(pressDialogButton(QStringLiteral("同意并开始配置")));
    QCoro::waitFor(std::move(submit));
  }
  if (outcome != u"saved") {
    QVERIFY(pressDialogButton(QStringLiteral("取消")));
  }
  QCoro::waitFor(std::move(edit));
  QCOMPARE(page->servers().size(), size_t(1));
  QFETCH(QString, alias);
  QCOMPARE(toQString(page->servers()[0]["alias"].get<std::string>()), alias);
  if (outcome != u"saved")
    QVERIFY(page->servers()[0] == before);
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
  const qint64 id = m_standin.addServer(QStringLiteral("10.0.4.1"))["id"].get<qint64>();
  ServerListPage *page = openPage();
  QVERIFY(page);
  const Json before = page->servers()[0];
  QList<Json> sent;
  wrapMethod("host.config.set", [&sent, outcome](standin::Call &call) -> std::optional<Json> {
    sent.append(call.needJson("fail2ban"));
    if (outcome == u"refused")
      return standin::fail(-1, QStringLiteral("服务器连接超时"));
    return std::nullopt;
  });

  auto open = page->openBruteForceProtection(id);
  QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<BruteForceProtectionDialog *>(topDialogLayer()), 3000);
  auto *dialog = qobject_cast<BruteForceProtectionDialog *>(topDialogLayer());
  // A new server's zeros and empty ports open as the usual values.
  QCOMPARE(dialog->numberField("cc_max_try")->text(), QStringLiteral("12"));
  QCOMPARE(dialog->numberField("scan_find_time")->text(), QStringLiteral("6"));
  QCOMPARE(dialog->numberField("scan_band_time")->text(), QStringLiteral("86400"));
  QCOMPARE(dialog->portField("scan_port")->text(), QStringLiteral("80,443"));

  dialog->checkbox("status_on")->tapBox();
  QVERIFY(!dialog->checkbox("status_off")->shownValue());
  dialog->checkbox("cc")->tapBox();
  QLineEdit *scanTries = dialog->numberField("scan_max_try")->editor();
  scanTries->selectAll();
  QTest::keyClick(scanTries, Qt::Key_Delete);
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
      QVERIFY(sent[0]["cc_port"] == "80,443");
      QCOMPARE(overlayText(), outcome == u"refused" ? QStringLiteral("服务器连接超时") : QStringLiteral("防爆破设置成功"));
    }
    QCOMPARE(topDialogLayer(), dialog); // the dialog stays open either way
  }
  QVERIFY(pressDialogButton(QStringLiteral("取消")));
  QCoro::waitFor(std::move(open));

  const Json after = page->servers()[0];
  if (outcome == u"applied") {
    QVERIFY(after["config"]["fail2Ban"] == sent[0]);
    const Json stored = m_standin.handle({{"method", "host.get"}, {"host_id", id}})["host"]["config"]["fail2Ban"];
    QVERIFY(stored["scan_max_try"] == 1);
  } else {
    QVERIFY(after == before);
  }
}

QTEST_MAIN(ServerListTest)
#include "tst_server_list.moc"

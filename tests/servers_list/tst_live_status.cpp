#include "servers/live_status_view.h"
#include "servers/server_live_status.h"
#include "servers/status_connection.h"
#include "servers/usage_gauge.h"
#include "servers_fixture.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace tarvik;

namespace {
Json record(const QString &name, const QString &panel = QStringLiteral("bt"), int btStatus = 1)
{
  return Json{{"id", 1},
              {"name", toStd(name)},
              {"alias", ""},
              {"port", 22},
              {"password", "enc"},
              {"bt_status", btStatus},
              {"panel_name", toStd(panel)},
              {"cpu", 4},
              {"mem", 8},
              {"os", "Debian 12"}};
}

QString shown(const std::optional<double> &fraction)
{
  return fraction ? gaugePercentText(*fraction) : QStringLiteral("spin");
}

QString figures(double one, double max, const QString &cpu, double used, double total,
                const QString &authed = QStringLiteral("true"))
{
  return QStringLiteral(
             R"({"system":{"cpu":[%1,4],"mem":{"memRealUsed":%2,"memTotal":%3},"load":{"one":%4,"max":%5}%6}})")
      .arg(cpu)
      .arg(used)
      .arg(total)
      .arg(one)
      .arg(max)
      .arg(authed.isEmpty() ? QString() : QStringLiteral(",\"bt_authed\":") + authed);
}
} // namespace

class LiveStatusTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void gaugeFigures_data();
  void gaugeFigures();
  void gaugeColourAndLabels_data();
  void gaugeColourAndLabels();
  void errorSpinsGaugesAndKeepsTexts();

  void cardBeforeFirstMessage();
  void reconnectsOnlyForNamePortOrPassword_data();
  void reconnectsOnlyForNamePortOrPassword();
  void droppedConnectionShowsFailureAndReconnects();
  void silentPeerCountsAsDropped_data();
  void silentPeerCountsAsDropped();
  void shownAgainDrawsTheLatestMessage();
  void endsConnectionWhenCardGoes();

private:
  ServersFixture f;
};

void LiveStatusTest::init()
{
  f.start();
}

void LiveStatusTest::cleanup()
{
  f.stop();
}

void LiveStatusTest::gaugeFigures_data()
{
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("panel");
  QTest::addColumn<int>("btStatus");
  QTest::addColumn<QString>("load");
  QTest::addColumn<QString>("loadLabel");
  QTest::addColumn<QString>("cpu");
  QTest::addColumn<QString>("memory");
  QTest::addColumn<QString>("memoryText");
  QTest::addColumn<bool>("panelBound");
  QTest::addColumn<QString>("logTitle"); // empty: the host information shows

  const QString bt = QStringLiteral("bt");
  QTest::newRow("load 9.2 of 8") << figures(9.2, 8, "10", 1523, 3931) << bt << 1 << "100.0%"
                                 << "运行阻塞"
                                 << "10.0%"
                                 << "38.7%"
                                 << "1523/3931(MB)" << true << "";
  QTest::newRow("load 2.4 of 8") << figures(2.4, 8, "10", 1523, 3931) << bt << 1 << "30.0%"
                                 << "运行流畅"
                                 << "10.0%"
                                 << "38.7%"
                                 << "1523/3931(MB)" << true << "";
  QTest::newRow("memory 1000 of 3000") << figures(1, 8, "5", 1000, 3000) << bt << 1 << "13.0%"
                                       << "运行流畅"
                                       << "5.0%"
                                       << "33.3%"
                                       << "1000/3000(MB)" << true << "";
  QTest::newRow("cpu 85.5") << figures(1, 8, "85.5", 1000, 3000) << bt << 1 << "13.0%"
                            << "运行流畅"
                            << "85.5%"
                            << "33.3%"
                            << "1000/3000(MB)" << true << "";
  QTest::newRow("zero load max") << figures(3, 0, "20", 1000, 3000) << bt << 1 << "spin"
                                 << "负载状态"
                                 << "20.0%"
                                 << "33.3%"
                                 << "1000/3000(MB)" << true << "";
  QTest::newRow("zero memTotal") << figures(1, 8, "20", 500, 0) << bt << 1 << "13.0%"
                                 << "运行流畅"
                                 << "20.0%"
                                 << "spin"
                                 << "内存" << true << "";
  QTest::newRow("not an object") << "[1,2,3]" << bt << 1 << "spin"
                                 << "负载状态"
                                 << "spin"
                                 << "spin"
                                 << "内存" << true << "";
  QTest::newRow("not JSON") << "connection reset" << bt << 1 << "spin"
                            << "负载状态"
                            << "spin"
                            << "spin"
                            << "内存" << true << "";
  QTest::newRow("figures of another kind")
      << R"({"system":{"cpu":"busy","mem":[],"load":{"one":null,"max":8},"bt_authed":true}})" << bt << 1 << "spin"
      << "负载状态"
      << "spin"
      << "spin"
      << "内存" << true << "";
  // Nesting beyond any sane bound is not read at all (showing it would recurse once per level).
  const QString deep = QStringLiteral("[").repeated(100000) + QStringLiteral("]").repeated(100000);
  QTest::newRow("deeply nested log") << QStringLiteral(R"({"logs":{"title":%1,"content":"c"}})").arg(deep) << bt << 1
                                     << "spin"
                                     << "负载状态"
                                     << "spin"
                                     << "spin"
                                     << "内存" << true << "";
  QTest::newRow("panel message only") << R"({"system":{"msg":"面板更新中"}})" << bt << 1 << "spin"
                                      << "负载状态"
                                      << "spin"
                                      << "spin"
                                      << "内存" << true << "宝塔日志";
  QTest::newRow("logs without system") << R"({"logs":{"title":"安装日志","content":"step 1"}})" << bt << 1 << "spin"
                                       << "负载状态"
                                       << "spin"
                                       << "spin"
                                       << "内存" << true << "安装日志";
  QTest::newRow("bt panel without account") << figures(1, 8, "5", 1000, 3000, "false") << bt << 1 << "13.0%"
                                            << "运行流畅"
                                            << "5.0%"
                                            << "33.3%"
                                            << "1000/3000(MB)" << false << "";
  QTest::newRow("bt_authed absent") << figures(1, 8, "5", 1000, 3000, QString()) << bt << 1 << "13.0%"
                                    << "运行流畅"
                                    << "5.0%"
                                    << "33.3%"
                                    << "1000/3000(MB)" << false << "";
  QTest::newRow("other panel ignores bt_authed") << figures(1, 8, "5", 1000, 3000, "false") << "aaPanel" << 1 << "13.0%"
                                                 << "运行流畅"
                                                 << "5.0%"
                                                 << "33.3%"
                                                 << "1000/3000(MB)" << true << "";
  QTest::newRow("panel installing ignores bt_authed") << figures(1, 8, "5", 1000, 3000, "false") << bt << 0 << "13.0%"
                                                      << "运行流畅"
                                                      << "5.0%"
                                                      << "33.3%"
                                                      << "1000/3000(MB)" << true << "";
}

void LiveStatusTest::gaugeFigures()
{
  QFETCH(QString, message);
  QFETCH(QString, panel);
  QFETCH(int, btStatus);
  LiveStatusView view;
  applyStatusMessage(view, message, record(QStringLiteral("10.0.0.1"), panel, btStatus));
  QTEST(shown(view.loadFraction), "load");
  QTEST(view.loadLabel, "loadLabel");
  QTEST(shown(view.cpuFraction), "cpu");
  QTEST(shown(view.memoryFraction), "memory");
  QTEST(view.memoryText, "memoryText");
  QTEST(view.panelBound, "panelBound");
  QFETCH(QString, logTitle);
  QCOMPARE(view.hasLog, !logTitle.isEmpty());
  QCOMPARE(view.logTitle, logTitle);
}

void LiveStatusTest::gaugeColourAndLabels_data()
{
  QTest::addColumn<double>("one");
  QTest::addColumn<QString>("label");
  QTest::addColumn<bool>("high");
  QTest::newRow("30% is still smooth") << 2.4 << "运行流畅" << false;
  QTest::newRow("31% is normal") << 2.5 << "运行正常" << false;
  QTest::newRow("80% is normal") << 6.4 << "运行正常" << false;
  QTest::newRow("81% is slow and red") << 6.5 << "运行缓慢" << true;
  QTest::newRow("90% is still slow") << 7.2 << "运行缓慢" << true;
  QTest::newRow("91% is blocked") << 7.3 << "运行阻塞" << true;
  QTest::newRow("negative load is 0") << -1.0 << "运行流畅" << false;
}

void LiveStatusTest::gaugeColourAndLabels()
{
  QFETCH(double, one);
  LiveStatusView view;
  applyStatusMessage(view, figures(one, 8, "1", 1, 2), record(QStringLiteral("h")));
  QVERIFY(view.loadFraction);
  QTEST(view.loadLabel, "label");
  QTEST(isGaugeHigh(*view.loadFraction), "high");
}

// An error means the figures are no longer current: the gauges spin, while captions and the
// banner keep their last state.
void LiveStatusTest::errorSpinsGaugesAndKeepsTexts()
{
  LiveStatusView view;
  const Json rec = record(QStringLiteral("h"));
  applyStatusMessage(view, figures(2.4, 8, "50", 1000, 3000, "false"), rec);
  applyStatusError(view, QStringLiteral("Connection refused"));
  QCOMPARE(view.logTitle, QStringLiteral("连接失败01"));
  QCOMPARE(view.logContent, QStringLiteral("正在尝试重新连接，Connection refused"));
  QCOMPARE(shown(view.cpuFraction), QStringLiteral("spin"));
  QCOMPARE(shown(view.loadFraction), QStringLiteral("spin"));
  QCOMPARE(view.memoryText, QStringLiteral("1000/3000(MB)"));
  QVERIFY(!view.panelBound);

  // A later message without figures clears the gauges but keeps their captions.
  applyStatusMessage(view, QStringLiteral("{}"), rec);
  QVERIFY(!view.hasLog);
  QVERIFY(!view.cpuFraction);
  QCOMPARE(view.loadLabel, QStringLiteral("运行流畅"));
  QCOMPARE(view.memoryText, QStringLiteral("1000/3000(MB)"));
}

void LiveStatusTest::cardBeforeFirstMessage()
{
  // Nothing listens here, so no message ever comes.
  backendBaseUrl = QStringLiteral("http://127.0.0.1:1");
  ServerLiveStatus status(record(QStringLiteral("10.1.2.3")), {});
  status.resize(600, 130);
  status.show();
  for (UsageGauge *gauge : {status.loadGauge(), status.cpuGauge(), status.memoryGauge()})
    QVERIFY(gauge->isSpinning());
  QCOMPARE(status.loadGauge()->caption(), QStringLiteral("负载状态"));
  QCOMPARE(status.cpuGauge()->caption(), QStringLiteral("4核CPU"));
  QCOMPARE(status.memoryGauge()->caption(), QStringLiteral("内存"));
  QCOMPARE(status.hostInfoText(), QStringLiteral("主机：10.1.2.3:22\nCPU：4\n内存：8G\n操作系统：Debian 12"));
  QVERIFY(!status.showsBanner());
}

void LiveStatusTest::reconnectsOnlyForNamePortOrPassword_data()
{
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  QTest::addColumn<bool>("reconnects");
  QTest::newRow("alias") << "alias"
                         << "web1" << false;
  QTest::newRow("os") << "os"
                      << "Ubuntu" << false;
  QTest::newRow("name") << "name"
                        << "localhost" << true;
  QTest::newRow("port") << "port"
                        << "2222" << true;
  QTest::newRow("password") << "password"
                            << "changed" << true;
}

void LiveStatusTest::reconnectsOnlyForNamePortOrPassword()
{
  QFETCH(QString, key);
  QFETCH(QString, value);
  QFETCH(bool, reconnects);
  Json rec = record(QStringLiteral("127.0.0.1"));
  ServerLiveStatus status(rec, {});
  status.show();
  QTRY_VERIFY_WITH_TIMEOUT(status.view().cpuFraction.has_value(), testing::kComesWithinMs);
  QCOMPARE(status.connection()->connectionCount(), 1);

  rec[toStd(key)] = toStd(value);
  status.setRecord(rec);
  if (reconnects) {
    QTRY_COMPARE_WITH_TIMEOUT(status.connection()->connectionCount(), 2, testing::kComesWithinMs);
    QTRY_VERIFY_WITH_TIMEOUT(status.connection()->socket()->state() == QAbstractSocket::ConnectedState,
                             testing::kComesWithinMs);
  } else {
    QVERIFY(testing::staysTrueFor(1600, [&status] { return status.connection()->connectionCount() == 1; }));
  }
  // Figures keep flowing for the server under its (possibly new) name.
  QSignalSpy messages(status.connection(), &StatusConnection::messageReceived);
  QVERIFY(messages.wait(3000));
  QVERIFY(Json::parse(messages.last().first().toString().toStdString()).contains("system"));
}

void LiveStatusTest::droppedConnectionShowsFailureAndReconnects()
{
  ServerLiveStatus status(record(QStringLiteral("127.0.0.1")), {});
  status.show();
  QTRY_VERIFY_WITH_TIMEOUT(status.view().cpuFraction.has_value(), testing::kComesWithinMs);

  const QString memoryCaption = status.memoryGauge()->caption();
  f.backend.reset(); // the backend goes away
  QTRY_VERIFY_WITH_TIMEOUT(status.showsLog(), testing::kComesWithinMs);
  QCOMPARE(status.view().logTitle, QStringLiteral("连接失败01"));
  QVERIFY(status.view().logContent.startsWith(QStringLiteral("正在尝试重新连接，")));
  // The last figures are not shown as current: the gauges spin, their captions stay.
  for (UsageGauge *gauge : {status.loadGauge(), status.cpuGauge(), status.memoryGauge()})
    QVERIFY(!gauge->value() && gauge->isSpinning());
  QCOMPARE(status.memoryGauge()->caption(), memoryCaption);
  const int attempts = status.connection()->connectionCount();
  QTRY_VERIFY_WITH_TIMEOUT(status.connection()->connectionCount() >= attempts + 2, 3500);

  // Back again (on a new port): the next tick connects and the log box gives way to the figures.
  f.stop();
  f.start();
  QTRY_VERIFY_WITH_TIMEOUT(!status.showsLog() && status.view().cpuFraction.has_value(), testing::kComesWithinMs);
}

// A peer that accepts the connection and then says nothing, before or after the handshake, is a
// dropped connection within the silence bound: the failure shows, the gauges spin, and the card
// connects again.
void LiveStatusTest::silentPeerCountsAsDropped_data()
{
  QTest::addColumn<bool>("shakesHands");
  QTest::newRow("silent after the handshake") << true;
  QTest::newRow("handshake never answered") << false;
}

void LiveStatusTest::silentPeerCountsAsDropped()
{
  QFETCH(bool, shakesHands);
  QWebSocketServer sockets(QStringLiteral("silent"), QWebSocketServer::NonSecureMode);
  QTcpServer tcp;
  QList<QTcpSocket *> held;
  quint16 port = 0;
  if (shakesHands) {
    QVERIFY(sockets.listen(QHostAddress::LocalHost, 0));
    port = sockets.serverPort();
  } else {
    QVERIFY(tcp.listen(QHostAddress::LocalHost, 0));
    connect(&tcp, &QTcpServer::newConnection, &tcp, [&] { held.append(tcp.nextPendingConnection()); });
    port = tcp.serverPort();
  }
  backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
  ServerLiveStatus status(record(QStringLiteral("10.2.3.4")), {});
  status.show();
  QTRY_COMPARE(status.connection()->connectionCount(), 1);
  QVERIFY(testing::staysTrueFor(StatusConnection::kSilenceMs - 1000, [&status] { return !status.showsLog(); }));
  QTRY_VERIFY_WITH_TIMEOUT(status.showsLog(), 2500);
  QCOMPARE(status.view().logTitle, QStringLiteral("连接失败01"));
  QCOMPARE(status.view().logContent, shakesHands ? QStringLiteral("正在尝试重新连接，5秒内没有收到服务器状态")
                                                 : QStringLiteral("正在尝试重新连接，连接超时"));
  QVERIFY(status.cpuGauge()->isSpinning());
  QTRY_VERIFY_WITH_TIMEOUT(status.connection()->connectionCount() == 2, 1500);
}

// Messages that come while the card is hidden (its page under another) are drawn as soon as it is
// shown again: no stale gauges, no stale banner.
void LiveStatusTest::shownAgainDrawsTheLatestMessage()
{
  // A peer that takes the connection and never speaks: the test feeds the messages.
  QWebSocketServer sockets(QStringLiteral("quiet"), QWebSocketServer::NonSecureMode);
  QVERIFY(sockets.listen(QHostAddress::LocalHost, 0));
  backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(sockets.serverPort());
  ServerLiveStatus status(record(QStringLiteral("10.2.3.5")), {});
  status.resize(600, 130);
  status.show();
  emit status.connection()->messageReceived(figures(1, 8, "20", 1000, 3000, "false"));
  QVERIFY(status.showsBanner());
  QCOMPARE(status.cpuGauge()->value().value_or(-1), 0.2);

  status.hide();
  emit status.connection()->messageReceived(figures(1, 8, "60", 1000, 3000, "true"));
  status.show();
  QVERIFY(!status.showsBanner());
  QCOMPARE(status.cpuGauge()->value().value_or(-1), 0.6);
}

void LiveStatusTest::endsConnectionWhenCardGoes()
{
  auto status = std::make_unique<ServerLiveStatus>(record(QStringLiteral("127.0.0.1")), [](bool) {});
  status->show();
  QTRY_VERIFY_WITH_TIMEOUT(status->view().cpuFraction.has_value(), testing::kComesWithinMs);
  QPointer<QWebSocket> socket = status->connection()->socket();
  status.reset();
  QTRY_VERIFY_WITH_TIMEOUT(socket.isNull(), testing::kComesWithinMs);
}

TARVIK_TEST_MAIN(LiveStatusTest)
#include "tst_live_status.moc"

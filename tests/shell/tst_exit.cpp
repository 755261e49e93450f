/*
 * Checks that closing the main window first asks the backend to exit and then hides the window,
 * whether the backend answers or hangs. FakeBackend listens on a loopback port and counts requests
 * containing api.exit once per connection. It then either replies with a small JSON body or holds
 * the connection open. Each test points backendBaseUrl at it before building the window.
 */
#include "core/base/app_state.h"
#include "core/controls/overlay.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/route_table.h"
#include "route_fixture.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tarvik;

namespace {

// A backend on loopback that counts "api.exit" requests and either answers them or hangs.
class FakeBackend : public QObject {
public:
  // Port 0 lets the system choose a free port; url() reads back the one chosen.
  explicit FakeBackend(bool answers) : m_answers(answers)
  {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedConnections; });
        // Bytes are buffered per socket because the method name may arrive split across reads;
        // m_counted keeps a connection from being counted twice.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
          m_buffer[socket] += socket->readAll();
          const QByteArray &seen = m_buffer[socket];
          if (!seen.contains("api.exit") || m_counted.contains(socket))
            return;
          m_counted << socket;
          ++exitRequests;
          if (m_answers) {
            const QByteArray body = R"({"code":0,"msg":"ok"})";
            // Connection: close and the disconnect end the exchange at once instead of leaving it
            // open for more requests.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
          }
        });
      }
    });
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
  int exitRequests = 0;
  // Counts disconnects of accepted sockets; the hung test expects the abandoned request's
  // connection to close.
  int closedConnections = 0;

private:
  bool m_answers;
  QTcpServer m_server;
  QHash<QTcpSocket *, QByteArray> m_buffer;
  QSet<QTcpSocket *> m_counted;
};

} // namespace

class ExitTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase()
  {
    registerPlaceholderPages();
    // Keeps the application running when a test's window hides, so the following tests still run.
    QApplication::setQuitOnLastWindowClosed(false);
  }

  void init()
  {
    resetGlobalState();
    GlobalState::backendConfig = Json{{"site_url", ""}}; // initialised: requests go out as they are
  }

  void exitWaitsForAnswerOnce()
  {
    FakeBackend backend(true);
    backendBaseUrl = backend.url();
    MainWindow window;
    window.show();
    window.mountAppRoot();
    Navigator::instance()->push("/site/host"); // two stacked pages, two caption bars
    // close() is refused while the exit request is outstanding; the window hides itself once the
    // answer arrives.
    QVERIFY(!window.close());
    QCOMPARE(overlayText(), QString("正在关闭软件"));
    QVERIFY(!window.close()); // a second request while closing changes nothing
    QTRY_VERIFY(!window.isVisible());
    // Two close attempts still produced a single exit request.
    QCOMPARE(backend.exitRequests, 1);
  }

  void hungBackendNeverKeepsWindowOpen()
  {
    FakeBackend backend(false);
    backendBaseUrl = backend.url();
    MainWindow window;
    window.show();
    window.mountAppRoot();
    QElapsedTimer clock;
    clock.start();
    auto *close = Navigator::instance()->currentPage()->findChild<QAbstractButton *>("captionClose");
    QVERIFY(close);
    close->click();
    QTRY_COMPARE_WITH_TIMEOUT(backend.exitRequests, 1, 2000);
    QVERIFY(testing::staysTrueFor(1500, [&window] { return window.isVisible(); })); // still waiting for the answer
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 3000);
    // The wait for a hung backend is bounded: the window must be gone within 4.5 s of the click.
    QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(backend.exitRequests, 1);
    QTRY_VERIFY(!isOverlayShown());
    // The request was given up with the wait: nothing of it outlives the window.
    QTRY_COMPARE(backend.closedConnections, 1);
  }
};

TARVIK_TEST_MAIN(ExitTest)
#include "tst_exit.moc"

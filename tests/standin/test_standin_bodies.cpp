// Large request bodies against the stand-in as its own process, as the application starts it: a
// body is held at most once, large ones share a budget (past it they wait their turn), a client
// that has not called "api.init" gets no large body read at all, and what a call took is given
// back. The peaks are the process's high-water mark, read from /proc.

#include "standin/standin_test_support.h"
#include "support/peak_memory.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QProcess>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// A request of `method` and one large part of `size` bytes, boundary "XyZ".
QByteArray largeForm(const QByteArray &method, const QByteArray &name, const QByteArray &fileName, qint64 size)
{
  QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"method\"\r\n\r\n" + method +
                    "\r\n--XyZ\r\nContent-Disposition: form-data; name=\"" + name + '"';
  if (!fileName.isEmpty())
    body += "; filename=\"" + fileName + "\"\r\nContent-Type: application/octet-stream";
  body += "\r\n\r\n";
  body.append(qsizetype(size), 'a');
  return body + "\r\n--XyZ--\r\n";
}

QByteArray smallForm(const QByteArray &method, const QList<QPair<QByteArray, QByteArray>> &fields = {})
{
  QList<std::tuple<QByteArray, QByteArray, QByteArray>> parts{{"method", {}, method}};
  for (const auto &[name, value] : fields)
    parts.append({name, {}, value});
  return formBody(parts);
}

// A picture as "image.upload" checks it (a PNG head of 100 x 100 pixels), filled up to `size`.
QByteArray pictureForm(qint64 size)
{
  QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x64\0\0\0\x64\x08\x02\0\0\0\0\0\0\0", 33);
  png.append(qsizetype(size) - png.size(), '\x5a');
  return "--XyZ\r\nContent-Disposition: form-data; name=\"method\"\r\n\r\nimage.upload\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"album_id\"\r\n\r\n1\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
         "Content-Type: image/png\r\n\r\n" +
         png + "\r\n--XyZ--\r\n";
}

// One raw connection posting `body` a megabyte at a time (so that the test holds each body once)
// and collecting the answer.
class Poster : public QObject {
public:
  Poster(quint16 port, const QByteArray &body) : m_body(body)
  {
    m_socket.setProxy(QNetworkProxy::NoProxy);
    connect(&m_socket, &QTcpSocket::connected, this, [this, port] {
      m_socket.write("POST /api_v1 HTTP/1.1\r\n" + ownHost(port) + "Content-Type: " + kFormType +
                     "\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n");
      more();
    });
    connect(&m_socket, &QTcpSocket::bytesWritten, this, [this] { more(); });
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { m_answer += m_socket.readAll(); });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
  }
  bool done() const { return wholeAnswer(m_answer) || m_socket.state() == QAbstractSocket::UnconnectedState; }
  Json answer() const { return rawBody(m_answer); }

private:
  void more()
  {
    while (m_sent < m_body.size() && m_socket.bytesToWrite() < 2 * kMiB) {
      const qsizetype n = std::min<qsizetype>(kMiB, m_body.size() - m_sent);
      m_socket.write(m_body.constData() + m_sent, n);
      m_sent += n;
    }
  }

  const QByteArray &m_body;
  QTcpSocket m_socket;
  qsizetype m_sent = 0;
  QByteArray m_answer;
};

// Posts `count` copies of `body` at once and returns their answers (null where none came).
QList<Json> postAtOnce(quint16 port, const QByteArray &body, int count)
{
  std::vector<std::unique_ptr<Poster>> posters;
  for (int i = 0; i < count; ++i)
    posters.push_back(std::make_unique<Poster>(port, body));
  (void)QTest::qWaitFor(
      [&] { return std::all_of(posters.cbegin(), posters.cend(), [](const auto &p) { return p->done(); }); }, 180000);
  QList<Json> answers;
  for (const auto &poster : posters)
    answers.append(poster->answer());
  return answers;
}

} // namespace

class StandinBodiesTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void largeBodies_data();
  void largeBodies();

private:
  // A figure of the stand-in's /proc status, in kB.
  qint64 statusKb(const char *field) const { return testing::statusKb(field, QString::number(m_norvane.processId())); }

  QTemporaryDir m_dir;
  QProcess m_norvane;
  quint16 m_port = 0;
};

void StandinBodiesTest::init()
{
  m_norvane.start(QStringLiteral(TARVIK_NORVANE_PATH),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), m_dir.filePath("db.sqlite")});
  QVERIFY(m_norvane.waitForStarted(testing::kComesWithinMs));
  QTRY_VERIFY_WITH_TIMEOUT(m_norvane.canReadLine(), testing::kComesWithinMs);
  m_port = QString::fromUtf8(m_norvane.readLine()).trimmed().section(u':', -1).toUShort();
  QVERIFY(m_port != 0);
}

void StandinBodiesTest::cleanup()
{
  m_norvane.kill();
  m_norvane.waitForFinished(testing::kComesWithinMs);
  QFile::remove(m_dir.filePath("db.sqlite"));
}

void StandinBodiesTest::largeBodies_data()
{
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<int>("count");
  QTest::addColumn<bool>("initialised");
  QTest::addColumn<int>("code");
  QTest::addColumn<QString>("msgPart");
  QTest::addColumn<qint64>("peakMiB"); // the bound of the process's peak
  // 62 MB: the largest body a client sends within the 64 MB bound.
  const QByteArray csv = largeForm("product.import.csv", "file", "goods.csv", 62 * kMiB);
  const QByteArray text = largeForm("web.search", "keywords", {}, 62 * kMiB);
  QTest::newRow("a 62 MB file") << csv << 1 << true << 1 << QStringLiteral("文件过大") << 150LL;
  QTest::newRow("a 62 MB text field") << text << 1 << true << int(standin::TooLargeCode)
                                      << QStringLiteral("参数过长: keywords") << 150LL;
  QTest::newRow("8 x 62 MB at once") << csv << 8 << true << 1 << QStringLiteral("文件过大") << 300LL;
  QTest::newRow("16 x 9 MB pictures at once")
      << pictureForm(9 * kMiB) << 16 << true << 0 << QStringLiteral("成功") << 300LL;
  // Before "api.init" nothing large is read: the peak stays within a few megabytes of the start.
  QTest::newRow("8 x 62 MB before api.init")
      << csv << 8 << false << int(standin::NotInitialisedCode) << QStringLiteral("未初始化") << 0LL;
}

void StandinBodiesTest::largeBodies()
{
  QFETCH(QByteArray, body);
  QFETCH(int, count);
  QFETCH(bool, initialised);
  QFETCH(int, code);
  QFETCH(QString, msgPart);
  QFETCH(qint64, peakMiB);
  if (initialised) {
    JSON_COMPARE(postAtOnce(m_port, smallForm("api.init", {{"agent_id", "1000"}}), 1).value(0)["code"], 0);
    JSON_COMPARE(postAtOnce(m_port, smallForm("image.album.save", {{"name", "相册"}}), 1).value(0)["code"], 0);
  }
  const qint64 baseKb = statusKb("VmRSS:");
  QVERIFY(testing::resetPeakOf(QString::number(m_norvane.processId())));

  const QList<Json> answers = postAtOnce(m_port, body, count);
  const qint64 peakKb = statusKb("VmHWM:");
  qInfo("%s: peak %lld MB from %lld MB", QTest::currentDataTag(), peakKb / 1024, baseKb / 1024);
  for (const Json &answer : answers) {
    QCOMPARE(answer.value("code", -1), code);
    QVERIFY2(msgOf(answer).contains(msgPart), qPrintable(msgOf(answer)));
  }
#ifndef TARVIK_PEAK_FROM_RESET // under the sanitizers the process's figures hold their shadow memory
  const qint64 boundKb = peakMiB > 0 ? peakMiB * 1024 : baseKb + 16 * 1024;
  QVERIFY2(peakKb <= boundKb, qPrintable(QStringLiteral("peak %1 kB, start %2 kB").arg(peakKb).arg(baseKb)));
  // What the calls took is given back once they are done.
  QTRY_VERIFY2_WITH_TIMEOUT(statusKb("VmRSS:") <= baseKb + 32 * 1024,
                            qPrintable(QStringLiteral("%1 kB after").arg(statusKb("VmRSS:"))), 10000);
  qInfo("%s: back to %lld MB", QTest::currentDataTag(), statusKb("VmRSS:") / 1024);
#endif
}

TARVIK_TEST_GUILESS_MAIN(StandinBodiesTest)
#include "test_standin_bodies.moc"

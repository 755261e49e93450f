// The stand-in (norvane, a process of its own, under the usual limit of 1,024 descriptors) against
// hostile local clients: what each shape costs it in memory and what it does to a good call on
// another connection meanwhile.
//   build/bench/standin_hostile_bench [shape...]
// Shapes: pipelined (50,000 GETs of a sample picture in one write, never read), large (200
// pipelined GETs of a 9.9 MB uploaded picture, never read), idle (2,000 idle connections), bodies
// (400 bodies of 1,048,576 bytes, all but their last byte sent), drip (three 60 MB bodies sent a
// byte every 10 s beside a real 5 MB upload). TARVIK_ASSET_DIR points it at another build's norvane.

#include "bench/norvane_process.h"
#include "tests/support/peak_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using bench::fail;

// A mebibyte, used for the body and picture sizes.
constexpr qint64 kMiB = 1024 * 1024;

// Spins the event loop until `done` holds or `timeoutMs` passes; it returns the same way in both
// cases, so callers test their condition again afterwards.
void waitFor(const std::function<bool()> &done, int timeoutMs)
{
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Keeps the event loop running for `ms`, so sockets keep connecting, writing and reading while the
// bench waits.
void pause(int ms)
{
  waitFor([] { return false; }, ms);
}

// A multipart body with the boundary `XyZ` that `postHead` announces: one part per field, then a
// file part typed image/png when `fileName` is not empty.
QByteArray form(const QList<QPair<QByteArray, QByteArray>> &fields, const QByteArray &fileName = {},
                const QByteArray &file = {})
{
  QByteArray body;
  for (const auto &[name, value] : fields)
    body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  if (!fileName.isEmpty())
    body += "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
            "\"\r\nContent-Type: image/png\r\n\r\n" + file + "\r\n";
  return body + "--XyZ--\r\n";
}

// The length is passed in rather than taken from a body, so `bodies` and `drip` can announce more
// bytes than they ever send.
QByteArray postHead(quint16 port, qint64 length)
{
  return "POST /api_v1 HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
         "\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " + QByteArray::number(length) +
         "\r\n\r\n";
}

// True once the head has ended and at least Content-Length bytes follow it; for example, with the
// head ending at index 40 and a length of 10, at least 54 bytes are needed. The header is searched
// in lower case, and the offset 15 skips "content-length:".
bool wholeAnswer(const QByteArray &answer)
{
  const qsizetype end = answer.indexOf("\r\n\r\n");
  if (end < 0)
    return false;
  const qsizetype at = answer.toLower().indexOf("content-length:");
  if (at < 0 || at > end)
    return false;
  const qint64 length = answer.mid(at + 15, answer.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
  return answer.size() - end - 4 >= length;
}

// One call on a connection of its own: its answer, or empty when none came in `timeoutMs`.
QByteArray call(quint16 port, const QByteArray &body, int timeoutMs, qint64 *ms = nullptr)
{
  QElapsedTimer clock;
  clock.start();
  QTcpSocket socket;
  QByteArray answer;
  QObject::connect(&socket, &QIODevice::readyRead, [&] { answer += socket.readAll(); });
  QObject::connect(&socket, &QAbstractSocket::connected, [&] { socket.write(postHead(port, body.size()) + body); });
  socket.connectToHost(QHostAddress::LocalHost, port);
  waitFor(
      [&] {
        return wholeAnswer(answer) || (socket.state() == QAbstractSocket::UnconnectedState && clock.elapsed() > 50);
      },
      timeoutMs);
  if (ms)
    *ms = clock.elapsed();
  return wholeAnswer(answer) ? answer.mid(answer.indexOf("\r\n\r\n") + 4) : QByteArray();
}

// The same cheap request, `api.pid.get`, is used throughout to measure how responsive the server
// stays beside each hostile shape.
QByteArray goodCall(quint16 port, int timeoutMs, qint64 *ms)
{
  return call(port, form({{"method", "api.pid.get"}}), timeoutMs, ms);
}

// The destructor body terminates the process and waits up to 10 s before the members are
// destroyed, so the temporary directory holding its database is removed only after the process has
// stopped.
struct Standin {
  ~Standin()
  {
    process.terminate();
    process.waitForFinished(10000);
  }
  QProcess process;
  quint16 port = 0;
  QTemporaryDir dir;
  qint64 pid() const { return process.processId(); }
  // Both figures come from the process's status lines: VmRSS is current resident memory and VmHWM
  // its peak since the last reset.
  double rssMb() const { return testing::statusKb("VmRSS:", QString::number(pid())) / 1024.0; }
  double peakMb() const { return testing::statusKb("VmHWM:", QString::number(pid())) / 1024.0; }
  // CPU time the process has used, in seconds.
  double cpuSeconds() const
  {
    // Fields are counted from after the last ')', because the command name may hold spaces and
    // parentheses; from there index 11 and 12 are user and system time in clock ticks, divided by
    // ticks per second.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
    if (!stat.open(QIODevice::ReadOnly))
      return 0;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
  }
};

std::unique_ptr<Standin> startStandin()
{
  auto standin = std::make_unique<Standin>();
  // The modifier runs in the child before it execs, capping its descriptors at 1,024 for both the
  // soft and the hard limit, whatever this process has.
  standin->process.setChildProcessModifier([] {
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_NOFILE, &limit);
  });
  standin->port = bench::startNorvane(standin->process, standin->dir.filePath(QStringLiteral("standin.sqlite")));
  // Every shape starts from an initialised backend; no answer within 10 s aborts the whole run.
  if (call(standin->port, form({{"method", "api.init"}, {"agent_id", "1"}}), 10000).isEmpty())
    fail("api.init got no answer");
  return standin;
}

// With `reads` false, the one-byte read buffer makes Qt read almost nothing, so the server's
// answers back up in the kernel.
std::unique_ptr<QTcpSocket> connectTo(quint16 port, bool reads)
{
  auto socket = std::make_unique<QTcpSocket>();
  if (!reads)
    socket->setReadBufferSize(1); // what it is sent stays in the kernel
  socket->connectToHost(QHostAddress::LocalHost, port);
  return socket;
}

QByteArray picture(qint64 size)
{
  QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x64\0\0\0\x64\x08\x02\0\0\0\0\0\0\0", 33);
  png.append(size - png.size(), '\x5a');
  return png;
}

void printGoodCall(const char *when, qint64 ms, bool answered)
{
  if (answered)
    std::printf("  a good call %s: %lld ms\n", when, static_cast<long long>(ms));
  else
    std::printf("  a good call %s: no answer in %lld ms\n", when, static_cast<long long>(ms));
}

// GETs of `path`, pipelined in one write by a client that never reads.
void pipelined(const char *title, const QByteArray &path, int count, bool upload)
{
  // For an upload, the picture's path is cut from the JSON answer, from "/upload/images/" up to
  // the next quote.
  auto standin = startStandin();
  QByteArray target = path;
  if (upload) {
    const QByteArray answer =
        call(standin->port,
             form({{"method", "image.upload"}, {"album_id", "1"}}, "a.png", picture(9 * kMiB + 900 * 1024)), 30000);
    const qsizetype at = answer.indexOf("/upload/images/");
    if (at < 0)
      fail("the picture was not uploaded");
    target = answer.mid(at, answer.indexOf('"', at) - at);
  }
  // The 1.5 s pause lets memory settle before the baseline, and resetting the peak makes VmHWM
  // cover only this shape.
  pause(1500);
  const double before = standin->rssMb();
  testing::resetPeakOf(QString::number(standin->pid()));
  QByteArray requests;
  for (int i = 0; i < count; ++i)
    requests += "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(standin->port) + "\r\n\r\n";
  auto hostile = connectTo(standin->port, false);
  waitFor([&] { return hostile->state() == QAbstractSocket::ConnectedState; }, 5000);
  hostile->write(requests);
  pause(500);
  qint64 ms = 0;
  const bool answered = !goodCall(standin->port, 10000, &ms).isEmpty();
  // The peak is read 3 s after the good call, and resident memory 3 s after the hostile client
  // aborts, to show whether the memory was handed back.
  pause(3000);
  const double peak = standin->peakMb();
  hostile->abort();
  hostile.reset();
  pause(3000);
  std::printf("%s (%.0f KB sent, never read): %.0f MB before, peak %.0f MB (+%.0f), %.0f MB after it left\n", title,
              requests.size() / 1024.0, before, peak, peak - before, standin->rssMb());
  printGoodCall("beside it", ms, answered);
}

void idle()
{
  auto standin = startStandin();
  const double cpuBefore = standin->cpuSeconds();
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  QElapsedTimer clock;
  clock.start();
  // 2,000 connections exceed the server's 1,024 descriptors, so some cannot be held; how many stay
  // connected is counted after the pauses.
  for (int i = 0; i < 2000; ++i)
    idle.push_back(connectTo(standin->port, true));
  pause(2000);
  qint64 ms = 0;
  const bool answered = !goodCall(standin->port, 10000, &ms).isEmpty();
  pause(3000);
  // CPU seconds spent per wall second since the connects began; for example, 0.5 s of CPU over 5 s
  // gives 10 % of a core.
  const double cpu = (standin->cpuSeconds() - cpuBefore) / (clock.elapsed() / 1000.0);
  int connected = 0;
  for (const auto &socket : idle)
    connected += socket->state() == QAbstractSocket::ConnectedState;
  std::printf("2000 idle connections under a limit of 1024 descriptors: %d still connected after 5 s, the stand-in "
              "at %.0f %% of a core\n",
              connected, cpu * 100);
  printGoodCall("while they are open", ms, answered);
  idle.clear();
  pause(2000);
  int good = 0;
  int failed = 0;
  int silent = 0;
  // Forty calls after the idle sockets close check recovery: an answer starting with code 0 counts
  // as good, any other answer as failed, and none as silent.
  for (int i = 0; i < 40; ++i) {
    const QByteArray answer = goodCall(standin->port, 5000, nullptr);
    if (answer.isEmpty())
      ++silent;
    else if (answer.startsWith("{\"code\":0"))
      ++good;
    else
      ++failed;
  }
  std::printf("  40 calls after they left: %d answered code 0, %d another code, %d no answer\n", good, failed, silent);
}

void bodies()
{
  auto standin = startStandin();
  pause(1000);
  const double before = standin->rssMb();
  testing::resetPeakOf(QString::number(standin->pid()));
  // `frame` is the size of the form with an empty file, so filling the file with `kMiB - frame`
  // bytes makes the body exactly 1,048,576 bytes.
  const qsizetype frame = form({{"method", "api.pid.get"}}, "a.png", {}).size();
  const QByteArray body = form({{"method", "api.pid.get"}}, "a.png", QByteArray(kMiB - frame, 'a'));
  const QByteArray padded = body.left(body.size() - 1);
  std::vector<std::unique_ptr<QTcpSocket>> clients;
  for (int i = 0; i < 400; ++i) {
    auto socket = connectTo(standin->port, true);
    QTcpSocket *s = socket.get();
    QObject::connect(s, &QAbstractSocket::connected,
                     [s, padded, port = standin->port] { s->write(postHead(port, padded.size() + 1) + padded); });
    clients.push_back(std::move(socket));
  }
  // Waits up to 20 s for every socket to flush its bytes, then 3 s more before the good call and
  // the peak reading.
  waitFor(
      [&] {
        return std::all_of(clients.cbegin(), clients.cend(), [](const auto &s) { return s->bytesToWrite() == 0; });
      },
      20000);
  pause(3000);
  qint64 ms = 0;
  const bool answered = !goodCall(standin->port, 10000, &ms).isEmpty();
  const double peak = standin->peakMb();
  clients.clear();
  pause(3000);
  std::printf("400 bodies of 1,048,576 bytes, all but the last byte sent: %.0f MB before, peak %.0f MB (+%.0f), %.0f "
              "MB after they left\n",
              before, peak, peak - before, standin->rssMb());
  printGoodCall("beside them", ms, answered);
}

void drip()
{
  auto standin = startStandin();
  std::vector<std::unique_ptr<QTcpSocket>> drippers;
  for (int i = 0; i < 3; ++i) {
    auto socket = connectTo(standin->port, true);
    QTcpSocket *s = socket.get();
    QObject::connect(s, &QAbstractSocket::connected,
                     [s, port = standin->port] { s->write(postHead(port, 60 * kMiB) + "--XyZ\r\n"); });
    drippers.push_back(std::move(socket));
  }
  QTimer drip;
  QObject::connect(&drip, &QTimer::timeout, [&] {
    for (const auto &socket : drippers)
      if (socket->state() == QAbstractSocket::ConnectedState)
        socket->write("a");
  });
  drip.start(10000);
  pause(1000);
  qint64 ms = 0;
  // The real upload may take up to 180 s; afterwards `cut` counts the drippers that are no longer
  // connected.
  const QByteArray answer = call(
      standin->port, form({{"method", "image.upload"}, {"album_id", "1"}}, "a.png", picture(5 * kMiB)), 180000, &ms);
  int cut = 0;
  for (const auto &socket : drippers)
    cut += socket->state() != QAbstractSocket::ConnectedState;
  std::printf("a 5 MB upload beside three 60 MB bodies sent a byte every 10 s: %s after %.1f s (%d of the three cut)\n",
              answer.startsWith("{\"code\":0") ? "answered"
              : answer.isEmpty()               ? "no answer"
                                               : "refused",
              ms / 1000.0, cut);
}

} // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  // This side opens a few thousand connections.
  rlimit own{};
  // The soft limit is raised to the hard limit for this process only; the server's own cap is set
  // separately in `startStandin`.
  getrlimit(RLIMIT_NOFILE, &own);
  own.rlim_cur = own.rlim_max;
  setrlimit(RLIMIT_NOFILE, &own);

  // With no arguments all five shapes run in this order; an unknown name stops the run with the
  // list of shapes.
  QStringList shapes = app.arguments().mid(1);
  if (shapes.isEmpty())
    shapes = {QStringLiteral("pipelined"), QStringLiteral("large"), QStringLiteral("idle"), QStringLiteral("bodies"),
              QStringLiteral("drip")};
  for (const QString &shape : shapes) {
    if (shape == u"pipelined")
      pipelined("50000 pipelined GETs of a sample picture", "/upload/album/product-1.png", 50000, false);
    else if (shape == u"large")
      pipelined("200 pipelined GETs of a 9.9 MB uploaded picture", {}, 200, true);
    else if (shape == u"idle")
      idle();
    else if (shape == u"bodies")
      bodies();
    else if (shape == u"drip")
      drip();
    else
      fail("shapes: pipelined large idle bodies drip");
    // Flushing after each shape keeps its lines visible even if a later shape stops the run.
    std::fflush(stdout);
  }
  return 0;
}

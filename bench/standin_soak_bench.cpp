// Eight clients call the stand-in at once for a while (120 s by default, first argument in
// seconds), each mixing the list methods with writes and the slow imports and exports, and the
// program prints per method how many calls there were, how many failed and how long they took.
// The goal is no failed call at all: a writer waits for the lock, it never fails for it.
//
// The stand-in runs as the process of its own the application may start (norvane, from the
// build's asset folder, or from $TARVIK_ASSET_DIR), on a database filled beforehand. Its write-ahead
// log is followed through the load, after it, after SIGTERM and after a restart: the goal is a log
// of at most 64 MB once the load has ended and once the process has ended. The process's resident
// memory is printed too: before the load, its peak, and after the load.

#include "standin_backend/standin.h"
#include "tests/support/multipart_post.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using standin::Json;

namespace {

using Fields = QList<QPair<QByteArray, QByteArray>>;

struct Request {
  Request(Fields fields, QByteArray file = {}) : fields(std::move(fields)), file(std::move(file)) {}
  Fields fields;
  QByteArray file; // sent as the file part "file" when not empty
};

struct Figures {
  int calls = 0;
  int failed = 0;
  std::vector<double> ms;
  QString firstFailure;
};

QNetworkReply *post(QNetworkAccessManager &manager, quint16 port, const Request &request)
{
  QList<testing::MultipartFile> files;
  if (!request.file.isEmpty())
    files.append({"file", "goods.csv", "text/csv", request.file});
  return testing::postMultipart(manager, port, request.fields, files);
}

void exec(standin::Backend &backend, const QString &sql)
{
  const Json none = Json::object();
  standin::Call call{backend, none, backend.database()};
  call.query(sql);
}

// A few thousand rows in each list, and the folder and files the imports read.
void fill(standin::Backend &backend, const QString &folder)
{
  exec(backend, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                               "INSERT INTO articles (title, content, status) SELECT '文章' || i, '<p>' || "
                               "hex(randomblob(200)) || '</p>', 1 FROM n"));
  exec(backend, QStringLiteral("INSERT INTO code_groups (id, name) VALUES (900, '推广')"));
  exec(backend, QStringLiteral("INSERT INTO code_snippets (gid, content) VALUES (900, '<b>广告</b>')"));
  for (int i = 0; i < 40; ++i)
    backend.handle({{"method", "host.add"},
                    {"name", QStringLiteral("10.8.0.%1").arg(i + 1).toStdString()},
                    {"port", "22"},
                    {"user", "root"},
                    {"password", "pw"},
                    {"alias", "压测"},
                    {"panel_name", "installed"}});
  const Json none = Json::object();
  standin::Call call{backend, none, backend.database()};
  for (int i = 0; i < 2000; ++i)
    standin::addWebsite(call, {{"domain", QStringLiteral("soak%1.com").arg(i).toStdString()},
                               {"title", "压测站点"},
                               {"host_id", 1},
                               {"host_name", "10.8.0.1"},
                               {"app_base", "WordPress"},
                               {"status", 1}});
  for (int i = 0; i < 20; ++i) {
    QFile file(QDir(folder).filePath(QStringLiteral("文章%1.txt").arg(i)));
    if (file.open(QIODevice::WriteOnly))
      file.write(QStringLiteral("导入标题%1\n导入正文\n").arg(i).toUtf8());
  }
}

QByteArray csvFile()
{
  QByteArray csv = "标题,价格,最高价,库存,SKU,分类,标签,图片\r\n";
  for (int i = 0; i < 200; ++i)
    csv += QStringLiteral("商品%1,%2,%3,5,SK-%1,服装,新品,\r\n").arg(i).arg(10 + i).arg(20 + i).toUtf8();
  return csv;
}

constexpr double kLogGoalMb = 64;

double megabytes(qint64 bytes)
{
  return double(bytes) / (1024.0 * 1024.0);
}

qint64 fileSize(const QString &path)
{
  const QFileInfo info(path);
  return info.exists() ? info.size() : 0;
}

// A figure of /proc/<pid>/status in MB (VmRSS, VmHWM); -1 when it cannot be read.
double statusMb(qint64 pid, const char *field)
{
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

// Runs the event loop for `ms`.
void pause(int ms)
{
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Starts norvane on `database` and reads the port it listens on; 0 when it did not start.
quint16 startStandin(QProcess &process, const QString &database)
{
  const QString folder = qEnvironmentVariable("TARVIK_ASSET_DIR", QStringLiteral(TARVIK_BENCH_ASSET_DIR));
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(folder + QStringLiteral("/norvane"),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), database});
  if (!process.waitForStarted(10000))
    return 0;
  QElapsedTimer waited;
  waited.start();
  while (!process.canReadLine() && waited.elapsed() < 20000)
    process.waitForReadyRead(100);
  return QString::fromUtf8(process.readLine()).trimmed().section(u':', -1).toUShort();
}

} // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  constexpr int kClients = 8;

  // The database filled by a stand-in in this process, which then closes it.
  QTemporaryDir data;
  const QString database = data.filePath(QStringLiteral("standin.sqlite"));
  const QString log = database + QStringLiteral("-wal");
  QTemporaryDir folder;
  {
    standin::Options options;
    options.port = 0;
    options.databasePath = database;
    standin::Backend filler(options);
    if (filler.start() == 0) {
      std::fprintf(stderr, "the stand-in could not open its database\n");
      return 1;
    }
    filler.handle({{"method", "api.init"}, {"agent_id", "1000"}});
    fill(filler, folder.path());
  }
  QProcess standin;
  const quint16 port = startStandin(standin, database);
  if (port == 0) {
    std::fprintf(stderr, "norvane did not start listening\n");
    return 1;
  }
  const QByteArray csv = csvFile();
  // The mix: mostly list methods, a write in between, and a slow import or export now and then.
  const QList<Request> mix{
      {{{"method", "web.search"}, {"page", "1"}, {"limit", "20"}}},
      {{{"method", "article.search"}, {"page", "1"}, {"limit", "20"}}},
      {{{"method", "host.search"}, {"keyword", ""}}},
      {{{"method", "product.search"}, {"page", "1"}, {"limit", "20"}}},
      {{{"method", "host.update"},
        {"id", "1"},
        {"name", "10.8.0.1"},
        {"port", "22"},
        {"user", "root"},
        {"password", "pw"},
        {"alias", "压测"},
        {"ssh_id", "0"}}},
      {{{"method", "web.search"}, {"page", "3"}, {"limit", "20"}, {"keywords", "soak1"}}},
      {{{"method", "code.web.search"}}},
      {{{"method", "article.publish.search"}, {"page", "1"}, {"limit", "20"}}},
      {{{"method", "article.code.insert.all"},
        {"check_all", "true"},
        {"gid_list", "900"},
        {"every", "100"},
        {"max", "1"}}},
      {{{"method", "article.search"}, {"page", "2"}, {"limit", "20"}, {"keywords", "文章1"}}},
      {{{"method", "code.web.save"}, {"id", "0"}, {"base", "自定义"}, {"setup", "{}"}, {"script", "<b>压测</b>"}}},
      {{{"method", "article.export.excel"}, {"check_all", "true"}}},
      {{{"method", "host.search"}, {"keyword", "10.8"}}},
      {{{"method", "article.import.txt"}, {"txt_list", folder.path().toUtf8()}}},
      {{{"method", "product.search"}, {"page", "2"}, {"limit", "20"}}},
      {{{"method", "product.import.csv"}}, csv},
  };

  QMap<QByteArray, Figures> figures;
  std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
  {
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *init = post(manager, port, {{{"method", "api.init"}, {"agent_id", "1000"}}});
    while (!init->isFinished())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    delete init;
  }
  const double restingMb = statusMb(standin.processId(), "VmRSS:");
  qint64 largestLog = 0;
  QTimer logLook;
  QObject::connect(&logLook, &QTimer::timeout, [&] { largestLog = std::max(largestLog, fileSize(log)); });
  logLook.start(200);
  QElapsedTimer clock;
  clock.start();
  const qint64 endMs = qint64(seconds) * 1000;
  int running = 0;
  std::function<void(int, int)> send = [&](int client, int round) {
    if (clock.elapsed() >= endMs) {
      --running;
      return;
    }
    const Request &request = mix[(client * 5 + round) % mix.size()];
    QElapsedTimer *started = new QElapsedTimer;
    started->start();
    QNetworkReply *reply = post(*managers[client], port, request);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [&, client, round, reply, started, method = request.fields.first().second] {
                       Figures &f = figures[method];
                       f.ms.push_back(started->nsecsElapsed() / 1e6);
                       delete started;
                       ++f.calls;
                       const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
                       reply->deleteLater();
                       if (!answer.is_object() || answer.value("code", -1) != 0) {
                         ++f.failed;
                         if (f.firstFailure.isEmpty())
                           f.firstFailure = answer.is_object()
                                                ? QString::fromStdString(answer.value("msg", std::string()))
                                                : QStringLiteral("no answer");
                       }
                       send(client, round + 1);
                     });
  };
  for (int client = 0; client < kClients; ++client) {
    managers.push_back(std::make_unique<QNetworkAccessManager>());
    managers.back()->setProxy(QNetworkProxy::NoProxy);
    ++running;
    send(client, 0);
  }
  while (running > 0)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  logLook.stop();
  const qint64 logAtEnd = fileSize(log);
  largestLog = std::max(largestLog, logAtEnd);
  const double peakMb = statusMb(standin.processId(), "VmHWM:");
  pause(3000);
  const qint64 logLater = fileSize(log);
  const double afterMb = statusMb(standin.processId(), "VmRSS:");
  // SIGTERM, as a session's end or a service manager sends it, then a start on the same data.
  standin.terminate();
  const bool ended = standin.waitForFinished(30000);
  const bool endedCleanly = ended && standin.exitStatus() == QProcess::NormalExit && standin.exitCode() == 0;
  if (!ended)
    standin.kill();
  const qint64 logAfterTerm = fileSize(log);
  QProcess again;
  const bool restarted = startStandin(again, database) != 0;
  const qint64 logAfterRestart = fileSize(log);
  again.terminate();
  if (!again.waitForFinished(30000))
    again.kill();

  std::printf("%d clients for %d s\n", kClients, seconds);
  std::printf("%-26s %7s %7s %9s %9s\n", "method", "calls", "failed", "median ms", "max ms");
  int calls = 0;
  int failed = 0;
  for (auto it = figures.begin(); it != figures.end(); ++it) {
    std::vector<double> &ms = it->ms;
    std::sort(ms.begin(), ms.end());
    std::printf("%-26s %7d %7d %9.1f %9.1f%s%s\n", it.key().constData(), it->calls, it->failed, ms[ms.size() / 2],
                ms.back(),
                it->firstFailure.isEmpty() ? "" : "  first failure: ", it->firstFailure.toUtf8().constData());
    calls += it->calls;
    failed += it->failed;
  }
  std::printf("total: %d calls, %d failed (goal: 0 failed) %s\n", calls, failed, failed == 0 ? "met" : "NOT MET");
  std::printf("stand-in process: %.0f MB before the load, peak %.0f MB, %.0f MB 3 s after it\n", restingMb, peakMb,
              afterMb);
  const bool logMet = megabytes(logAtEnd) <= kLogGoalMb && megabytes(logLater) <= kLogGoalMb &&
                      megabytes(logAfterTerm) <= kLogGoalMb && megabytes(logAfterRestart) <= kLogGoalMb;
  std::printf(
      "write-ahead log beside a %.0f MB database: largest %.0f MB during the load, %.0f MB as it ended, %.0f MB "
      "3 s later, %.0f MB after SIGTERM (%s), %.0f MB after a restart%s (goal <= %.0f MB once the load ends "
      "and after SIGTERM) %s\n",
      megabytes(fileSize(database)), megabytes(largestLog), megabytes(logAtEnd), megabytes(logLater),
      megabytes(logAfterTerm), endedCleanly ? "a clean exit" : "ended without cleaning up", megabytes(logAfterRestart),
      restarted ? "" : " (it did not start again)", kLogGoalMb, logMet ? "met" : "NOT MET");
  return failed == 0 && logMet ? 0 : 2;
}

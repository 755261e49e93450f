// Eight clients call the stand-in at once for a while (120 s by default, first argument in
// seconds), each mixing the list methods with writes and the slow imports and exports, and the
// program prints per method how many calls there were, how many failed and how long they took.
// The goal is no failed call at all: a writer waits for the lock, it never fails for it.

#include "standin_backend/standin.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSqlQuery>
#include <QTemporaryDir>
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
  auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto &[name, value] : request.fields) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + '"');
    part.setBody(value);
    multi->append(part);
  }
  if (!request.file.isEmpty()) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"file\"; filename=\"goods.csv\"");
    part.setHeader(QNetworkRequest::ContentTypeHeader, "text/csv");
    part.setBody(request.file);
    multi->append(part);
  }
  QNetworkReply *reply =
      manager.post(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api_v1").arg(port))), multi);
  multi->setParent(reply);
  return reply;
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

} // namespace

int main(int argc, char *argv[])
{
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
  constexpr int kClients = 8;

  standin::Options options;
  options.port = 0;
  options.databasePath = QStringLiteral(":memory:");
  standin::Backend backend(options);
  const quint16 port = backend.start();
  if (port == 0) {
    std::fprintf(stderr, "the stand-in could not listen\n");
    return 1;
  }
  backend.handle({{"method", "api.init"}, {"agent_id", "1000"}});
  QTemporaryDir folder;
  fill(backend, folder.path());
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
  backend.stop();
  return failed == 0 ? 0 : 2;
}

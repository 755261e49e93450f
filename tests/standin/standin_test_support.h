#pragma once

// Helpers of the stand-in's own tests: bodies, a started backend, and posts over loopback.

#include "standin_backend/standin.h"
#include "support/multipart_post.h"
#include "support/quiet_time.h"
#include "support/wait_times.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <tuple>

using standin::Backend;
using standin::FormPart;
using standin::Json;

// QCOMPARE cannot take JSON values (its overloads trip over them); compare them here instead.
// Each side is evaluated once: it may be a request.
#define JSON_COMPARE(actual, expected)                                                                                 \
  do {                                                                                                                 \
    const Json jsonActual_(actual);                                                                                    \
    const Json jsonExpected_(expected);                                                                                \
    QVERIFY2(jsonActual_ == jsonExpected_, qPrintable(QStringLiteral("%1 != %2")                                       \
                                                          .arg(QString::fromStdString(jsonActual_.dump()),             \
                                                               QString::fromStdString(jsonExpected_.dump()))));        \
  } while (false)

inline const QByteArray kFormType = "multipart/form-data; boundary=XyZ";

// A body from (name, filename-or-null, content) triples, boundary "XyZ".
inline QByteArray formBody(const QList<std::tuple<QByteArray, QByteArray, QByteArray>> &parts)
{
  QByteArray body;
  for (const auto &[name, fileName, content] : parts) {
    body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + name + '"';
    if (!fileName.isNull())
      body += "; filename=\"" + fileName + "\"\r\nContent-Type: application/octet-stream";
    body += "\r\n\r\n" + content + "\r\n";
  }
  return body + "--XyZ--\r\n";
}

inline bool isChinese(const QString &text)
{
  static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
  return han.match(text).hasMatch();
}

inline QString msgOf(const Json &answer)
{
  return QString::fromStdString(answer.value("msg", std::string()));
}

inline const QString kSharedKey = QStringLiteral("Rq7vT2mXc9LpW4zH8nBf3KdY6sGj1aUe");

// A backend.json with `kSharedKey`, written once per test program.
inline QString sharedKeyFile()
{
  static QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("backend.json"));
  if (!QFile::exists(file)) {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
      f.write("{\"shared_key\": \"" + kSharedKey.toLatin1() + "\"}");
  }
  return file;
}

// A backend on a free port with a private database and `kSharedKey`; `adjust` may change its
// options first.
inline std::unique_ptr<Backend> startedBackend(const std::function<void(standin::Options &)> &adjust = {})
{
  standin::Options options;
  options.port = 0;
  options.databasePath = QStringLiteral(":memory:");
  options.sharedKeyFile = sharedKeyFile();
  if (adjust)
    adjust(options);
  auto backend = std::make_unique<Backend>(options);
  if (backend->start() == 0)
    return nullptr;
  return backend;
}

inline Json initialised(Backend &backend, const Json &request)
{
  if (!backend.initialised())
    backend.handle({{"method", "api.init"}, {"agent_id", "1000"}});
  return backend.handle(request);
}

// A fresh backend in `backend`, started and past its first "api.init", as the client leaves it.
inline void startInitialised(std::unique_ptr<Backend> &backend)
{
  backend = startedBackend();
  QVERIFY(backend);
  initialised(*backend, {{"method", "api.pid.get"}});
}

// Starts posting `fields` (name, value) and optional file parts as multipart form data.
inline QNetworkReply *startPost(QNetworkAccessManager &manager, quint16 port,
                                const QList<QPair<QString, QString>> &fields,
                                const QList<QPair<QString, QByteArray>> &files = {})
{
  QList<testing::MultipartFile> parts;
  for (const auto &[name, data] : files)
    parts.append({name.toUtf8(), "upload.bin", "application/octet-stream", data});
  return testing::postMultipart(manager, port, fields, parts);
}

// Posts and waits for the answer's body (empty when none came within `timeoutMs`).
inline QByteArray postForm(quint16 port, const QList<QPair<QString, QString>> &fields,
                           const QList<QPair<QString, QByteArray>> &files = {}, QByteArray *contentType = nullptr,
                           int timeoutMs = 10000)
{
  QNetworkAccessManager manager;
  manager.setProxy(QNetworkProxy::NoProxy);
  QNetworkReply *reply = startPost(manager, port, fields, files);
  QSignalSpy finished(reply, &QNetworkReply::finished);
  if (!finished.wait(timeoutMs))
    return {};
  if (contentType)
    *contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
  const QByteArray body = reply->readAll();
  reply->deleteLater();
  return body;
}

inline Json postJson(quint16 port, const QList<QPair<QString, QString>> &fields)
{
  return Json::parse(postForm(port, fields).toStdString(), nullptr, false);
}

// Opens the status stream of the backend on `port`; false when it does not connect in time.
inline bool openStatusStream(QWebSocket &socket, quint16 port)
{
  socket.setProxy(QNetworkProxy::NoProxy);
  QSignalSpy connected(&socket, &QWebSocket::connected);
  socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/socket.host.system").arg(port)));
  return connected.wait(testing::kComesWithinMs);
}

// True when `answer` holds a whole HTTP answer (its headers and Content-Length bytes of body).
inline bool wholeAnswer(const QByteArray &answer)
{
  const qsizetype end = answer.indexOf("\r\n\r\n");
  if (end < 0)
    return false;
  static const QRegularExpression length(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
  const auto match = length.match(QString::fromLatin1(answer.left(end)));
  return match.hasMatch() && answer.size() - end - 4 >= match.captured(1).toLongLong();
}

// The Host line of the application's own requests to the backend on `port`: the stand-in refuses
// any other (a web page's).
inline QByteArray ownHost(quint16 port)
{
  return "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
}
// The same line in a request written before the port is known; `rawExchange` puts the port in.
inline const QByteArray kOwnHost = "Host: 127.0.0.1:{port}\r\n";

// Writes `bytes` to a raw connection and reads one answer, until the server closes the
// connection or `timeoutMs` pass.
inline QByteArray rawExchange(quint16 port, QByteArray bytes, int timeoutMs = 5000)
{
  bytes.replace("{port}", QByteArray::number(port));
  QTcpSocket socket;
  socket.setProxy(QNetworkProxy::NoProxy);
  QSignalSpy connected(&socket, &QAbstractSocket::connected);
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!connected.wait(testing::kComesWithinMs))
    return {};
  QByteArray answer;
  QObject::connect(&socket, &QIODevice::readyRead, &socket, [&] { answer += socket.readAll(); });
  socket.write(bytes);
  (void)QTest::qWaitFor([&] { return wholeAnswer(answer) || socket.state() != QAbstractSocket::ConnectedState; },
                        timeoutMs);
  return answer + socket.readAll();
}

// The JSON body of a raw HTTP answer.
inline Json rawBody(const QByteArray &answer)
{
  const qsizetype start = answer.indexOf("\r\n\r\n");
  return Json::parse(start < 0 ? std::string() : answer.mid(start + 4).toStdString(), nullptr, false);
}

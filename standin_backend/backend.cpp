#include "standin_backend/standin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <atomic>

namespace standin {

namespace {

const QString statusStreamPath = QStringLiteral("/socket.host.system");

// Methods that work before "api.init" and without the guard.
bool isCoreOpenMethod(const QString &method)
{
  return method == u"api.init" || method == u"api.pid.get" || method == u"api.exit";
}

QString nextConnectionName()
{
  static std::atomic<int> counter{0};
  return QStringLiteral("standin-%1").arg(++counter);
}

// One client of the status stream: the server it asked for and the timer that feeds it.
struct StatusClient {
  QWebSocket *socket = nullptr;
  QTimer *timer = nullptr;
  QString serverName;
};

} // namespace

QString defaultDatabasePath()
{
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(base).filePath(QStringLiteral("tarvik-standin/standin.sqlite"));
}

QString readSharedKey(const QString &file)
{
  QFile f(file);
  if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
    return {};
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
  return doc.object().value(QStringLiteral("shared_key")).toString();
}

struct Backend::Impl {
  Options options;
  Registry registry;
  QString connectionName = nextConnectionName();
  QSqlDatabase db;
  QString sharedKey;
  bool initialised = false;
  quint16 port = 0;
  QPointer<QHttpServer> server;
  QPointer<QTcpServer> tcp;
  QList<StatusClient *> statusClients;
};

Backend::Backend(Options options, QObject *parent) : QObject(parent), d(std::make_unique<Impl>())
{
  d->options = std::move(options);
  registerAllMethods(d->registry);
  QString keyFile = d->options.sharedKeyFile;
  if (keyFile.isEmpty() && qEnvironmentVariableIsSet("TARVIK_ASSET_DIR"))
    keyFile = QDir(qEnvironmentVariable("TARVIK_ASSET_DIR")).filePath(QStringLiteral("backend.json"));
  d->sharedKey = readSharedKey(keyFile);
  if (d->sharedKey.isEmpty())
    qWarning("standin: no shared key found (backend.json); encrypted answers will not be readable");
}

Backend::~Backend()
{
  stop();
  delete d->server;
  if (d->db.isValid()) {
    d->db.close();
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(d->connectionName);
  }
}

Registry &Backend::registry()
{
  return d->registry;
}

QSqlDatabase Backend::database() const
{
  return d->db;
}

QString Backend::sharedKey() const
{
  return d->sharedKey;
}

bool Backend::initialised() const
{
  return d->initialised;
}

void Backend::markInitialised()
{
  d->initialised = true;
}

quint16 Backend::port() const
{
  return d->port;
}

quint16 Backend::start()
{
  if (d->port != 0)
    return d->port;

  // database
  if (!d->db.isValid()) {
    QString path = d->options.databasePath;
    if (path.isEmpty()) {
      path = defaultDatabasePath();
      QDir().mkpath(QFileInfo(path).absolutePath());
    }
    d->db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connectionName);
    d->db.setDatabaseName(path);
    if (!d->db.open()) {
      qWarning("standin: cannot open the database: %s", qPrintable(d->db.lastError().text()));
      return 0;
    }
    QSqlQuery pragma(d->db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    pragma.exec(QStringLiteral("PRAGMA busy_timeout = 3000"));
    for (const QString &statement : d->registry.schema()) {
      QSqlQuery query(d->db);
      if (!query.exec(statement)) {
        qWarning("standin: schema statement failed: %s", qPrintable(query.lastError().text()));
        return 0;
      }
    }
  }

  // HTTP server on loopback only
  auto *tcp = new QTcpServer(this);
  if (!tcp->listen(QHostAddress::LocalHost, d->options.port)) {
    qWarning("standin: cannot listen on 127.0.0.1:%u: %s", unsigned(d->options.port), qPrintable(tcp->errorString()));
    delete tcp;
    return 0;
  }
  if (!d->server) {
    d->server = new QHttpServer();
    QPointer<Backend> self(this);

    d->server->route(QStringLiteral("/api_v1"), QHttpServerRequest::Method::Post,
                     [self](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                       if (!self)
                         return;
                       responder.write(answerText(self->handleHttp(request)), QByteArrayLiteral("application/json"));
                     });

    // The upgrade is taken over by the server only after a matching route ran and wrote nothing.
    d->server->route(statusStreamPath, [](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
      if (request.value("upgrade").toLower() != "websocket")
        responder.write(QHttpServerResponder::StatusCode::BadRequest);
    });

    d->server->setMissingHandler([self](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
      if (!self || request.method() != QHttpServerRequest::Method::Get) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
        return;
      }
      const auto &statics = self->d->registry.statics();
      const auto it = statics.constFind(request.url().path());
      if (it == statics.cend()) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
        return;
      }
      responder.write(it.value().first, it.value().second);
    });

    connect(d->server, &QAbstractHttpServer::newWebSocketConnection, this, &Backend::acceptStatusClients);
  }
  tcp->setParent(d->server);
  d->server->bind(tcp);
  d->tcp = tcp;
  d->port = tcp->serverPort();
  return d->port;
}

void Backend::stop()
{
  if (d->tcp) {
    d->tcp->close();
    d->tcp->deleteLater();
  }
  d->port = 0;
  const auto clients = d->statusClients;
  d->statusClients.clear();
  for (StatusClient *client : clients) {
    client->timer->stop();
    client->socket->disconnect(this);
    client->socket->close();
    client->socket->deleteLater();
    delete client;
  }
}

Json Backend::handleHttp(const QHttpServerRequest &request)
{
  const QByteArray contentType = request.value("content-type");
  QList<FormPart> parts;
  if (contentType.toLower().startsWith("application/x-www-form-urlencoded")) {
    const QUrlQuery query(QString::fromUtf8(request.body()));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
      parts.append(FormPart{name, {}, {}, value.toUtf8()});
  } else {
    QString error;
    if (!parseMultipart(contentType, request.body(), parts, &error))
      return fail(BadRequestCode, QStringLiteral("请求格式错误: %1").arg(error));
  }
  return handle(foldParts(parts));
}

Json Backend::handle(const Json &request)
{
  if (!request.is_object())
    return fail(BadRequestCode, QStringLiteral("请求格式错误"));
  const auto methodIt = request.find("method");
  if (methodIt == request.end() || !methodIt->is_string() || methodIt->get<std::string>().empty())
    return fail(BadRequestCode, QStringLiteral("缺少参数: method"));
  const QString method = QString::fromStdString(methodIt->get<std::string>());

  if (!d->initialised && !isCoreOpenMethod(method))
    return fail(NotInitialisedCode, QStringLiteral("接口未初始化，请重新连接"));

  const Handler *handler = d->registry.find(method);
  if (!handler)
    return fail(UnknownMethodCode, QStringLiteral("未知的接口: %1").arg(method));

  Call call{*this, request, d->db};
  try {
    const auto &guard = d->registry.guard();
    if (guard && !isCoreOpenMethod(method) && !d->registry.openMethods().contains(method)) {
      if (auto refusal = guard(call))
        return *refusal;
    }
    Json answer = (*handler)(call);
    if (!answer.is_object() || !answer.contains("code")) {
      qWarning("standin: %s gave an answer without a code", qPrintable(method));
      return fail(InternalErrorCode, QStringLiteral("服务内部错误"));
    }
    if (method == u"api.exit" && answer["code"] == 0) {
      // Give the answer time to reach the client before anyone acts on the exit.
      QTimer::singleShot(200, this, [this] { Q_EMIT exitRequested(); });
    }
    return answer;
  } catch (const Rejection &rejection) {
    return fail(rejection.code, rejection.msg);
  } catch (...) {
    // Only the method name: messages of parse errors may quote request values.
    qWarning("standin: %s failed with an internal error", qPrintable(method));
    return fail(InternalErrorCode, QStringLiteral("服务内部错误"));
  }
}

void Backend::acceptStatusClients()
{
  while (d->server && d->server->hasPendingWebSocketConnections()) {
    QWebSocket *socket = d->server->nextPendingWebSocketConnection().release();
    if (!socket)
      break;
    socket->setParent(this);
    if (socket->requestUrl().path() != statusStreamPath) {
      socket->close(QWebSocketProtocol::CloseCodeNormal);
      socket->deleteLater();
      continue;
    }
    auto *client = new StatusClient;
    client->socket = socket;
    client->timer = new QTimer(socket);
    client->timer->setInterval(1000);
    d->statusClients.append(client);

    auto sendStatus = [this, client] {
      const auto &provider = d->registry.statusProvider();
      if (!provider || client->serverName.isEmpty())
        return;
      Json status;
      try {
        status = provider(*this, client->serverName);
      } catch (...) {
        qWarning("standin: the status provider failed");
        return;
      }
      client->socket->sendTextMessage(QString::fromUtf8(answerText(status)));
    };
    connect(client->timer, &QTimer::timeout, this, sendStatus);
    connect(socket, &QWebSocket::textMessageReceived, this, [client, sendStatus](const QString &message) {
      // A new name switches the stream to that server.
      client->serverName = message.trimmed();
      sendStatus();
      client->timer->start();
    });
    connect(socket, &QWebSocket::disconnected, this, [this, client] {
      if (!d->statusClients.removeOne(client))
        return;
      client->timer->stop();
      client->socket->deleteLater();
      delete client;
    });
  }
}

} // namespace standin

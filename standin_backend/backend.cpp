#include "standin_backend/backend_impl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QWebSocketServer>

namespace standin {

namespace {

int workerCount(const Options &options)
{
  if (options.workerThreads > 0)
    return options.workerThreads;
  return std::clamp(QThread::idealThreadCount(), 2, 4);
}

} // namespace

bool worksBeforeInit(const QString &method)
{
  return method == u"api.init" || method == u"api.pid.get" || method == u"api.exit";
}

bool skipsGuard(const QString &method)
{
  // "api.exit" is guarded like everything else once an administrator exists: any local process
  // could otherwise stop the backend inside the application.
  return method == u"api.init" || method == u"api.pid.get";
}

void applyEnvironment(Options &options)
{
  if (qEnvironmentVariableIsSet("TARVIK_STANDIN_OPEN_USER_API"))
    options.openUserApi = qEnvironmentVariableIntValue("TARVIK_STANDIN_OPEN_USER_API") == 1;
  options.sampleData = !qEnvironmentVariableIsSet("TARVIK_STANDIN_SAMPLE_DATA") ||
                       qEnvironmentVariableIntValue("TARVIK_STANDIN_SAMPLE_DATA") != 0;
}

QString readSharedKey(const QString &file)
{
  QFile f(file);
  if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
    return {};
  const QJsonDocument doc = QJsonDocument::fromJson(f.read(64 * 1024));
  return doc.object().value(QStringLiteral("shared_key")).toString();
}

Backend::Impl::Impl(Backend &owner, Options o)
    : owner(owner), options(std::move(o)), loginThrottle(options.loginDelayStepMs, options.loginDelayCapMs)
{
}

Backend::Backend(Options options, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>(*this, std::move(options)))
{
  static std::atomic<int> instances{0};
  d->connectionPrefix = QStringLiteral("standin-%1-").arg(++instances);
  registerAllMethods(d->registry);
  QString keyFile = d->options.sharedKeyFile;
  if (keyFile.isEmpty() && qEnvironmentVariableIsSet("TARVIK_ASSET_DIR"))
    keyFile = QDir(qEnvironmentVariable("TARVIK_ASSET_DIR")).filePath(QStringLiteral("backend.json"));
  d->sharedKey = readSharedKey(keyFile);
  connect(&d->bodyBudget, &BodyBudget::emptied, this, [this] { d->giveBackSoon(*this); });
  connect(&d->smallBodyBudget, &BodyBudget::emptied, this, [this] { d->giveBackSoon(*this); });
  if (d->sharedKey.isEmpty())
    qWarning("standin: no shared key found (backend.json); encrypted answers will not be readable");
}

Backend::~Backend()
{
  d->stopping = true;
  d->stopServing();
  // The workers finish what they run (and close their connections) before anything goes; the
  // answers they gave still go out, so that no running request ends without one. A call over the
  // whole article library ends after its current batch.
  if (d->workers)
    d->workers->stop();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  d->pending.clear();
  // Its connections read the budget and call the backend: they go before the backend's state.
  delete d->tcp;
  delete d->statusServer;
  d->closeAllConnections();
}

Registry &Backend::registry()
{
  return d->registry;
}

const Options &Backend::options() const
{
  return d->options;
}

QSqlDatabase Backend::database() const
{
  return d->connectionForThisThread();
}

QString Backend::sharedKey() const
{
  return d->sharedKey;
}

bool Backend::stopping() const
{
  return d->stopping;
}

bool Backend::initialised() const
{
  return d->initialised;
}

void Backend::markInitialised()
{
  d->initialised = true;
}

QString Backend::dataFolder() const
{
  return d->dataFolder;
}

QString Backend::sessionKey() const
{
  QMutexLocker lock(&d->sessionMutex);
  return d->sessionKey;
}

void Backend::setSessionKey(const QString &key)
{
  QMutexLocker lock(&d->sessionMutex);
  d->sessionKey = key;
}

FailureThrottle &Backend::loginThrottle()
{
  return d->loginThrottle;
}

std::shared_ptr<void> Backend::areaState(const QString &name, const std::function<std::shared_ptr<void>()> &make)
{
  QMutexLocker lock(&d->areaStateMutex);
  std::shared_ptr<void> &state = d->areaStates[name];
  if (!state)
    state = make();
  return state;
}

quint16 Backend::port() const
{
  return d->port;
}

quint16 Backend::start()
{
  if (d->port != 0)
    return d->port;
  d->stopping = false;
  if (!d->openDatabase(*this))
    return 0;
  if (!d->workers)
    d->workers = std::make_unique<WorkerPool>(workerCount(d->options), [this] { d->releaseThisThread(); });

  // HTTP on loopback only
  auto *tcp = new HttpListener(*d, d->bodyBudget, d->smallBodyBudget, d->options.http, this);
  // Bursts of clients (a page firing many requests at once) must not overflow the queue.
  tcp->setListenBacklogSize(256);
  if (!tcp->listen(QHostAddress::LocalHost, d->options.port)) {
    qWarning("standin: cannot listen on 127.0.0.1:%u: %s", unsigned(d->options.port), qPrintable(tcp->errorString()));
    delete tcp;
    return 0;
  }
  if (!d->statusServer) {
    // Not listening itself: it takes the connections that upgrade to the status stream.
    d->statusServer = new QWebSocketServer(QStringLiteral("standin"), QWebSocketServer::NonSecureMode, this);
    connect(d->statusServer, &QWebSocketServer::newConnection, this, [this] { d->acceptStatusClients(*this); });
  }
  d->tcp = tcp;
  d->port = tcp->serverPort();
  d->startUpkeep(*this);
  return d->port;
}

void Backend::Impl::stopServing()
{
  if (tcp) {
    tcp->close();
    tcp->deleteLater();
  }
  port = 0;
  closeStatusClients();
}

ServedFile Backend::Impl::servedFile(const QString &path)
{
  auto file = registry.staticFile(path);
  if (const Registry::PageMaker maker = !file ? registry.pageMakerFor(path) : nullptr)
    file = maker(owner, path);
  return file;
}

void Backend::Impl::upgradeToStatusStream(QTcpSocket *socket)
{
  if (!statusServer) {
    socket->abort();
    return;
  }
  statusServer->handleConnection(socket);
  // The handshake already waits in the socket.
  Q_EMIT socket->readyRead();
}

void Backend::stop()
{
  d->stopping = true;
  d->stopServing();
  // The end of a run ("api.exit" in the application's process too): what was written stands in
  // the database itself, and the log is empty.
  if (d->databaseReady)
    d->checkpoint(finalCheckpointWaitMs);
}

Json Backend::handle(const Json &request)
{
  bool deferred = false;
  while (true) {
    Outcome outcome = d->run(*this, request, deferred);
    if (const auto *later = std::get_if<Deferral>(&outcome)) {
      QThread::msleep(ulong(std::max(0, later->ms)));
      deferred = true;
      continue;
    }
    return std::get<Json>(std::move(outcome));
  }
}

void Backend::Impl::noteExit(Backend &backend)
{
  // Give the answer time to reach the client before anyone acts on the exit.
  QPointer<Backend> self(&backend);
  QMetaObject::invokeMethod(
      &backend, [self] { QTimer::singleShot(200, self, [self] { Q_EMIT self->exitRequested(); }); },
      Qt::QueuedConnection);
}

} // namespace standin

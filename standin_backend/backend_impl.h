#pragma once

// The backend's private state, shared by the files that implement it (backend.cpp: life cycle,
// database.cpp: connections and schema, dispatch.cpp: requests, status_stream.cpp: the websocket,
// upkeep.cpp: what it gives back while it runs).

#include "standin_backend/http_server.h"
#include "standin_backend/standin.h"
#include "standin_backend/worker_pool.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <unordered_map>
#include <variant>

class QTcpServer;
class QTcpSocket;
class QThread;
class QWebSocket;
class QWebSocketServer;
class QTimer;

namespace standin {

// What running a request map gives: an answer, or a request to run it again later.
using Outcome = std::variant<Json, Deferral>;

// How long a writer waits for the one ahead of it (an import may hold the lock for seconds).
inline constexpr int busyTimeoutMs = 60000;
// How long the last checkpoint, as the backend stops, waits for a reader or writer still at work.
inline constexpr int finalCheckpointWaitMs = 1000;

// One client of the status stream: the server it asked for and the timer that feeds it.
struct StatusClient {
  QWebSocket *socket = nullptr;
  QTimer *timer = nullptr;
  QString serverName;
  QElapsedTimer lastSent; // when the last status went out
};

struct Backend::Impl : HttpService {
  Impl(Backend &owner, Options o);

  Backend &owner;

  Options options;
  Registry registry;
  QString sharedKey;
  QByteArray secretKey;
  std::atomic<bool> initialised{false};
  std::atomic<quint16> port{0};
  std::atomic<bool> stopping{false};
  mutable QMutex sessionMutex;
  QString sessionKey;
  FailureThrottle loginThrottle;
  QMutex areaStateMutex;
  QHash<QString, std::shared_ptr<void>> areaStates;

  // database (database.cpp)
  QString databasePath;
  QString dataFolder;
  std::unique_ptr<QTemporaryDir> temporaryFolder;
  bool databaseReady = false;
  QString connectionPrefix;
  mutable QMutex connectionsMutex;
  mutable QHash<QThread *, QSqlDatabase> connections;
  mutable int connectionCount = 0;
  bool openDatabase(Backend &backend);
  QSqlDatabase connectionForThisThread() const;
  void releaseThisThread();
  void closeAllConnections();

  // requests (dispatch.cpp)
  std::unique_ptr<WorkerPool> workers;
  // HTTP requests waiting for their answer from a worker: the connection writes it, if it is still
  // there (it lives on the backend's thread).
  std::unordered_map<quint64, QPointer<HttpConnection>> pending;
  quint64 lastJobId = 0;
  // `std::nullopt` when the request may go on to its handler.
  std::optional<Json> admission(Backend &backend, const Json &request, Call &call, QString *method);
  // `admitted`: the method the request was admitted for moments ago, if any.
  Outcome run(Backend &backend, const Json &request, bool deferred, const QString &admitted = {});
  void runHttpJob(Backend &backend, std::shared_ptr<struct HttpJob> job);
  // On the backend's thread: writes the answer of job `id`, if its client is still there.
  void deliver(Backend &backend, quint64 id, const QByteArray &answer);
  void deliverFile(quint64 id, const ServedFile &file);
  // The connection waiting on job `id`, taken off the list; null when it has gone.
  QPointer<HttpConnection> takePending(quint64 id);
  // Emits `exitRequested` shortly after an "api.exit" answer, on the backend's thread.
  void noteExit(Backend &backend);

  // serving (backend.cpp, dispatch.cpp, status_stream.cpp)
  BodyBudget bodyBudget{bodyBudgetBytes};
  BodyBudget smallBodyBudget{smallBodyBudgetBytes};
  QPointer<QWebSocketServer> statusServer;
  QPointer<QTcpServer> tcp;
  bool apiInitialised() const override { return initialised; }
  void runApi(ApiRequest request, QPointer<HttpConnection> connection) override;
  void serveFile(const QString &path, QPointer<HttpConnection> connection) override;
  ServedFile servedFile(const QString &path);
  void upgradeToStatusStream(QTcpSocket *socket) override;
  QList<StatusClient *> statusClients;
  void acceptStatusClients(Backend &backend);
  void closeStatusClients();
  // Stops listening and closes the status streams.
  void stopServing();

  // upkeep (upkeep.cpp)
  QPointer<QTimer> logTimer;
  qint64 logSize = 0; // the log's size and change time at the last look
  QDateTime logChanged;
  std::atomic<bool> checkpointQueued{false};
  std::atomic<bool> giveBackQueued{false};
  // Looks at the log now and then, on the backend's thread, from start() on.
  void startUpkeep(Backend &backend);
  // Folds the log into the database and empties it, on the calling thread's connection, waiting
  // at most `waitMs` for the readers and the writer of the moment; false when they held it longer.
  bool checkpoint(int waitMs) const;
  // Hands the memory freed by a large call back to the system shortly after, once its answer has
  // gone out and no other request is under way; from any thread.
  void giveBackSoon(Backend &backend);
  void giveBackWhenIdle(Backend &backend, int waitedMs);
};

// The stand-in's own key in `file` (32 random bytes, Base64, readable only by the user), created
// when missing; nullopt (with `error`) when the file exists but holds no such key or cannot be made.
std::optional<QByteArray> loadOrCreateSecretKey(const QString &file, QString *error);

// Methods that work before "api.init".
bool worksBeforeInit(const QString &method);
// Methods that need no access token, whatever the guard says.
bool skipsGuard(const QString &method);

// Brings the database up to `migrations` (migrations.cpp); false, with the reason logged, when
// the numbers or the database's record do not allow it.
bool runMigrations(Backend &backend, QSqlDatabase db, const std::map<int, Registry::Migration> &migrations);

} // namespace standin

// The database: where it lives, who may read it, one connection per thread, and the schema with
// its migrations.

#include "standin_backend/backend_impl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>
#include <QThread>

namespace standin {

namespace {

constexpr auto ownerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto othersMask = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The folder of the database, created readable only by the user. A folder of the stand-in's own
// (the default one, a temporary one) is tightened when it exists; a folder the operator chose is
// left as it is.
bool prepareFolder(const QString &folder, bool ownFolder)
{
  const QFileInfo info(folder);
  if (!info.exists()) {
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent) || !QDir(parent).mkdir(info.fileName(), ownerOnlyFolder))
      return QFileInfo(folder).isDir(); // made by someone else meanwhile
    return true;
  }
  if (!info.isDir())
    return false;
  if (ownFolder && (info.permissions() & othersMask))
    QFile::setPermissions(folder, ownerOnlyFolder);
  return true;
}

// The database file (and SQLite's side files, which take its mode) readable only by the user.
bool prepareDatabaseFile(const QString &path)
{
  if (!QFileInfo::exists(path)) {
    QFile file(path);
    // An empty file is an empty SQLite database; creating it here fixes its mode.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile))
      return QFileInfo::exists(path);
    return true;
  }
  for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
    if (QFileInfo::exists(file) && (QFile::permissions(file) & othersMask))
      QFile::setPermissions(file, ownerOnlyFile);
  return true;
}

bool exec(QSqlDatabase db, const QString &sql)
{
  QSqlQuery query(db);
  if (query.exec(sql))
    return true;
  qWarning("standin: a database statement failed: %s", qPrintable(query.lastError().text()));
  return false;
}

} // namespace

bool makePrivateFolder(const QString &path)
{
  if (!QDir().mkpath(path))
    return false;
  return (QFileInfo(path).permissions() & othersMask) == 0 || QFile::setPermissions(path, ownerOnlyFolder);
}

QString defaultDatabasePath()
{
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(base).filePath(QStringLiteral("tarvik-standin/standin.sqlite"));
}

QString secretKeyPath(const QString &databasePath)
{
  return QFileInfo(databasePath).absoluteDir().filePath(QStringLiteral("standin.key"));
}

bool Backend::Impl::openDatabase(Backend &backend)
{
  if (databaseReady)
    return true;
  QString path = options.databasePath;
  bool ownFolder = false;
  if (path == u":memory:") {
    // Every worker has its own connection, so even a test's database is a file: a private one.
    temporaryFolder = std::make_unique<QTemporaryDir>();
    if (!temporaryFolder->isValid()) {
      qWarning("standin: cannot create a temporary folder for the database");
      return false;
    }
    path = temporaryFolder->filePath(QStringLiteral("standin.sqlite"));
    ownFolder = true;
  } else if (path.isEmpty()) {
    path = defaultDatabasePath();
    ownFolder = true;
  }
  path = QFileInfo(path).absoluteFilePath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!prepareFolder(folder, ownFolder) || !prepareDatabaseFile(path)) {
    qWarning("standin: cannot prepare the database at %s", qPrintable(path));
    return false;
  }
  QString error;
  const auto key = loadOrCreateSecretKey(secretKeyPath(path), &error);
  if (!key) {
    qWarning("standin: %s", qPrintable(error));
    return false;
  }
  secretKey = *key;
  databasePath = path;
  dataFolder = folder;

  QSqlDatabase db = connectionForThisThread();
  if (!db.isOpen())
    return false;
  // Readers never wait for a writer in WAL mode, which the workers and the status stream rely on.
  exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
  for (const QString &statement : registry.schema())
    if (!exec(db, statement))
      return false;

  if (!runMigrations(backend, db, registry.migrations()))
    return false;
  databaseReady = true;
  return true;
}

QSqlDatabase Backend::Impl::connectionForThisThread() const
{
  if (databasePath.isEmpty())
    return {};
  QThread *thread = QThread::currentThread();
  QMutexLocker lock(&connectionsMutex);
  auto it = connections.find(thread);
  if (it == connections.end()) {
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionPrefix + QString::number(++connectionCount));
    db.setDatabaseName(databasePath);
    // A writer waits for the one ahead of it (an import may hold the lock for seconds) rather than
    // failing: the client waits as long as it takes.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    it = connections.insert(thread, db);
  }
  if (it->isOpen())
    return *it;
  // Opened on first use, and again on the next call after an open that failed (the process out of
  // descriptors for a moment): the workers live as long as the process, and a thread's connection
  // that stayed closed would fail every call that thread runs.
  QSqlDatabase &db = *it;
  if (!db.open()) {
    qWarning("standin: cannot open the database: %s", qPrintable(db.lastError().text()));
    return db;
  }
  exec(db, QStringLiteral("PRAGMA foreign_keys = ON"));
  exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
  // A log that was folded in whole is cut back to its bound rather than kept at its largest.
  exec(db, QStringLiteral("PRAGMA journal_size_limit = %1").arg(options.logLimitBytes));
  // No memory map: the pages a connection maps count in the process's memory for as long as it
  // stays open (each worker's connection its own), so one call that read a large table would
  // leave the process that much larger. Read calls go through the system's file cache instead.
  exec(db, QStringLiteral("PRAGMA mmap_size = 0"));
  // Sorts stay in memory.
  exec(db, QStringLiteral("PRAGMA temp_store = MEMORY"));
  return db;
}

void Backend::Impl::releaseThisThread()
{
  QString name;
  {
    QMutexLocker lock(&connectionsMutex);
    QSqlDatabase db = connections.take(QThread::currentThread());
    if (!db.isValid())
      return;
    name = db.connectionName();
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

void Backend::Impl::closeAllConnections()
{
  // The log folded in and emptied before the last connection goes, so that what was written
  // stands in the database itself.
  if (databaseReady)
    checkpoint(finalCheckpointWaitMs);
  QStringList names;
  {
    QMutexLocker lock(&connectionsMutex);
    for (QSqlDatabase &db : connections) {
      names.append(db.connectionName());
      db.close();
    }
    connections.clear();
  }
  for (const QString &name : names)
    QSqlDatabase::removeDatabase(name);
}

} // namespace standin

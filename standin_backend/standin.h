#pragma once

// The stand-in backend: speaks the local backend's HTTP and websocket interface over loopback and
// keeps its data in SQLite, so that every page of the application runs end to end on a fresh
// machine. It is not part of the application; the application only ever talks to it over HTTP.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace standin {

using Json = nlohmann::ordered_json;

// One part of a multipart/form-data body.
struct FormPart {
  QString name;
  QString fileName;   // empty for a text part
  QByteArray contentType;
  QByteArray data;
  bool isFile() const { return !fileName.isEmpty(); }
};

// Parses a multipart/form-data body; false (with `error`) on a malformed body.
bool parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<FormPart> &parts,
                    QString *error = nullptr);

// The parts folded into one map: repeated names become lists, "a[b][0][c]" paths become nested
// maps keyed by the bracket segments (numeric segments stay text keys: "0"). Text parts are JSON
// strings; file parts are {"file_name": ..., "size": ..., "data_base64": ...}.
Json foldParts(const QList<FormPart> &parts);

class Backend;

// What a method handler gets: the request's folded map, the database, and helpers.
struct Call {
  Backend &backend;
  const Json &req;
  QSqlDatabase db;

  // Typed reads of request keys; `ok` false (and an error answer prepared) when missing or mistyped.
  bool has(const char *key) const;
  QString text(const char *key, const QString &fallback = {}) const;
  qint64 integer(const char *key, qint64 fallback = 0) const;
  bool isInteger(const char *key) const;
  bool boolean(const char *key, bool fallback = false) const;
  QStringList list(const char *key) const; // a repeated part, or a single one, as a list
};

using Handler = std::function<Json(Call &)>;

// Answers: compact objects, `code` first.
Json ok(Json fields = Json::object());
Json fail(int code, const QString &msg);

// Where each area registers its methods ("api.init", "host.search", ...).
class Registry {
public:
  void add(const QString &method, Handler handler);
  const Handler *find(const QString &method) const;
  // Creates the area's tables; run once on the open database before serving.
  void addSchema(const QString &sql);
  const QStringList &schema() const { return m_schema; }

  // The status stream "/socket.host.system": once a client has sent a server's name, the backend
  // sends it `provider(backend, name)` once a second (as compact JSON text) until it disconnects.
  // Files served over GET at `path` (pictures of sample site packs and similar).
  void addStatic(const QString &path, QByteArray data, QByteArray contentType);
  const QHash<QString, QPair<QByteArray, QByteArray>> &statics() const { return m_statics; }

  // Runs before every handler except those of `open` methods; an answer it returns is sent instead
  // (the accounts area uses it to refuse requests without a valid access token).
  using Guard = std::function<std::optional<Json>(Call &)>;
  void setGuard(Guard guard, QStringList openMethods) { m_guard = std::move(guard); m_open = std::move(openMethods); }
  const Guard &guard() const { return m_guard; }
  const QStringList &openMethods() const { return m_open; }

  using StatusProvider = std::function<Json(Backend &, const QString &serverName)>;
  void setStatusProvider(StatusProvider provider) { m_status = std::move(provider); }
  const StatusProvider &statusProvider() const { return m_status; }
private:
  QHash<QString, Handler> m_handlers;
  QStringList m_schema;
  StatusProvider m_status;
  QHash<QString, QPair<QByteArray, QByteArray>> m_statics;
  Guard m_guard;
  QStringList m_open;
};

// Areas, one file each (methods_<area>.cpp); all_methods.cpp lists them.
void registerCoreMethods(Registry &r);      // api.*, the shared wrappers' methods
void registerAccountMethods(Registry &r);   // admin.*, captcha.*
void registerSitePackMethods(Registry &r);  // app.*
void registerServerMethods(Registry &r);    // host.*, the status stream
void registerKeyCdnMethods(Registry &r);    // ssh.*, rsa.make, cdn.*, bt.*
void registerAllMethods(Registry &r);

struct Options {
  quint16 port = 16898;          // 0 picks a free port
  QString databasePath;          // empty: the per-user data folder; ":memory:" for tests
  QString sharedKeyFile;         // the asset folder's configuration file with the shared key
};

class Backend : public QObject {
  Q_OBJECT
public:
  explicit Backend(Options options, QObject *parent = nullptr);
  ~Backend() override;

  // Opens the database, creates the schema and listens on 127.0.0.1. Returns the bound port, 0 on failure.
  quint16 start();
  quint16 port() const;

  // Handles one request map as the HTTP route does (tests call it directly too).
  Json handle(const Json &request);

  QSqlDatabase database() const;
  QString sharedKey() const;
  bool initialised() const;

  // Encrypts a text for the client: AES-CBC, PKCS7, key = `key`'s bytes, IV = its first 16,
  // two throw-away leading characters, Base64.
  static QString encryptForClient(const QString &plain, const QString &key);

Q_SIGNALS:
  void exitRequested();

private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

} // namespace standin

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
#include <QSqlQuery>
#include <QVariantList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QHttpServerRequest;

namespace standin {

using Json = nlohmann::ordered_json;

// One part of a multipart/form-data body.
struct FormPart {
  QString name;
  QString fileName;   // empty for a text part
  QByteArray contentType;
  QByteArray data;
  bool hasFileName = false; // the part carried a filename parameter (it may be empty)
  bool isFile() const { return hasFileName || !fileName.isEmpty(); }
};

// Parses a multipart/form-data body; false (with `error`) on a malformed body. The boundary comes
// from `contentType` (quoted or not); a preamble and an epilogue are ignored; part contents are
// copied once from `body`, so bodies of several MB parse in one pass.
bool parseMultipart(const QByteArray &contentType, const QByteArray &body, QList<FormPart> &parts,
                    QString *error = nullptr);

// The parts folded into one map: repeated names become lists, "a[b][0][c]" paths become nested
// maps keyed by the bracket segments (numeric segments stay text keys: "0"). Text parts are JSON
// strings; file parts are {"file_name": ..., "size": ..., "content_type": ..., "data_base64": ...}
// (`Call::fileBytes` decodes them). "a[]" appends to a list. When a name is used both as a plain
// value and as a bracket path ("a" and "a[b]"), the map wins.
Json foldParts(const QList<FormPart> &parts);

// A request the handler refuses: thrown by the `need*` helpers of `Call` (and by `reject`), caught
// by `Backend::handle`, which answers fail(code, msg).
struct Rejection {
  int code;
  QString msg;
};
[[noreturn]] void reject(int code, const QString &msg);

// Codes of the stand-in's own failures.
enum FailCode : int {
  BadRequestCode = 400,    // a key is missing or has the wrong type
  UnknownMethodCode = 404, // no such method
  NotFoundCode = 410,      // the record asked for does not exist
  InternalErrorCode = 500, // a handler failed unexpectedly
  NotInitialisedCode = 17, // "api.init" has not been received yet
};

class Backend;

// What a method handler gets: the request's folded map, the database, and helpers.
struct Call {
  Backend &backend;
  const Json &req;
  QSqlDatabase db;

  // Lenient typed reads of request keys: the fallback when missing or mistyped. Values arrive as
  // texts ("12", "true"); a repeated part reads as its first value.
  bool has(const char *key) const;
  QString text(const char *key, const QString &fallback = {}) const;
  qint64 integer(const char *key, qint64 fallback = 0) const;
  bool isInteger(const char *key) const;
  bool boolean(const char *key, bool fallback = false) const;
  QStringList list(const char *key) const; // a repeated part, or a single one, as a list

  // Strict reads: throw a Rejection (code 400, Chinese msg naming the key) when the key is missing
  // or mistyped, so a handler reads what it needs in one line.
  QString needText(const char *key) const;        // present (may be empty)
  QString needNonEmpty(const char *key) const;    // present and not blank
  qint64 needInt(const char *key) const;
  // Optional integers: missing or an empty text (a null on the client side) is nullopt; any other
  // non-integer throws.
  std::optional<qint64> optInt(const char *key) const;
  QList<qint64> intList(const char *key) const;   // every item must be an integer
  // A JSON text part decoded ("script", "api"); also accepts an already nested map or list.
  Json needJson(const char *key) const;
  // The bytes of a file part (empty when the key is not a file part).
  QByteArray fileBytes(const char *key) const;

  // Prepares `sql`, binds `values` to its "?" placeholders in order and runs it; throws a
  // Rejection (code 500, "数据库错误") when it fails. Request values go only through `values`.
  QSqlQuery query(const QString &sql, const QVariantList &values = {}) const;
};

// The current row of a query as a map: integers stay integers, NULL becomes null.
Json rowToJson(const QSqlQuery &query);
// Every remaining row of a run query.
Json rowsToJson(QSqlQuery &query);

// Websites: the core area owns the tables ("websites", "web_domains", "web_groups"); areas that
// create websites go through these so that the domain index stays right.
// `site` holds domain (list of texts or one text with ";" between domains, main domain first),
// title, gid, host_id, host_name, image, app_base, app_pack, ssl, ssl_auto, status, msg, tip.
// Returns the new id; throws a Rejection when a domain is already bound on that server.
qint64 addWebsite(const Call &call, const Json &site);
// The website record as "web.search" lists it; null when there is no such website.
Json websiteRecord(const Call &call, qint64 id);
// The first of `domains` (lower case) already bound to a website of server `hostId`, or empty.
QString boundDomain(const Call &call, qint64 hostId, const QStringList &domains);
// "a.com;www.a.com" or ["a.com", ...] -> lower-case, trimmed, non-empty domains.
QStringList splitDomains(const Json &value);

using Handler = std::function<Json(Call &)>;

// Answers: compact objects, `code` first, then `msg`, then the given fields.
Json ok(Json fields = Json::object());
Json fail(int code, const QString &msg);
// The wire form of an answer: compact JSON, UTF-8, invalid sequences replaced.
QByteArray answerText(const Json &answer);

// Where each area registers its methods ("api.init", "host.search", ...).
class Registry {
public:
  void add(const QString &method, Handler handler);
  const Handler *find(const QString &method) const;
  // Creates the area's tables; run once on the open database before serving.
  void addSchema(const QString &sql);
  const QStringList &schema() const { return m_schema; }

  // Files served over GET at `path` (pictures of sample site packs and similar).
  void addStatic(const QString &path, QByteArray data, QByteArray contentType);
  const QHash<QString, QPair<QByteArray, QByteArray>> &statics() const { return m_statics; }

  // Runs before every handler except those of `open` methods; an answer it returns is sent instead
  // (the accounts area uses it to refuse requests without a valid access token).
  using Guard = std::function<std::optional<Json>(Call &)>;
  void setGuard(Guard guard, QStringList openMethods) { m_guard = std::move(guard); m_open = std::move(openMethods); }
  const Guard &guard() const { return m_guard; }
  const QStringList &openMethods() const { return m_open; }

  // The status stream "/socket.host.system": once a client has sent a server's name, the backend
  // sends it `provider(backend, name)` once a second (as compact JSON text) until it disconnects.
  // Without a provider nothing is sent.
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
                                 // (backend.json); empty: $TARVIK_ASSET_DIR/backend.json
};

// <generic data folder>/tarvik-standin/standin.sqlite, shared by the executable and the library.
QString defaultDatabasePath();
// The "shared_key" of a backend.json file; empty when the file or key is missing.
QString readSharedKey(const QString &file);

class Backend : public QObject {
  Q_OBJECT
public:
  explicit Backend(Options options, QObject *parent = nullptr);
  ~Backend() override;

  // Opens the database, creates the schema and listens on 127.0.0.1. Returns the bound port, 0 on failure.
  quint16 start();
  quint16 port() const;
  // Stops listening and closes the status streams; the database stays open.
  void stop();

  // The methods, schema, statics and status provider; all areas are registered at construction.
  // Tests may add to it before start().
  Registry &registry();

  // Handles one request map as the HTTP route does (tests call it directly too).
  Json handle(const Json &request);

  QSqlDatabase database() const;
  QString sharedKey() const;
  bool initialised() const;

  // The session key of the current login (the second part of the `uni_key` handed out by
  // "admin.auth" / "admin.login"); passwords answered for editing are encrypted with it.
  // Empty while nobody is logged in.
  QString sessionKey() const { return property("standin_session_key").toString(); }
  void setSessionKey(const QString &key) { setProperty("standin_session_key", key); }
  // Set by "api.init"; until then every method but "api.init", "api.pid.get" and "api.exit"
  // answers code 17.
  void markInitialised();

  // Encrypts a text for the client: AES-CBC, PKCS7, key = `key`'s bytes, IV = its first 16,
  // two throw-away leading characters, Base64.
  static QString encryptForClient(const QString &plain, const QString &key);
  // The inverse (the client's decryption): nullopt when anything fails.
  static std::optional<QString> decryptFromClient(const QString &cipher, const QString &key);

Q_SIGNALS:
  // "api.exit" was answered; emitted shortly after the answer went out.
  void exitRequested();

private:
  Json handleHttp(const QHttpServerRequest &request);
  void acceptStatusClients();

  struct Impl;
  std::unique_ptr<Impl> d;
};

} // namespace standin

#pragma once

// The stand-in backend: speaks the local backend's HTTP and websocket interface over loopback and
// keeps its data in SQLite, so that every page of the application runs end to end on a fresh
// machine. It is not part of the application; the application only ever talks to it over HTTP.
//
// Rules for area files (methods_<area>.cpp, listed in all_methods.cpp):
//
// - Methods: `r.add("area.verb", handler)` in the area's register function. A name registered
//   twice throws at start-up. Mark a method `Cost::Slow` when it hashes passwords, generates keys,
//   walks a whole table (an action over a ticked select-all, every website carrying an item) or
//   otherwise spends CPU on purpose: slow methods never take the last free worker, so quick
//   requests stay quick under load. Handlers run on worker threads, several at once: keep no
//   mutable statics; state shared between requests lives in the database or behind a lock.
// - Reading the request: the typed readers of `Call` (`needText`, `needInt`, `optInt`, `intList`,
//   `needJson`, ...). They refuse mistyped and out-of-range values with a 400 answer; never cast a
//   JSON number or a parsed text yourself. Request maps are never logged whole.
// - SQL: only `call.query(sql, values)`. Request values go through `values`, never into `sql`;
//   column names and ORDER BY clauses come from the handler's own texts (a whitelist for sort
//   keys). A list of ids or keywords is one JSON parameter, never one "?" per item: build WHERE
//   clauses with `Filter` (`idIn`, `textIn`, `likeAll`). Pages: `call.paging(...)`
//   gives LIMIT and OFFSET, clamped so that no page number overflows.
// - Transactions: a method runs in one immediate transaction, opened at its first statement and
//   committed when it answers (undone when it throws), so that concurrent writers wait for the
//   lock and never fail, and a method's changes stand or fall together. A method that only reads
//   is registered with `Access::Reads` and runs without one; what it settles (ended tasks) goes
//   through `call.transaction([&] { ... })` while none of its queries is still on a row, since a
//   connection that holds a read cannot take the write lock once another writer committed.
//   Inside a method, `call.transaction` marks a part that may be undone alone (a savepoint).
// - A request that must wait (a login after failed attempts): `call.deferOnce(ms)` before
//   changing anything; the request runs again later without holding a worker meanwhile.
// - Secrets at rest (passwords, private keys, API keys, session keys): store
//   `call.backend.seal(plain)`, read back with `call.backend.unseal(stored)`. They are sealed with
//   the stand-in's own key; the shared key of backend.json is only for what the client decrypts
//   (`Backend::encryptForClient`). Passwords handed back for editing are encrypted with
//   `call.sessionKey()`.
// - Tables: `r.addSchema("CREATE TABLE IF NOT EXISTS ...")` states a table as it was first
//   created; that statement never changes afterwards, since databases of earlier runs persist.
//   Every later change (a new column, an index, a data fix, a dropped table) is a migration:
//   `r.addMigration(N, "area_what", "ALTER TABLE ...")` or `r.addMigration(N, "area_what",
//   [](Call &call) { ... })`, where N is the highest number in the list in all_methods.cpp plus one
//   and the name is new; numbers and names are never reused or moved. Migrations run once, in
//   order, each in its own transaction; `PRAGMA user_version` holds the last one applied and the
//   table `standin_migration` the name of each. A gap in the numbers, or a migration numbered at or
//   below one the database already has, stops the start. Steps stay safe to run twice (tests
//   rewind `user_version`). A new table may simply be a new addSchema statement.
// - Refusals: `reject(code, "中文说明")` or return `fail(code, "中文说明")`; codes of the
//   stand-in's own failures are in `FailCode`.

#include "standin_backend/form_data.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace standin {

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
  TooLargeCode = 413,      // the request is larger than the stand-in accepts
  InternalErrorCode = 500, // a handler failed unexpectedly
  ForbiddenCode = 403,     // the request came from a web page, or named another host
  BusyCode = 503,          // the request waited too long for room to read its body
  NotInitialisedCode = 17, // "api.init" has not been received yet
  StoppedCode = 503,       // the backend stops: a call over many records ended between two batches
};

// A whole number that fits in 64 bits: JSON integers, whole reals ("3.0", 3.0) and their texts.
// Anything else (a fraction, 1e300, 18446744073709551616, a word) is nullopt, never a wrapped cast.
std::optional<qint64> integerOf(const Json &value);
std::optional<qint64> integerOf(const QString &text);
// `ids` as a JSON array of numbers, in their order.
Json idArray(const QList<qint64> &ids);

// JSON parsing of outside text with a bound on nesting: nullopt when the text is not JSON or nests
// deeper than `maxDepth`, so that nothing later recurses on it without a bound.
std::optional<Json> parseJsonBounded(const std::string &text, int maxDepth = 64);

// One page of a list: LIMIT `limit` OFFSET `offset`.
struct Paging {
  qint64 page = 1;
  qint64 limit = 20;
  qint64 offset = 0;
};

// Conditions of a WHERE clause and their values. Column texts are the handler's own; lists travel
// as one JSON parameter read with SQLite's json_each, so a list of 100,000 ids costs one "?".
class Filter {
public:
  // A condition with its own "?" values, e.g. add("w.gid = ?", {gid}).
  void add(const QString &condition, const QVariantList &values = {});
  // `column` is one of `ids` / `texts`. An empty list matches no row (and `idNotIn` every row):
  // a filter that is optional must not be added at all when its list is empty.
  void idIn(const QString &column, const QList<qint64> &ids);
  void idNotIn(const QString &column, const QList<qint64> &ids);
  void textIn(const QString &column, const QStringList &texts);
  // Every word is contained (LIKE, case-insensitive for ASCII, % and _ taken literally) in at least
  // one of `columns`. Nothing is added for no words.
  // A word longer than `maxWordLength` characters is refused (400): no title, domain or name is
  // that long, and SQLite refuses far longer patterns as too complex.
  void likeAll(const QStringList &columns, const QStringList &words);
  static constexpr qsizetype maxWordLength = 1000;
  // Refuses `words` past that bound, counted in characters (code points). Every method that takes
  // search `keywords` checks them with it, whichever way it then matches them.
  static void checkWords(const QStringList &words);

  bool isEmpty() const { return m_conditions.isEmpty(); }
  // " WHERE a AND b", or empty when there is no condition.
  QString where() const;
  const QVariantList &values() const { return m_values; }

private:
  void idList(const QString &column, const QList<qint64> &ids, const QString &test);
  QStringList m_conditions;
  QVariantList m_values;
};

class Backend;

// What a method handler gets: the request's folded map, the database connection of the current
// thread, and helpers.
struct Call {
  Call(Backend &backend, const Json &req, QSqlDatabase db) : backend(backend), req(req), db(std::move(db)) {}

  Backend &backend;
  const Json &req;
  QSqlDatabase db;
  // True when the request runs again after `deferOnce`.
  bool deferred = false;
  // The session key of the caller's token, set by the access check.
  QString callerSessionKey;

  // Lenient typed reads of request keys: the fallback when missing or mistyped. Values arrive as
  // texts ("12", "true"); a repeated part reads as its first value.
  bool has(const char *key) const;
  QString text(const char *key, const QString &fallback = {}) const;
  qint64 integer(const char *key, qint64 fallback = 0) const;
  bool boolean(const char *key, bool fallback = false) const;
  QStringList list(const char *key) const; // a repeated part, or a single one, as a list

  // Strict reads: throw a Rejection (code 400, Chinese msg naming the key) when the key is missing
  // or mistyped, so a handler reads what it needs in one line. Every integer read (the lenient
  // `integer` too) refuses a value below 0 for a key that names records ("id", "web_id", "gid",
  // "check_ids", ...).
  QString needText(const char *key) const;     // present (may be empty)
  QString needNonEmpty(const char *key) const; // present and not blank
  qint64 needInt(const char *key) const;
  // Optional integers: missing or an empty text (a null on the client side) is nullopt; any other
  // non-integer throws.
  std::optional<qint64> optInt(const char *key) const;
  QList<qint64> intList(const char *key) const; // every item must be an integer
  // A JSON text part decoded ("script", "api"); also accepts an already nested map or list. Texts
  // nesting deeper than 64 levels are refused.
  Json needJson(const char *key) const;
  // Whether the key holds a file part.
  bool hasFile(const char *key) const;
  // A copy of the bytes of a file part (empty when the key is not a file part): check `fileSize`
  // first.
  QByteArray fileBytes(const char *key) const;
  // How many bytes that part holds, told without copying or decoding them (0 when the key is not
  // a file part): a size check before the bytes are made.
  qint64 fileSize(const char *key) const;

  // `page` (from 1; missing: 1) and `limit` (1 to `maxLimit`; missing: `defaultLimit`) read with
  // `pageKey` and `limitKey`. A page below 1 or a limit out of range is refused (400); a page past
  // any real list gives an offset past it (an empty page), never a wrapped one.
  Paging paging(qint64 defaultLimit, qint64 maxLimit, const char *pageKey = "page",
                const char *limitKey = "limit") const;

  // Prepares `sql`, binds `values` to its "?" placeholders in order and runs it; throws a
  // Rejection (code 500, "数据库错误") when it fails. Request values go only through `values`.
  QSqlQuery query(const QString &sql, const QVariantList &values = {}) const;
  // Runs `body` inside one write transaction (nested calls become savepoints): everything it
  // wrote is undone when it throws, a Rejection included.
  void transaction(const std::function<void()> &body) const;

  // Set by the dispatch for a method that writes: its first statement opens one immediate
  // transaction that covers everything the method reads and writes, so that another writer waits
  // for it on the busy timeout instead of failing, and the method's changes stand or fall together.
  bool writes = false;
  // Ends that transaction, if one was opened: commits it, or undoes it when `commit` is false.
  // False when the commit failed (everything is undone then).
  bool endMethodTransaction(bool commit) const;

  // Answers the request `ms` milliseconds later, without holding a worker meanwhile: throws on the
  // first run, does nothing when the request runs again. Call it before changing anything.
  void deferOnce(int ms) const;

  // The key that passwords handed back to this caller are encrypted with: the caller's own
  // session key once the access check knows it, else the backend's current one.
  QString sessionKey() const;

  mutable int transactionDepth = 0;

private:
  void openMethodTransaction() const;
  mutable bool m_methodTransaction = false;
};

// Thrown by `Call::deferOnce`: run the request again after `ms` milliseconds.
struct Deferral {
  int ms;
};

// The current row of a query as a map: integers stay integers, NULL becomes null.
Json rowToJson(const QSqlQuery &query);
// Every remaining row of a run query.
Json rowsToJson(QSqlQuery &query);

// Websites: the core area owns the tables ("websites", "web_domains", "web_groups"); areas that
// create websites go through these so that the domain index stays right.
// `site` holds domain (list of texts or one text with ";" between domains, main domain first),
// title, gid, host_id, host_name, image, app_base, app_pack, ssl, ssl_auto, status, msg, tip and,
// optional, path (the root folder on the server) and a_user with a_pwd (the back-office account;
// the password is given plain and kept sealed).
// Returns the new id; throws a Rejection when a domain is already bound on that server.
qint64 addWebsite(const Call &call, const Json &site);
// The website record as "web.search" lists it; null when there is no such website.
Json websiteRecord(const Call &call, qint64 id);
// The columns of that record, for a query over "websites w LEFT JOIN web_groups g ON g.id = w.gid",
// and the record of the current row of such a query.
QString websiteColumns();
Json websiteFromRow(const Call &call, const QSqlQuery &query);
// The first of `domains` (lower case) already bound to a website of server `hostId`, or empty.
QString boundDomain(const Call &call, qint64 hostId, const QStringList &domains);
// The domains the backend can bind: labels of letters, digits, "-" and "_" (not starting or ending
// with "-"), a "*" only as the first label, and a top-level label of 2 to 6 letters or Chinese
// characters.
bool isBindableDomain(const QString &domain);
// "a.com;www.a.com" or ["a.com", ...] -> lower-case, trimmed, non-empty domains.
QStringList splitDomains(const Json &value);
// The websites among `ids` that exist, in id order, with their domains as splitDomains gives them.
struct WebsiteDomains {
  qint64 id = 0;
  QStringList domains; // main domain first
};
QList<WebsiteDomains> websiteDomains(const Call &call, const QList<qint64> &ids);
// Backend tasks on websites (installing, HTTPS, SQL runs, ...). A running task shows in the
// website's `msg`, which moves through `steps` as time passes; when `durationMs` has passed, the
// task ends: `msg` becomes empty, `tip` takes `finalTip` (when not empty) and `status` takes
// `finalStatus` (when set). Time is judged when websites are read, so nothing runs in the
// background: every reader calls settleWebsiteTasks first. One task per website: a new one
// replaces a running one.
struct WebsiteTask {
  QString kind;      // "install", "ssl", "sql", ... (for the record only)
  QStringList steps; // the texts `msg` shows, evenly over the duration; at least one
  qint64 durationMs = 4000;
  QString finalTip; // left for the operator when the task ends
  std::optional<qint64> finalStatus;
  std::optional<bool> finalSsl; // HTTPS on or off once the task has ended
  bool removeWhenDone = false;  // the website goes when the task ends (a deletion on its server)
};
void startWebsiteTask(const Call &call, qint64 webId, const WebsiteTask &task);
// Starts `task` on every website whose id `idsSql` selects (one column, its "?" bound to `values`)
// in two statements, however many websites that is. A website whose program is not known ends
// with `tipWithoutProgram` instead of `finalTip` when that is not empty.
void startWebsiteTasksWhere(const Call &call, const QString &idsSql, const QVariantList &values,
                            const WebsiteTask &task, const QString &tipWithoutProgram = {});
// Ends the task of each website now, without its final tip or status; `msg` becomes empty.
void stopWebsiteTasks(const Call &call, const QList<qint64> &webIds);
// Brings `msg`, `tip` and `status` of every website with a task up to now.
void settleWebsiteTasks(const Call &call);
// An article request's `keywords` (trimmed, without blanks and repeats) and the ids of the
// categories its `cate_keys` name, refused (400) past their bounds or for a key no category holds.
Json requestedArticleKeywords(const Call &call);
Json requestedArticleCategoryIds(const Call &call);
// Refuses (400) an article title longer than an article may hold.
void checkArticleTitleLength(const QString &title);
// Articles queued for AI writing: writes every article whose writing delay has passed (content
// filled, status 1, `msg` cleared, or `msg` naming the failure). Readers of articles call it first.
void settleArticleWriting(const Call &call);
// Deletes the websites of the given servers (their domains go with them).
void deleteWebsitesOfHosts(const Call &call, const QList<qint64> &hostIds);
// Deletes the given websites with their domains and tasks.
void deleteWebsites(const Call &call, const QList<qint64> &webIds);

// AI provider accounts: the AI area owns the table ("api_accounts"); other methods that work with
// an account read it through this (its `api` map opened). Null when there is no such account.
Json apiAccountRecord(const Call &call, qint64 id);
// The account the request's `api_id` names, refused unless it is there, of `type` ("text",
// "image") and has its key.
Json requireWritingAccount(const Call &call, const char *type);

// Sites generated by "web.ai.build": whether the one with this id is still there ("web.add"
// installs it by its id).
bool aiBuiltSiteExists(const Call &call, qint64 id);

using Handler = std::function<Json(Call &)>;

// Answers: compact objects, `code` first, then `msg`, then the given fields.
Json ok(Json fields = Json::object());
Json fail(int code, const QString &msg);
// The wire form of an answer: compact JSON, UTF-8, invalid sequences replaced.
QByteArray answerText(const Json &answer);

// How much a method costs: slow methods never take the last free worker.
enum class Cost { Quick, Slow };
// Whether a method changes what is stored. A method that writes runs in one immediate transaction;
// one that only reads runs without, so that it never waits for a writer. A method that reads may
// still settle what time has ended (tasks, scheduled work), in `Call::transaction` blocks started
// while none of its queries is open. A method over many articles writes a batch at a time, each
// batch in a `Call::transaction` of its own (article_batches.h), so that it neither holds the lock
// nor collects undo data for the whole of its work.
enum class Access { Writes, Reads, Batches };

// Where each area registers its methods ("api.init", "host.search", ...), tables, migrations and
// static files. Safe to read from the worker threads while tests change it.
class Registry {
public:
  struct Method {
    Handler handler;
    Cost cost = Cost::Quick;
    Access access = Access::Writes;
  };

  // Adds a method; throws std::logic_error when `method` is already registered.
  void add(const QString &method, Handler handler, Cost cost = Cost::Quick, Access access = Access::Writes);
  void add(const QString &method, Handler handler, Access access, Cost cost = Cost::Quick)
  {
    add(method, std::move(handler), cost, access);
  }
  // Replaces the handler of a registered method, or adds it (tests wrap or stub methods).
  void replace(const QString &method, Handler handler);
  // The handler of `method`; valid until that method is replaced.
  const Handler *find(const QString &method) const;
  // The method as dispatched (a copy that stays valid while it runs).
  std::shared_ptr<const Method> method(const QString &method) const;
  // Every registered method's name, sorted.
  QStringList methodNames() const;

  // Creates the area's tables; run on every start, before the migrations (see the rules above).
  void addSchema(const QString &sql);
  // The same for an area's list of statements, in their order.
  template <std::size_t N>
  void addSchema(const char *const (&statements)[N])
  {
    for (const char *statement : statements)
      addSchema(QString::fromUtf8(statement));
  }
  QStringList schema() const;

  // Migration `number` (1, 2, 3, ... over all areas without a gap) under a `name` that never
  // changes: the database records both, so a migration slipped in below one already applied is
  // caught at start. Throws std::logic_error when the number or the name is taken.
  using MigrationStep = std::function<void(Call &)>;
  struct Migration {
    QString name;
    MigrationStep step;
  };
  void addMigration(int number, const QString &name, MigrationStep step);
  void addMigration(int number, const QString &name, const QString &sql);
  std::map<int, Migration> migrations() const;

  // Files served over GET at `path` (pictures of sample site packs and similar). One given by
  // `make` is made on its first request, on the thread that asks, and kept: made all at once, the
  // sample pictures would hold up the start by far longer than the few a page shows take.
  void addStatic(const QString &path, QByteArray data, QByteArray contentType);
  void addStatic(const QString &path, std::function<QByteArray()> make, QByteArray contentType);
  std::optional<QPair<QByteArray, QByteArray>> staticFile(const QString &path) const;
  QHash<QString, QPair<QByteArray, QByteArray>> statics() const; // all of them, made where not yet
  // Files the operator handed over while the backend runs (pictures dropped for ads), served like
  // static files from a store of at most `maxUploadBytes`: the oldest go first to make room.
  static constexpr qint64 maxUploadBytes = 64 * 1024 * 1024;
  void addUpload(const QString &path, QByteArray data, QByteArray contentType);
  qint64 uploadBytes() const;

  // Pages made when asked for, over GET at paths under `prefix` (a generated site's preview):
  // `maker(backend, path)` gives the bytes and their type, or nothing for 404. Runs on the
  // backend's own thread; keep it quick.
  using PageMaker = std::function<std::optional<QPair<QByteArray, QByteArray>>(Backend &, const QString &path)>;
  void addPages(const QString &prefix, PageMaker maker);
  // The maker whose prefix starts `path` (the longest such prefix); empty when none.
  PageMaker pageMakerFor(const QString &path) const;

  // Runs before every handler except those of `open` methods (and "api.init", "api.pid.get");
  // an answer it returns is sent instead. It sees only `method` and `access_token` of a request
  // that came over HTTP, since it runs before the rest of the body is folded (the accounts area
  // uses it to refuse requests without a valid access token).
  using Guard = std::function<std::optional<Json>(Call &)>;
  void setGuard(Guard guard, QStringList openMethods);
  Guard guard() const;
  bool isOpen(const QString &method) const;

  // The status stream "/socket.host.system": once a client has sent a server's name, the backend
  // sends it `provider(backend, name)` once a second (as compact JSON text) until it disconnects.
  // Without a provider nothing is sent. It runs on the backend's own thread.
  using StatusProvider = std::function<Json(Backend &, const QString &serverName)>;
  void setStatusProvider(StatusProvider provider);
  StatusProvider statusProvider() const;

private:
  mutable QReadWriteLock m_lock;
  QHash<QString, std::shared_ptr<const Method>> m_methods;
  QStringList m_schema;
  std::map<int, Migration> m_migrations;
  StatusProvider m_status;
  struct StaticFile;
  QHash<QString, std::shared_ptr<StaticFile>> m_statics;
  QHash<QString, QPair<QByteArray, QByteArray>> m_uploads;
  QStringList m_uploadOrder; // oldest first
  qint64 m_uploadBytes = 0;
  QList<QPair<QString, PageMaker>> m_pageMakers;
  Guard m_guard;
  QStringList m_open;
};

// Areas, one file each (methods_<area>.cpp); all_methods.cpp lists them.
void registerCoreMethods(Registry &r);          // api.*, the shared wrappers' methods
void registerAccountMethods(Registry &r);       // admin.*, captcha.*
void registerSitePackMethods(Registry &r);      // app.*
void registerServerMethods(Registry &r);        // host.*, the status stream
void registerKeyCdnMethods(Registry &r);        // ssh.*, rsa.make, cdn.*, bt.*
void registerAiAccountMethods(Registry &r);     // api.account.*, lan.search, ai.trans.lan
void registerInstallMethods(Registry &r);       // web.add, ad.search
void registerWebsiteMethods(Registry &r);       // web.* of the website list
void registerWebsiteEditMethods(Registry &r);   // web.edit, web.admin.reset
void registerWebsiteImportMethods(Registry &r); // host.web.search, web.import
void registerWebsiteFileMethods(Registry &r);   // host.file.search
void registerWebsiteExportMethods(Registry &r); // image.base64.get, web.export
void registerWebsiteGroupMethods(Registry &r);  // web.group.*
void registerCodeMethods(Registry &r);          // code.web.*, code.link.*, image.url.get
void registerWebRunMethods(Registry &r);        // web.sql.*, web.tdk.*
void registerAiBuildMethods(Registry &r);       // web.ai.build, ai.title.make, ai.check, script.history.*
void registerSeoMethods(Registry &r);           // seo.*
void registerArticleMethods(Registry &r);       // article.cate.*, article.get/save/delete, article.export.*
// The article editor's tools (article.title/desc/keyword(s).take, article.write, ai.trans,
// article.img.insert, article.code.insert) with the sample image album and snippet group they insert
// from; the media pages will own those tables.
void registerArticleToolMethods(Registry &r);
void registerAiWritingMethods(Registry &r); // article.write.add, article.publish.start
// The article list: article.search, article.task.*, article.code.insert.all, article.cate.set,
// article.publish.add, the imports (file.upload, file.excel.head, article.import.*, article.excel.demo).
void registerArticleListMethods(Registry &r);
void registerMediaMethods(Registry &r); // image.*, code.group.*, code.*, article.publish.*
// The snippet and image libraries: code.group.save/delete, code.search/update/delete/add,
// image.album.save/delete, image.search, image.keyword.set, image.delete, image.upload, and the
// uploaded pictures served under /upload/images/.
void registerMediaLibraryMethods(Registry &r);
void registerProductMethods(Registry &r);     // product.*
void registerKeywordMethods(Registry &r);     // article.keyword.*, the scheduled writing
void registerPublishTaskMethods(Registry &r); // article.publish.search/log/retry/delete
void registerAllMethods(Registry &r);

// Failed attempts per key (an account name), for a delay that grows with each failure: a wrong
// password slows the next attempts at that account down instead of locking it, so a stranger
// cannot lock its owner out. Thread safe; failures are forgotten `forgetAfterSecs` after the last.
class FailureThrottle {
public:
  FailureThrottle(int stepMs, int capMs, qint64 forgetAfterSecs = 15 * 60);
  // How long the next attempt at `key` waits: 0 without failures, then `stepMs` doubled per
  // further failure, at most `capMs`.
  int delayFor(const QString &key) const;
  void recordFailure(const QString &key);
  void clear(const QString &key);

private:
  struct Entry {
    int failures = 0;
    qint64 lastAt = 0;
  };
  void prune(qint64 now);
  mutable QMutex m_mutex;
  QHash<QString, Entry> m_entries;
  int m_stepMs;
  int m_capMs;
  qint64 m_forgetAfterSecs;
};

struct Options {
  quint16 port = 16898;       // 0 picks a free port
  QString databasePath;       // empty: the per-user data folder; ":memory:": a private
                              // temporary folder removed with the backend (tests)
  QString sharedKeyFile;      // the asset folder's configuration file with the shared key
                              // (backend.json); empty: $TARVIK_ASSET_DIR/backend.json
  bool openUserApi = false;   // "api.init" answers `open_user_api` true: the client sends a
                              // forgotten password to the maker's site instead of the local reset
  int workerThreads = 0;      // threads that run handlers; 0: 2 to 4 by the machine
  int loginDelayStepMs = 100; // delay after the first failed login of an account, doubled per failure
  int loginDelayCapMs = 5000; // the longest delay
  bool sampleData = false;    // a new database gets a few sample servers, websites, ad codes and
                              // link groups, so that a fresh start is not empty
  // The write-ahead log's bound: past it the log is folded into the database even while writers
  // go on, and a log that was emptied is cut back to it.
  qint64 logLimitBytes = 64LL * 1024 * 1024;
  HttpBounds http; // idle deadlines, the connection cap, the body rate and waits
};

// Settings a run of the stand-in takes from its environment (the library has no command line):
// TARVIK_STANDIN_OPEN_USER_API=1 sets `openUserApi`. A run (unlike a test) starts with
// `sampleData` on; TARVIK_STANDIN_SAMPLE_DATA=0 turns it off.
void applyEnvironment(Options &options);

// Folders the stand-in writes under its data folder (templates, exports, packs): readable only by
// the user, as the files it writes into them. The folder is made when missing (with its parents)
// and tightened when it exists; false when it cannot be made.
bool makePrivateFolder(const QString &path);

// Sets the process's allocator up for a backend that builds a large answer now and then: blocks of
// a megabyte and more are mapped on their own and go back to the system when freed, and free
// memory at the end of a thread's heap goes back at once. (glibc otherwise raises both bounds after
// the first large block is freed, and each thread's heap keeps up to twice that block.) A
// process-wide setting, made by each executable's `main`: norvane's calls this, and the
// application makes the same setting for its own process, into which it loads the backend library.
void returnFreedMemoryPromptly();

// <generic data folder>/tarvik-standin/standin.sqlite, shared by the executable and the library.
QString defaultDatabasePath();
// The "shared_key" of a backend.json file; empty when the file or key is missing.
QString readSharedKey(const QString &file);
// The stand-in's own key file beside a database: "<folder of databasePath>/standin.key".
QString secretKeyPath(const QString &databasePath);

class Backend : public QObject {
  Q_OBJECT
public:
  explicit Backend(Options options, QObject *parent = nullptr);
  ~Backend() override;

  // Opens the database (creating the data folder 0700, the database 0600 and the own key),
  // creates the schema, runs the migrations, starts the workers and listens on 127.0.0.1.
  // Returns the bound port, 0 on failure.
  quint16 start();
  quint16 port() const;
  // Stops listening and closes the status streams; the database stays open, with its write-ahead
  // log folded in and emptied (waiting a moment for a reader or writer still at work). A call over
  // many records that still runs ends after its current batch, as it does when the backend goes.
  void stop();
  // Set by `stop` and as the backend goes, until the next `start`: calls over many records end
  // between two batches (the batches committed stay) rather than holding the stop up.
  bool stopping() const;

  // The methods, schema, statics and status provider; all areas are registered at construction.
  // Tests may add to it before start() and replace methods at any time.
  Registry &registry();
  const Options &options() const;

  // Handles one request map on the calling thread, as the HTTP route does on a worker (tests call
  // it directly too). A deferred request is run again after its delay.
  Json handle(const Json &request);

  // The database connection of the calling thread (each thread has its own, opened on first use).
  QSqlDatabase database() const;
  QString sharedKey() const;
  bool initialised() const;
  // The folder that holds the database and the own key.
  QString dataFolder() const;

  // The session key of the current login (the second part of the `uni_key` handed out by
  // "admin.auth" / "admin.login"). Empty while nobody is logged in. Prefer `Call::sessionKey`.
  QString sessionKey() const;
  void setSessionKey(const QString &key);
  // Set by "api.init"; until then every method but "api.init", "api.pid.get" and "api.exit"
  // answers code 17.
  void markInitialised();

  // Secrets at rest: AES-256-GCM under the stand-in's own key (random nonce, Base64). The empty
  // text seals to the empty text; unseal gives nullopt for anything it cannot open.
  QString seal(const QString &plain) const;
  std::optional<QString> unseal(const QString &sealed) const;

  // Failed logins per account.
  FailureThrottle &loginThrottle();

  // State an area keeps for the backend's life under `name` (a cache of what it reads often),
  // made by `make` on first use. Thread safe; the state itself guards its own changes.
  std::shared_ptr<void> areaState(const QString &name, const std::function<std::shared_ptr<void>()> &make);

  // Encrypts a text for the client: AES-CBC, PKCS7, key = `key`'s bytes, IV = its first 16,
  // two throw-away leading characters, Base64.
  static QString encryptForClient(const QString &plain, const QString &key);
  // The inverse (the client's decryption): nullopt when anything fails.
  static std::optional<QString> decryptFromClient(const QString &cipher, const QString &key);

Q_SIGNALS:
  // "api.exit" was answered; emitted shortly after the answer went out.
  void exitRequested();

public:
  struct Impl;

private:
  std::unique_ptr<Impl> d;
};

// Secrets sealed by earlier versions with the shared key, re-sealed under the own key by the
// migrations of the areas that keep them. `table` and `column` are the area's own names.
enum class LegacySecret {
  ClientCipher, // Backend::encryptForClient with the shared key
  SharedSeal,   // AES-256-GCM under SHA-256(shared key + "|stored-secrets")
};
void resealLegacyColumn(Call &call, const QString &table, const QString &column, LegacySecret format);

// AES-256-GCM with a 32-byte key: Base64 of nonce, tag and cipher text; empty when it fails.
QString sealWith(const QByteArray &key, const QString &plain);
std::optional<QString> unsealWith(const QByteArray &key, const QString &sealed);
// The key of `LegacySecret::SharedSeal`.
QByteArray legacySealingKey(const QString &sharedKey);

} // namespace standin

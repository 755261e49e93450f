#pragma once

// The key order of requests as they go over the wire, for the tables that pin every wrapper's
// order: each wrapper is sent through the real client to a recording loopback backend, and its
// parts are read back independently of the stand-in's own parser.

#include "core/base/json.h"
#include "support/form_reader.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class FakeBackend;

// The top-level keys of a request in the order of its parts: a list's repeated parts and a map's
// bracketed parts ("api[key]", "ids") count once, under their key.
QStringList wireKeys(const QList<ReadPart> &parts);
// The parts as one map, key by key in the order they came: a key sent once holds its text (a file
// part its file name), a repeated key the list of its texts, a bracketed key ("api[key]",
// "cate_list[0][path]") a map of what its brackets name, built the same way.
tarvik::Json wireForm(const QList<ReadPart> &parts);

// The keys of a request map as the backend received it, in order, without the "access_token" the
// client adds to every request of a signed-in session.
QStringList sentKeys(const tarvik::Json &request);

// A backend on loopback that answers every method with code 0 and records what it was sent, and
// the client pointed at it with a known configuration and a token in a temporary settings store,
// so that each wrapper sends exactly one request.
class WireRecorder {
public:
  WireRecorder();
  ~WireRecorder();

  // Sends one wrapper's request and returns its parts as the backend read them (with the trailing
  // "access_token" the client adds); nothing when no request or more than one went out.
  std::optional<QList<ReadPart>> partsOf(const std::function<QCoro::Task<tarvik::Json>()> &send);
  // The keys of partsOf(), in order; empty when it gave nothing.
  QStringList keysOf(const std::function<QCoro::Task<tarvik::Json>()> &send);

private:
  struct State;
  std::unique_ptr<State> d;
};

// One wrapper's request, sent with every optional value given so that each key shows on the wire.
using WireSender = std::function<QCoro::Task<tarvik::Json>()>;

// The table that pins the key order of an area's wrappers. In the `_data` slot call
// `keyOrderColumns()` and one row function per wrapper; in the test slot `checkKeyOrder(senders)`
// with the wrappers by row name. Each row states the keys as the backend reads them and, when it
// gives `values` (a JSON object), what some of those keys hold, in the shape of wireForm():
// R"({"method":"article.get","article_id":"3","ids":["1","2"],"api":{"key":"k"}})".
void keyOrderColumns();
// A request that leads with "method": `keys` are those after it. The token the client adds
// comes last unless `keys` place it (file parts go after every text part).
void keyOrderRow(const char *name, const QStringList &keys, const char *values = nullptr);
// A form that sends "method" among its own keys: `keys` hold it where it goes; the token follows.
void keyOrderRowMethodPlaced(const char *name, const QStringList &keys, const char *values = nullptr);
// Sends the row's wrapper once through a WireRecorder and compares the keys read, then the values
// the row gives.
void checkKeyOrder(const QHash<QString, WireSender> &senders);

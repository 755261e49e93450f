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

class FakeBackend;

// The top-level keys of a request in the order of its parts: a list's repeated parts and a map's
// bracketed parts ("api[key]", "ids") count once, under their key.
QStringList wireKeys(const QList<ReadPart> &parts);

// The keys of a request map as the backend received it, in order, without the "access_token" the
// client adds to every request of a signed-in session.
QStringList sentKeys(const tarvik::Json &request);
// The values of those keys in the same order, as one compact JSON array.
QString sentValues(const tarvik::Json &request);

// A backend on loopback that answers every method with code 0 and records what it was sent, and
// the client pointed at it with a known configuration and a token in a temporary settings store,
// so that each wrapper sends exactly one request.
class WireRecorder {
public:
  WireRecorder();
  ~WireRecorder();

  // Sends one wrapper's request and returns its keys as the backend read them (with the trailing
  // "access_token" the client adds); empty when nothing or more than one request went out.
  QStringList keysOf(const std::function<QCoro::Task<tarvik::Json>()> &send);

private:
  struct State;
  std::unique_ptr<State> d;
};

// One wrapper's request, sent with every optional value given so that each key shows on the wire.
using WireSender = std::function<QCoro::Task<tarvik::Json>()>;

// The table that pins the key order of an area's wrappers. In the `_data` slot call
// `keyOrderColumns()` and one row function per wrapper; in the test slot `checkKeyOrder(senders)`
// with the wrappers by row name. Each row states the keys as the backend reads them.
void keyOrderColumns();
// A request that leads with "method": `keys` are those after it. The token the client adds
// comes last unless `keys` place it (file parts go after every text part).
void keyOrderRow(const char *name, const QStringList &keys);
// A form that sends "method" among its own keys: `keys` hold it where it goes; the token follows.
void keyOrderRowMethodPlaced(const char *name, const QStringList &keys);
// Sends the row's wrapper once through a WireRecorder and compares the keys read.
void checkKeyOrder(const QHash<QString, WireSender> &senders);

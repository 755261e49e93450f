#pragma once

// The key order of requests as they go over the wire, for the tables that pin every wrapper's
// order: each wrapper is sent through the real client to a recording loopback backend, and its
// parts are read back independently of the stand-in's own parser.

#include "core/base/json.h"
#include "support/form_reader.h"

#include <QCoro/QCoroTask>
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

#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace tarvik {

// One piece of work that keeps the loading overlay's spinner up while it lives. Scopes are
// counted: the spinner stays while any scope lives and goes when the last one ends, in whatever
// order they end. The scope is an object of its own, not a member of the page that made it, so a
// request's spinner is settled even when its page or dialog is gone before the answer comes.
// A toast shown meanwhile (an unread failure) is never wiped by a scope ending; when it is
// tapped away while work still runs, the spinner comes back. After kBusyCancelAfterMs the
// spinner offers 取消, which aborts the running requests (their callers get the code-101
// answer that says so).
class BusyScope {
public:
  explicit BusyScope(const QString &status = {});
  ~BusyScope();
  BusyScope(const BusyScope &) = delete;
  BusyScope &operator=(const BusyScope &) = delete;

  // The text under the spinner while this is the newest scope.
  void setStatus(const QString &status);

private:
  quint64 m_id;
};

// How many scopes live now (the spinner shows while this is above 0).
int busyCount();

// How a failed answer is told: most pages use the error toast, a few the notice toast.
enum class FailureToast { Error, Notice };

// The one road for a request started by the user: runs `request` under a BusyScope with `status`,
// then settles it. A failure shows the answer's `msg` as an error toast, also when the caller has
// gone meanwhile; a success leaves no trace in the overlay. Returns the answer either way.
QCoro::Task<Json> runBusy(QCoro::Task<Json> request, QString status);
QCoro::Task<Json> runBusy(QCoro::Task<Json> request);
QCoro::Task<Json> runBusy(QCoro::Task<Json> request, QString status, FailureToast toast);

// runBusy for callers that only go on after a success: the answer on success, nothing after a
// failure (whose message is then on screen).
QCoro::Task<std::optional<Json>> runAction(QCoro::Task<Json> request, QString status);
QCoro::Task<std::optional<Json>> runAction(QCoro::Task<Json> request);

// For the few requests a page sends without the spinner (the server list's deletions): the answer
// on success; after a failure, nothing, with the answer's `msg` shown as an error toast (also
// when the caller has gone meanwhile).
QCoro::Task<std::optional<Json>> runQuietly(QCoro::Task<Json> request);

} // namespace tarvik

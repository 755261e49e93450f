#pragma once

#include "core/base/answer_decoding.h"
#include "core/base/json.h"
#include "core/base/multipart.h"

#include <QCoro/QCoroTask>
#include <chrono>

namespace tarvik {

// The one road to the backend. Adds the stored access token to its own copy of `request`, posts
// it, initialises the backend when needed and hands back the answer text; a transport failure is
// a code-101 answer. The map is taken by value: a caller's map may be gone by the time a request
// that outlived its page resumes. All requests share one network client (kept-alive connections,
// no proxy, no time-out but a quiet poll's, below).
QCoro::Task<QString> sendApiRequest(Json request);

// While one lives, requests that start on this thread are a quiet poll's (a page's periodic
// refresh, which shows no overlay and so offers no 取消), or another request whose waiter stops
// waiting after a while (the exit road): each gives up after `timeout` with the code-101 answer
// "网络连接失败01:Timeout : <method>", so that a backend that never answers one does not hold the
// poll for good. Coroutines start at once, so the requests a tick starts before
// its first wait are covered; the scope ends with the statement that started them.
class PollRequestScope {
public:
  explicit PollRequestScope(std::chrono::milliseconds timeout);
  ~PollRequestScope();
  PollRequestScope(const PollRequestScope &) = delete;
  PollRequestScope &operator=(const PollRequestScope &) = delete;

private:
  std::chrono::milliseconds m_previous;
};

// The same road for callers that want the answer map: the body is decoded once, straight from its
// bytes. What every request wrapper uses.
QCoro::Task<Json> callApi(Json request);

// Aborts every request still waiting for its answer, including those waiting for an "api.init"
// to finish; each caller gets the code-101 answer "网络连接失败01:Cancelled : <method>". The
// overlay's cancel control uses it for a backend that never answers. Returns how many requests
// were running on the wire.
int abortRunningRequests();

// How many requests are under way: sent, or waiting for the "api.init" they need, and not yet
// handed back to their caller. The application never reads it; a test waits for 0 before it stops
// the backend, so that no request a page started outlives the test.
int requestsInFlight();

// A request map holding only its `method`; wrappers add their keys after it.
Json apiRequest(const char *method);
// A request map with one key after its `method`.
Json apiRequest(const char *method, const char *key, Json value);

// A request whose keys are the form's as they stand, then `method`, then the keys of `trailing` in
// their order (a form key that `trailing` sets again goes to the end with it). The form's own
// `method` and `access_token` are dropped: the client adds the token.
Json formRequest(const Json &form, const char *method, Json trailing = Json::object());

// The answer of a check made before sending: code "-1" with `msg`, handed back as a finished task
// so that a wrapper can return it where it would return the request.
Json localRefusal(const QString &msg);
QCoro::Task<Json> readyAnswer(Json answer);

// True when the answer's top-level `code` is 0.
bool isSuccess(const Json &answer);
QString answerMessage(const Json &answer);

} // namespace tarvik

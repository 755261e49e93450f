#include "core/base/api_client.h"

#include "core/base/app_state.h"
#include "core/base/session.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace tarvik {

namespace {

// How often one request may be initialised and resent before the caller gets a failure answer.
constexpr int kMaxInitRounds = 3;

struct ClientState {
  // Replies still waiting for their answer, so that a cancel can reach them.
  QList<QPointer<QNetworkReply>> running;
  // Raised by every cancel: a request that was under way across one gives up at its next step.
  quint64 cancels = 0;
  // The one "api.init" that overlapping requests share, and who waits for it.
  bool initRunning = false;
  quint64 initsDone = 0;
  std::vector<std::coroutine_handle<>> initWaiters;
  // Exchanges begun and not yet ended (an "api.init" counts beside the request that needs it).
  int inFlight = 0;
};

ClientState &state()
{
  static ClientState instance;
  return instance;
}

// The time-out of the requests that start now: a quiet poll's, or none (0).
thread_local std::chrono::milliseconds pollTimeout{0};

// One client for every request: its connections are kept alive between requests, and its network
// thread is started once. It lives as long as the application object.
QNetworkAccessManager *networkClient()
{
  static QPointer<QNetworkAccessManager> client;
  if (!client) {
    client = new QNetworkAccessManager(QCoreApplication::instance());
    // The backend is always on loopback; a system proxy would swallow that traffic.
    client->setProxy(QNetworkProxy::NoProxy);
  }
  return client;
}

// Suspends until the shared "api.init" has ended.
struct InitWaiter {
  bool await_ready() const noexcept { return !state().initRunning; }
  void await_suspend(std::coroutine_handle<> waiting) { state().initWaiters.push_back(waiting); }
  void await_resume() const noexcept {}
};

void wakeInitWaiters()
{
  std::vector<std::coroutine_handle<>> waiters;
  waiters.swap(state().initWaiters);
  // Resumed from the event loop, not from inside the initialisation that just ended.
  for (std::coroutine_handle<> waiting : waiters) {
    if (QCoreApplication::instance())
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    else
      waiting.resume();
  }
}

Json transportFailure(const QString &kind, const QString &method)
{
  return localAnswer(101, QStringLiteral("网络连接失败01:") + kind + QStringLiteral(" : ") + method);
}

Json cancelled(const QString &method)
{
  return transportFailure(QStringLiteral("Cancelled"), method);
}

// What one exchange gave.
struct Received {
  DecodedAnswer decoded;
  bool failed = false; // a local answer: the exchange failed or never started
};

Received failure(Json answer)
{
  return Received{DecodedAnswer{std::move(answer), std::nullopt}, true};
}

bool asksForInit(const Json &answer)
{
  const Json &code = jsonAt(answer, "code");
  return code.is_number() && code.get<double>() == 17;
}

void addAccessToken(Json &request)
{
  if (!request.is_object())
    return;
  if (const auto token = Session::instance()->token())
    request["access_token"] = toStd(*token);
}

// One POST of an encoded map; with a time-out above 0, aborted when it has not ended by then.
QCoro::Task<Received> postOnce(MultipartBody body, QString method, std::chrono::milliseconds timeout)
{
  QNetworkRequest httpRequest(QUrl(backendBaseUrl + QStringLiteral("/api_v1")));
  httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, body.contentType);
  httpRequest.setHeader(QNetworkRequest::ContentLengthHeader, body.device->size());
  httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  httpRequest.setTransferTimeout(0);

  MultipartDevice *device = body.device.get();
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(networkClient()->post(httpRequest, device),
                                                                  [](QNetworkReply *r) { r->deleteLater(); });
  body.device.release()->setParent(reply.get()); // read until the reply is done
  state().running.append(reply.get());
  auto timedOut = std::make_shared<bool>(false);
  if (timeout.count() > 0) {
    QNetworkReply *waiting = reply.get();
    QTimer::singleShot(timeout, waiting, [waiting, timedOut] {
      if (waiting->isRunning()) {
        *timedOut = true;
        waiting->abort();
      }
    });
  }
  co_await reply.get();
  state().running.removeAll(reply.get());

  if (reply->error() != QNetworkReply::NoError) {
    if (*timedOut)
      co_return failure(transportFailure(QStringLiteral("Timeout"), method));
    if (reply->error() == QNetworkReply::OperationCanceledError)
      co_return failure(cancelled(method));
    if (!device->failedFileName().isEmpty())
      co_return failure(localAnswer(-1, device->errorString()));
    const char *kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    co_return failure(transportFailure(kind ? QString::fromLatin1(kind) : QStringLiteral("UnknownError"), method));
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status < 200 || status > 299)
    co_return failure(transportFailure(QStringLiteral("HttpStatus%1").arg(status), method));
  co_return Received{decodeAnswerBody(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString())};
}

QCoro::Task<Received> exchange(Json request, bool mayInitialise);

// Sends {"method": "api.init", "agent_id": 1000}. It may not start an initialisation of its own:
// it would loop on itself; the request it serves keeps the count.
QCoro::Task<Json> sendApiInit()
{
  Json request = Json::object();
  request["method"] = "api.init";
  request["agent_id"] = 1000;
  Received received = co_await exchange(std::move(request), false);
  co_return std::move(received.decoded.answer);
}

// Runs the shared "api.init", or waits for the one already running.
QCoro::Task<void> initialiseShared()
{
  if (state().initRunning) {
    co_await InitWaiter{};
    co_return;
  }
  state().initRunning = true;
  const Json init = co_await sendApiInit();
  const Json &config = jsonAt(init, "config");
  if (config.is_object())
    GlobalState::backendConfig = config;
  state().initRunning = false;
  ++state().initsDone;
  wakeInitWaiters();
}

// Counts one exchange from its start until its coroutine ends, however it ends.
struct InFlight {
  InFlight() { ++state().inFlight; }
  ~InFlight() { --state().inFlight; }
  InFlight(const InFlight &) = delete;
  InFlight &operator=(const InFlight &) = delete;
};

QCoro::Task<Received> exchange(Json request, bool mayInitialise)
{
  const InFlight counted;
  const QString method = jsonText(jsonAt(request, "method"));
  const bool isInit = method == QLatin1String("api.init");
  const quint64 cancels = state().cancels;
  const std::chrono::milliseconds timeout = pollTimeout; // read before the first wait
  for (int round = 0;; ++round) {
    addAccessToken(request);
    const quint64 initsBefore = state().initsDone;
    // Encoded anew for every round: the token may have changed, and file parts are read again.
    MultipartBody body = encodeMultipart(request);
    if (!body.ok)
      co_return failure(localAnswer(-1, body.error));
    Received received = co_await postOnce(std::move(body), method, timeout);
    if (received.failed)
      co_return received;

    const bool needInit = (GlobalState::backendConfig.empty() && !isInit) || asksForInit(received.decoded.answer);
    if (!needInit || !mayInitialise)
      co_return received;
    if (round >= kMaxInitRounds)
      co_return failure(localAnswer(17, QStringLiteral("后端服务初始化失败，请稍后重试。")));

    // An initialisation that ended after this request went out may already be what it lacked.
    if (state().initRunning || state().initsDone == initsBefore)
      co_await initialiseShared();
    if (state().cancels != cancels)
      co_return failure(cancelled(method));
  }
}

} // namespace

PollRequestScope::PollRequestScope(std::chrono::milliseconds timeout) : m_previous(pollTimeout)
{
  pollTimeout = timeout;
}

PollRequestScope::~PollRequestScope()
{
  pollTimeout = m_previous;
}

int abortRunningRequests()
{
  ++state().cancels;
  const QList<QPointer<QNetworkReply>> replies = state().running;
  int aborted = 0;
  for (const QPointer<QNetworkReply> &reply : replies) {
    if (reply && reply->isRunning()) {
      reply->abort();
      ++aborted;
    }
  }
  return aborted;
}

int requestsInFlight()
{
  return state().inFlight;
}

QCoro::Task<QString> sendApiRequest(Json request)
{
  const Received received = co_await exchange(std::move(request), true);
  co_return answerText(received.decoded);
}

QCoro::Task<Json> callApi(Json request)
{
  Received received = co_await exchange(std::move(request), true);
  co_return std::move(received.decoded.answer);
}

bool isSuccess(const Json &answer)
{
  const Json &code = jsonAt(answer, "code");
  return code.is_number() && code.get<double>() == 0;
}

QString answerMessage(const Json &answer)
{
  return jsonText(jsonAt(answer, "msg"));
}

Json apiRequest(const char *method)
{
  Json map = Json::object();
  map["method"] = method;
  return map;
}

Json apiRequest(const char *method, const char *key, Json value)
{
  Json map = apiRequest(method);
  map[key] = std::move(value);
  return map;
}

Json formRequest(const Json &form, const char *method, Json trailing)
{
  Json request = Json::object();
  if (form.is_object())
    for (auto it = form.begin(); it != form.end(); ++it)
      if (it.key() != "method" && it.key() != "access_token" && !trailing.contains(it.key()))
        request[it.key()] = it.value();
  request["method"] = method;
  for (auto it = trailing.begin(); it != trailing.end(); ++it)
    request[it.key()] = std::move(it.value());
  return request;
}

Json localRefusal(const QString &msg)
{
  return Json{{"code", "-1"}, {"msg", msg.toStdString()}};
}

QCoro::Task<Json> readyAnswer(Json answer)
{
  co_return answer;
}

} // namespace tarvik

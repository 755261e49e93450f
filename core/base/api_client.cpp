#include "core/base/api_client.h"

#include "core/base/app_state.h"
#include "core/base/settings_store.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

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
};

ClientState &state()
{
  static ClientState instance;
  return instance;
}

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
      QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    else
      waiting.resume();
  }
}

Json localAnswer(int code, const QString &msg)
{
  Json answer = Json::object();
  answer["code"] = code;
  answer["msg"] = toStd(msg);
  return answer;
}

Json transportFailure(const QString &kind, const QString &method)
{
  return localAnswer(101, QStringLiteral("网络连接失败01:") + kind + QStringLiteral(" : ") + method);
}

Json cancelled(const QString &method)
{
  return transportFailure(QStringLiteral("Cancelled"), method);
}

Json formatFailure()
{
  return localAnswer(-1, QStringLiteral("返回数据格式错误"));
}

// The answer map of a body taken as it came; the same as decoding its text form.
Json decodeAnswerBytes(const QByteArray &raw)
{
  Json answer = parseJson(raw);
  if (answer.is_discarded() && !raw.isValidUtf8())
    answer = parseJson(QString::fromUtf8(raw).toUtf8()); // broken sequences replaced, as in its text
  return answer.is_object() ? answer : formatFailure();
}

// What one exchange gave: the answer map, and the answer text where it is not the map's compact form.
struct Received {
  Json answer;                    // always an object
  std::optional<QByteArray> text; // the body as it came, or the compact form of a JSON body that is no object
  bool failed = false;            // a local answer: the exchange failed or never started
};

Received failure(Json answer)
{
  return Received{std::move(answer), std::nullopt, true};
}

QString textOf(const Received &received)
{
  return received.text ? QString::fromUtf8(*received.text) : toQString(received.answer.dump());
}

bool asksForInit(const Json &answer)
{
  const Json &code = jsonAt(answer, "code");
  return code.is_number() && code.get<double>() == 17;
}

void addAccessToken(Json &request)
{
  SettingsStore *store = GlobalState::settingsStore;
  if (!store || !request.is_object())
    return;
  if (const auto token = store->readText(QStringLiteral("access_token")))
    request["access_token"] = toStd(*token);
}

// The body decoded once. A body marked as JSON becomes the map it holds (its text is the compact
// form); any other body, or one that does not decode, is taken as it came.
Received receive(const QByteArray &raw, const QString &contentType)
{
  if (contentType.contains(QLatin1String("json"), Qt::CaseInsensitive)) {
    Json decoded = parseJson(raw);
    if (decoded.is_object())
      return Received{std::move(decoded), std::nullopt, false};
    if (!decoded.is_discarded())
      return Received{formatFailure(), QByteArray::fromStdString(decoded.dump()), false};
  }
  return Received{decodeAnswerBytes(raw), raw, false};
}

// One POST of the map.
QCoro::Task<Received> postOnce(const Json &request)
{
  const QString method = jsonText(jsonAt(request, "method"));
  MultipartBody body = encodeMultipart(request);
  if (!body.ok)
    co_return failure(localAnswer(-1, body.error));

  QNetworkRequest httpRequest(QUrl(backendBaseUrl + QStringLiteral("/api_v1")));
  httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, body.contentType);
  httpRequest.setHeader(QNetworkRequest::ContentLengthHeader, body.device->size());
  httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  httpRequest.setTransferTimeout(0);

  MultipartDevice *device = body.device.get();
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
      networkClient()->post(httpRequest, device), [](QNetworkReply *r) { r->deleteLater(); });
  body.device.release()->setParent(reply.get()); // read until the reply is done
  state().running.append(reply.get());
  co_await reply.get();
  state().running.removeAll(reply.get());

  if (reply->error() != QNetworkReply::NoError) {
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
  co_return receive(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString());
}

QCoro::Task<Received> exchange(Json &request, bool mayInitialise);

QCoro::Task<Json> initApiImpl(bool mayInitialise)
{
  Json request = Json::object();
  request["method"] = "api.init";
  request["agent_id"] = 1000;
  const Received received = co_await exchange(request, mayInitialise);
  co_return received.answer;
}

// Runs the shared "api.init", or waits for the one already running.
QCoro::Task<void> initialiseShared()
{
  if (state().initRunning) {
    co_await InitWaiter{};
    co_return;
  }
  state().initRunning = true;
  // An "api.init" sent to initialise may not start an initialisation of its own: it would loop
  // on itself; the request it serves keeps the count.
  const Json init = co_await initApiImpl(false);
  const Json &config = jsonAt(init, "config");
  if (config.is_object())
    GlobalState::backendConfig = config;
  state().initRunning = false;
  ++state().initsDone;
  wakeInitWaiters();
}

QCoro::Task<Received> exchange(Json &request, bool mayInitialise)
{
  const QString method = jsonText(jsonAt(request, "method"));
  const bool isInit = method == QLatin1String("api.init");
  const quint64 cancels = state().cancels;
  for (int round = 0;; ++round) {
    addAccessToken(request);
    const quint64 initsBefore = state().initsDone;
    Received received = co_await postOnce(request);
    if (received.failed)
      co_return received;

    const bool needInit = (GlobalState::backendConfig.empty() && !isInit) || asksForInit(received.answer);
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

QCoro::Task<QString> sendApiRequest(Json &request)
{
  const Received received = co_await exchange(request, true);
  co_return textOf(received);
}

QCoro::Task<Json> callApi(Json request)
{
  Received received = co_await exchange(request, true);
  co_return std::move(received.answer);
}

QCoro::Task<Json> initApi()
{
  co_return co_await initApiImpl(true);
}

Json decodeAnswer(const QString &text)
{
  Json answer = parseJson(text.toUtf8());
  return answer.is_object() ? answer : formatFailure();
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

} // namespace tarvik

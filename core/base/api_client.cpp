#include "core/base/api_client.h"

#include "core/base/app_state.h"
#include "core/base/settings_store.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>

#include <cmath>
#include <memory>

namespace tarvik {

namespace {

// How often one request may be initialised and resent before the caller gets a failure answer.
constexpr int kMaxInitRounds = 3;

// Replies still waiting for their answer, so that a cancel can reach them.
QList<QPointer<QNetworkReply>> &runningReplies()
{
  static QList<QPointer<QNetworkReply>> replies;
  return replies;
}

struct Part {
  QString name;
  Json value; // a scalar, or a file value
};

void walk(const QString &path, const Json &value, QList<Part> &texts, QList<Part> &files)
{
  if (isFileValue(value)) {
    files.append({path, value});
  } else if (value.is_array()) {
    int index = 0;
    for (const Json &element : value) {
      if (isFileValue(element) || !element.is_structured())
        walk(path, element, texts, files);
      else
        walk(path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']'), element, texts, files);
      ++index;
    }
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      walk(path + QLatin1Char('[') + toQString(it.key()) + QLatin1Char(']'), it.value(), texts, files);
  } else {
    texts.append({path, value});
  }
}

// A name inside a quoted header parameter: quotes and line breaks would end the header early, so
// they are escaped the way browsers do it; brackets and everything else go through as written.
QByteArray headerName(const QString &name)
{
  QByteArray bytes = name.toUtf8();
  bytes.replace('"', "%22");
  bytes.replace('\r', "%0D");
  bytes.replace('\n', "%0A");
  return bytes;
}

QByteArray makeBoundary()
{
  static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray boundary("----TarvikFormBoundary");
  auto *rng = QRandomGenerator::global();
  for (int i = 0; i < 24; ++i)
    boundary.append(alphabet[rng->bounded(int(sizeof(alphabet) - 1))]);
  return boundary;
}

QString failureText(int code, const QString &msg)
{
  Json answer = Json::object();
  answer["code"] = code;
  answer["msg"] = toStd(msg);
  return toQString(answer.dump());
}

QString transportFailure(const QString &kind, const QString &method)
{
  return failureText(101, QStringLiteral("网络连接失败01:") + kind + QStringLiteral(" : ") + method);
}

bool asksForInit(const QString &answerText)
{
  const Json answer = Json::parse(toStd(answerText), nullptr, false);
  if (!answer.is_object())
    return false;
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

// One POST of the map. `ok` false means the HTTP exchange failed and `text` is the code-101 answer.
struct Exchange {
  bool ok = false;
  QString text;
};

QCoro::Task<Exchange> postOnce(const Json &request)
{
  const QString method = jsonText(jsonAt(request, "method"));
  MultipartBody body = encodeMultipart(request);
  if (!body.ok)
    co_return Exchange{false, failureText(-1, body.error)};

  auto manager = std::make_unique<QNetworkAccessManager>();
  // The backend is always on loopback; a system proxy would swallow that traffic.
  manager->setProxy(QNetworkProxy::NoProxy);
  QNetworkRequest httpRequest(QUrl(backendBaseUrl + QStringLiteral("/api_v1")));
  httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, body.contentType);
  httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  httpRequest.setTransferTimeout(0);

  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
      manager->post(httpRequest, body.body), [](QNetworkReply *r) { r->deleteLater(); });
  runningReplies().append(reply.get());
  co_await reply.get();
  runningReplies().removeAll(reply.get());

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError) {
    const char *kind = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    co_return Exchange{false, transportFailure(kind ? QString::fromLatin1(kind) : QStringLiteral("UnknownError"), method)};
  }
  if (status < 200 || status > 299)
    co_return Exchange{false, transportFailure(QStringLiteral("HttpStatus%1").arg(status), method)};

  const QByteArray raw = reply->readAll();
  const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
  if (contentType.contains(QLatin1String("json"), Qt::CaseInsensitive)) {
    const Json decoded = Json::parse(raw.constBegin(), raw.constEnd(), nullptr, false);
    if (!decoded.is_discarded())
      co_return Exchange{true, toQString(decoded.dump())};
  }
  co_return Exchange{true, QString::fromUtf8(raw)};
}

QCoro::Task<QString> sendWithInit(Json &request, bool mayInitialise);

QCoro::Task<Json> initApiImpl(bool mayInitialise)
{
  Json request = Json::object();
  request["method"] = "api.init";
  request["agent_id"] = 1000;
  co_return decodeAnswer(co_await sendWithInit(request, mayInitialise));
}

QCoro::Task<QString> sendWithInit(Json &request, bool mayInitialise)
{
  const bool isInit = jsonText(jsonAt(request, "method")) == QLatin1String("api.init");
  for (int round = 0;; ++round) {
    addAccessToken(request);
    const Exchange exchange = co_await postOnce(request);
    if (!exchange.ok)
      co_return exchange.text;

    const bool needInit = (GlobalState::backendConfig.empty() && !isInit) || asksForInit(exchange.text);
    if (!needInit || !mayInitialise)
      co_return exchange.text;
    if (round >= kMaxInitRounds)
      co_return failureText(17, QStringLiteral("后端服务初始化失败，请稍后重试。"));

    // An "api.init" sent to initialise may not start an initialisation of its own: it would loop
    // on itself; the request it serves keeps the count.
    const Json init = co_await initApiImpl(false);
    const Json &config = jsonAt(init, "config");
    if (config.is_object())
      GlobalState::backendConfig = config;
  }
}

} // namespace

QString partText(const Json &scalar)
{
  if (scalar.is_null())
    return {};
  if (scalar.is_string())
    return toQString(scalar.get<std::string>());
  if (scalar.is_boolean())
    return scalar.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  if (scalar.is_number_float()) {
    const double d = scalar.get<double>();
    if (std::isnan(d))
      return QStringLiteral("NaN");
    if (std::isinf(d))
      return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The writer prints the shortest text that reads back as the same double and keeps ".0".
    return toQString(scalar.dump());
  }
  return toQString(scalar.dump());
}

MultipartBody encodeMultipart(const Json &request)
{
  MultipartBody out;
  out.boundary = makeBoundary();
  out.contentType = "multipart/form-data; boundary=" + out.boundary;

  QList<Part> texts;
  QList<Part> files;
  if (request.is_object()) {
    for (auto it = request.begin(); it != request.end(); ++it)
      walk(toQString(it.key()), it.value(), texts, files);
  }

  const QByteArray dash = "--" + out.boundary;
  for (const Part &part : texts) {
    out.body += dash + "\r\nContent-Disposition: form-data; name=\"" + headerName(part.name) + "\"\r\n\r\n";
    out.body += partText(part.value).toUtf8();
    out.body += "\r\n";
  }
  for (const Part &part : files) {
    QFile file(fileValuePath(part.value));
    if (!file.open(QIODevice::ReadOnly)) {
      out.ok = false;
      out.error = QStringLiteral("无法读取文件：%1").arg(fileValueName(part.value));
      out.body.clear();
      return out;
    }
    out.body += dash + "\r\nContent-Disposition: form-data; name=\"" + headerName(part.name) + "\"; filename=\""
        + headerName(fileValueName(part.value)) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    out.body += file.readAll();
    out.body += "\r\n";
  }
  out.body += dash + "--\r\n";
  return out;
}

int abortRunningRequests()
{
  const QList<QPointer<QNetworkReply>> replies = runningReplies();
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
  co_return co_await sendWithInit(request, true);
}

QCoro::Task<Json> initApi()
{
  co_return co_await initApiImpl(true);
}

Json decodeAnswer(const QString &text)
{
  Json answer = Json::parse(toStd(text), nullptr, false);
  if (answer.is_object())
    return answer;
  Json failure = Json::object();
  failure["code"] = -1;
  failure["msg"] = "返回数据格式错误";
  return failure;
}

QCoro::Task<Json> callApi(Json request)
{
  co_return decodeAnswer(co_await sendApiRequest(request));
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

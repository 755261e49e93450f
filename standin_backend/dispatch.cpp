// From a request to its answer: the checks every method goes through, and the road of an HTTP
// request from the server's thread to a worker and back.

#include "standin_backend/backend_impl.h"

#include <QTimer>

namespace standin {

// An HTTP request on its way through the workers. Parsing, the access check, folding and the
// handler run in that order, on whichever worker holds the job; a deferred job comes back later.
struct HttpJob {
  // Declared first, so that it goes last: the body's share of the budget is given back once what
  // the body became has gone.
  std::shared_ptr<void> bodyShare;
  quint64 id = 0;
  QByteArray contentType;
  QByteArray body; // an x-www-form-urlencoded body until it is parsed
  QList<FormPart> parts;
  Json request;
  WorkerPool::Lane lane = WorkerPool::Lane::Quick;
  bool parsed = false;
  bool admitted = false;
  bool folded = false;
  bool deferred = false;
  QString method; // once admitted
};

namespace {

// A call that answered this much, ran this long or ran on the slow lane is followed by a give-back
// of the memory it freed: a few milliseconds, against what such a call costs anyway.
constexpr qsizetype largeAnswerBytes = 1024 * 1024;
constexpr qint64 longCallMs = 50;

std::optional<QString> methodOf(const Json &request)
{
  const auto it = request.find("method");
  if (it == request.end() || !it->is_string() || it->get_ref<const std::string &>().empty())
    return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<Json> Backend::Impl::admission(Backend &backend, const Json &request, Call &call, QString *method)
{
  if (!request.is_object())
    return fail(BadRequestCode, QStringLiteral("请求格式错误"));
  const auto name = methodOf(request);
  if (!name)
    return fail(BadRequestCode, QStringLiteral("缺少参数: method"));
  *method = *name;
  if (!backend.initialised() && !worksBeforeInit(*name))
    return fail(NotInitialisedCode, QStringLiteral("接口未初始化，请重新连接"));
  if (!registry.method(*name))
    return fail(UnknownMethodCode, QStringLiteral("未知的接口: %1").arg(*name));
  const auto guard = registry.guard();
  if (guard && !skipsGuard(*name) && !registry.isOpen(*name))
    return guard(call);
  return std::nullopt;
}

Outcome Backend::Impl::run(Backend &backend, const Json &request, bool deferred, const QString &admitted)
{
  Call call{backend, request, backend.database()};
  call.deferred = deferred;
  QString method;
  try {
    // A request admitted on its method and token is not checked twice, unless its whole form
    // names another method than the one admitted.
    const auto named = methodOf(request);
    if (!admitted.isEmpty() && named == admitted)
      method = admitted;
    else if (auto refusal = admission(backend, request, call, &method))
      return *refusal;
    const auto entry = registry.method(method);
    call.writes = entry->access == Access::Writes;
    Json answer;
    try {
      answer = entry->handler(call);
    } catch (...) {
      call.endMethodTransaction(false);
      throw;
    }
    if (!call.endMethodTransaction(true))
      return fail(InternalErrorCode, QStringLiteral("数据库错误"));
    if (!answer.is_object() || !answer.contains("code")) {
      qWarning("standin: %s gave an answer without a code", qPrintable(method));
      return fail(InternalErrorCode, QStringLiteral("服务内部错误"));
    }
    if (method == u"api.exit" && answer["code"] == 0)
      noteExit(backend);
    return answer;
  } catch (const Rejection &rejection) {
    return fail(rejection.code, rejection.msg);
  } catch (const Deferral &later) {
    return later;
  } catch (...) {
    // Only the method name: messages of parse errors may quote request values.
    qWarning("standin: %s failed with an internal error", qPrintable(method));
    return fail(InternalErrorCode, QStringLiteral("服务内部错误"));
  }
}

void Backend::Impl::runApi(ApiRequest request, QPointer<HttpConnection> connection)
{
  auto job = std::make_shared<HttpJob>();
  job->id = ++lastJobId;
  job->bodyShare = std::move(request.bodyShare);
  job->contentType = std::move(request.contentType);
  job->body = std::move(request.urlEncodedBody);
  job->parts = std::move(request.parts);
  job->parsed = !request.urlEncoded;
  // Large bodies are folded on the slow lane.
  job->lane = request.bodyBytes > largeBodyBytes ? WorkerPool::Lane::Slow : WorkerPool::Lane::Quick;
  pending.emplace(job->id, std::move(connection));
  Backend &backend = owner;
  workers->post(job->lane, [this, &backend, job] { runHttpJob(backend, job); });
}

void Backend::Impl::serveFile(const QString &path, QPointer<HttpConnection> connection)
{
  const quint64 id = ++lastJobId;
  pending.emplace(id, std::move(connection));
  Backend &backend = owner;
  workers->post(WorkerPool::Lane::Quick, [this, &backend, id, path] {
    ServedFile file = servedFile(path);
    QMetaObject::invokeMethod(
        &backend, [this, id, file = std::move(file)] { deliverFile(id, file); }, Qt::QueuedConnection);
  });
}

void Backend::Impl::runHttpJob(Backend &backend, std::shared_ptr<HttpJob> job)
{
  QElapsedTimer ran;
  ran.start();
  // Encoded here on the worker, so that the backend's thread only writes the bytes (and a large
  // answer is not copied to cross threads).
  const auto answer = [&](const Json &reply) {
    QByteArray text = answerText(reply);
    if (text.size() >= largeAnswerBytes || job->lane == WorkerPool::Lane::Slow || ran.elapsed() >= longCallMs)
      giveBackSoon(backend);
    QMetaObject::invokeMethod(
        &backend, [this, &backend, id = job->id, text = std::move(text)] { deliver(backend, id, text); },
        Qt::QueuedConnection);
  };
  if (!job->parsed) {
    QString error;
    const bool parsed = parseUrlEncoded(job->body, job->parts, &error);
    job->body = QByteArray();
    if (!parsed)
      return answer(fail(BadRequestCode, QStringLiteral("请求格式错误: %1").arg(error)));
    job->parsed = true;
  }
  if (!job->admitted) {
    // The method and the token decide first: a refused request is never folded whole.
    const Json head = foldNamed(job->parts, {"method", "access_token"});
    Call call{backend, head, backend.database()};
    QString method;
    std::optional<Json> refusal;
    try {
      refusal = admission(backend, head, call, &method);
    } catch (...) {
      refusal = fail(InternalErrorCode, QStringLiteral("服务内部错误"));
    }
    if (refusal)
      return answer(*refusal);
    job->admitted = true;
    job->method = method;
    const auto entry = registry.method(method);
    if (entry && entry->cost == Cost::Slow && job->lane == WorkerPool::Lane::Quick) {
      job->lane = WorkerPool::Lane::Slow;
      workers->post(job->lane, [this, &backend, job] { runHttpJob(backend, job); });
      return;
    }
  }
  if (!job->folded) {
    QString error;
    const bool folded = foldParts(std::move(job->parts), job->request, &error);
    job->parts.clear();
    if (!folded)
      return answer(fail(BadRequestCode, error));
    job->folded = true;
  }
  // Admitted moments ago on its method and token; a job that waited is checked again (its session
  // may have ended meanwhile).
  Outcome outcome = run(backend, job->request, job->deferred, job->deferred ? QString() : job->method);
  if (const auto *later = std::get_if<Deferral>(&outcome)) {
    // The wait runs on the backend's thread as a timer; no worker is held meanwhile.
    const int ms = std::max(0, later->ms);
    QMetaObject::invokeMethod(
        &backend,
        [this, &backend, job, ms] {
          QTimer::singleShot(ms, &backend, [this, &backend, job] {
            job->deferred = true;
            workers->post(job->lane, [this, &backend, job] { runHttpJob(backend, job); });
          });
        },
        Qt::QueuedConnection);
    return;
  }
  answer(std::get<Json>(outcome));
}

QPointer<HttpConnection> Backend::Impl::takePending(quint64 id)
{
  const auto it = pending.find(id);
  if (it == pending.end())
    return nullptr;
  const QPointer<HttpConnection> connection = it->second;
  pending.erase(it);
  return connection;
}

void Backend::Impl::deliver(Backend &, quint64 id, const QByteArray &answer)
{
  // The client may have gone while the worker ran; its connection is then gone too.
  if (const QPointer<HttpConnection> connection = takePending(id))
    connection->answer(answer);
}

void Backend::Impl::deliverFile(quint64 id, const ServedFile &file)
{
  if (const QPointer<HttpConnection> connection = takePending(id))
    connection->answerFile(file);
}

} // namespace standin

/*
 * Wraps a request coroutine with a spinner owner and failure toasts. runBusy holds a BusyScope
 * only while awaiting the request, runAction and runQuietly reduce the answer to success or
 * nothing, and the shorter overloads forward with an empty status and the error toast.
 */
#include "core/controls/busy.h"

#include "core/base/api_client.h"
#include "core/controls/overlay.h"

namespace tarvik {

BusyScope::BusyScope(const QString &status) : m_id(addSpinnerOwner(status)) {}

BusyScope::~BusyScope()
{
  removeSpinnerOwner(m_id);
}

void BusyScope::setStatus(const QString &status)
{
  setSpinnerOwnerStatus(m_id, status);
}

int busyCount()
{
  return spinnerOwnerCount();
}

QCoro::Task<Json> runBusy(QCoro::Task<Json> request, QString status, FailureToast toast)
{
  Json answer;
  {
    BusyScope scope(status);
    answer = co_await std::move(request);
  }
  if (!isSuccess(answer)) {
    if (toast == FailureToast::Notice)
      showNoticeToast(answerMessage(answer));
    else
      showErrorToast(answerMessage(answer));
  }
  co_return answer;
}

QCoro::Task<Json> runBusy(QCoro::Task<Json> request, QString status)
{
  return runBusy(std::move(request), std::move(status), FailureToast::Error);
}

QCoro::Task<Json> runBusy(QCoro::Task<Json> request)
{
  return runBusy(std::move(request), QString(), FailureToast::Error);
}

QCoro::Task<std::optional<Json>> runAction(QCoro::Task<Json> request, QString status)
{
  Json answer = co_await runBusy(std::move(request), std::move(status), FailureToast::Error);
  if (!isSuccess(answer))
    co_return std::nullopt;
  co_return answer;
}

QCoro::Task<std::optional<Json>> runAction(QCoro::Task<Json> request)
{
  return runAction(std::move(request), QString());
}

QCoro::Task<std::optional<Json>> runQuietly(QCoro::Task<Json> request)
{
  // No BusyScope here: the spinner stays as it is while this request runs.
  Json answer = co_await std::move(request);
  if (isSuccess(answer))
    co_return answer;
  showErrorToast(answerMessage(answer));
  co_return std::nullopt;
}

} // namespace tarvik

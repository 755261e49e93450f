/*
 * Keeps nested busy scopes in one process-wide registry and shows the status of the newest one on
 * the loading overlay. Each BusyScope takes a fresh id, appends itself, and on destruction removes
 * only its own entry, so scopes that end out of order still leave the right status up. The spinner
 * is hidden only when the last scope ends. runBusy wraps a request in a scope and toasts a
 * failure. runAction builds on runBusy and turns a failed answer into nullopt.
 */
#include "core/shell/busy.h"

#include "core/base/api_client.h"
#include "core/shell/overlay.h"

#include <QList>
#include <QPair>

namespace tarvik {

namespace {

struct BusyRegistry {
  // Ids start at 1 and only grow, so a scope's entry is found by id even after others were
  // removed.
  quint64 nextId = 1;
  QList<QPair<quint64, QString>> scopes; // oldest first; the newest one's status is shown
};

BusyRegistry &registry()
{
  static BusyRegistry instance;
  return instance;
}

void showNewestStatus()
{
  // A toast that is up (an unread error, say) stays: the spinner comes back once it is tapped.
  if (registry().scopes.isEmpty() || (overlayKind() != OverlayKind::None && overlayKind() != OverlayKind::Busy))
    return;
  // The last entry is the newest scope.
  showLoading(registry().scopes.last().second);
}

} // namespace

BusyScope::BusyScope(const QString &status) : m_id(registry().nextId++)
{
  registry().scopes.append({m_id, status});
  showNewestStatus();
}

BusyScope::~BusyScope()
{
  QList<QPair<quint64, QString>> &scopes = registry().scopes;
  // With scopes 1 "A" and 2 "B", ending 2 brings "A" back; ending 1 first keeps "B" shown.
  for (qsizetype i = 0; i < scopes.size(); ++i) {
    if (scopes[i].first == m_id) {
      scopes.removeAt(i);
      break;
    }
  }
  if (scopes.isEmpty()) {
    // Hidden only if the spinner is still what the overlay shows; a toast that replaced it stays
    // up.
    if (overlayKind() == OverlayKind::Busy)
      hideLoading();
  } else {
    showNewestStatus();
  }
}

void BusyScope::setStatus(const QString &status)
{
  // An older scope's new status is stored but shows only once every newer scope has ended.
  for (auto &scope : registry().scopes) {
    if (scope.first == m_id)
      scope.second = status;
  }
  showNewestStatus();
}

int busyCount() { return int(registry().scopes.size()); }

QCoro::Task<Json> runBusy(QCoro::Task<Json> request, QString status)
{
  Json answer;
  {
    // The scope ends before the error toast is shown, so this request's status is no longer
    // counted by then.
    BusyScope scope(status);
    answer = co_await std::move(request);
  }
  if (!isSuccess(answer))
    showErrorToast(answerMessage(answer));
  co_return answer;
}

QCoro::Task<Json> runBusy(QCoro::Task<Json> request)
{
  // An empty status.
  co_return co_await runBusy(std::move(request), QString());
}

QCoro::Task<std::optional<Json>> runAction(QCoro::Task<Json> request, QString status)
{
  Json answer = co_await runBusy(std::move(request), std::move(status));
  if (!isSuccess(answer))
    co_return std::nullopt;
  co_return answer;
}

QCoro::Task<std::optional<Json>> runAction(QCoro::Task<Json> request)
{
  co_return co_await runAction(std::move(request), QString());
}

} // namespace tarvik

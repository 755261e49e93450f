#include "core/shell/page_refresher.h"

#include "core/base/api_client.h"
#include "core/controls/overlay.h"
#include "core/shell/navigator.h"

#include <QEvent>
#include <QWidget>

namespace tarvik {

PageRefresher::PageRefresher(QWidget *page, std::chrono::milliseconds interval, Tick tick)
    : QObject(page), m_page(page), m_tick(std::move(tick))
{
  Q_ASSERT(page && m_tick);
  m_timer.setInterval(interval);
  connect(&m_timer, &QTimer::timeout, this, &PageRefresher::tickNow);
  page->installEventFilter(this);
}

void PageRefresher::start()
{
  m_timer.start();
}

void PageRefresher::stop()
{
  m_timer.stop();
  m_tickWhenDone = false;
}

bool PageRefresher::isPageShown() const
{
  if (!m_page->isVisible())
    return false;
  const Navigator *navigator = Navigator::current();
  if (!navigator)
    return true;
  for (QWidget *stacked : navigator->pages())
    if (stacked == m_page || stacked->isAncestorOf(m_page))
      return stacked == navigator->currentPage();
  return true; // not on the page stack (a page inside a dialog, say): visible is enough
}

bool PageRefresher::takeAnswer(const Json &answer)
{
  if (isSuccess(answer)) {
    m_failing = false;
    return true;
  }
  if (!m_failing)
    showErrorToast(answerMessage(answer));
  m_failing = true;
  return false;
}

bool PageRefresher::tickNow()
{
  if (m_running || !isPageShown())
    return false;
  m_running = true;
  const quint64 serial = ++m_tickSerial;
  if (m_requestTimeout.count() > 0) {
    // A tick held up past its requests' time-out (by a request it started after its first wait)
    // lets the next one run; whatever it brings later its own checks judge.
    QTimer::singleShot(2 * m_requestTimeout, this, [this, serial] { tickEnded(serial); });
  }
  runTick(this, m_tick, m_requestTimeout, serial);
  return true;
}

namespace {

// The tick started with its first requests limited (the scope ends once it waits).
QCoro::Task<void> startPoll(const PageRefresher::Tick &tick, std::chrono::milliseconds timeout)
{
  PollRequestScope scope(timeout);
  return tick();
}

} // namespace

// Static, taking a copy of the tick: the refresher and the page may be gone when it resumes.
QCoro::Task<void> PageRefresher::runTick(QPointer<PageRefresher> self, Tick tick, std::chrono::milliseconds timeout,
                                         quint64 serial)
{
  QCoro::Task<void> running = startPoll(tick, timeout);
  co_await running;
  if (self)
    self->tickEnded(serial);
}

void PageRefresher::tickEnded(quint64 serial)
{
  if (!m_running || serial != m_tickSerial)
    return;
  m_running = false;
  if (m_tickWhenDone && isActive()) {
    m_tickWhenDone = false;
    tickNow();
  }
}

bool PageRefresher::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == m_page && event->type() == QEvent::Show && isActive()) {
    // Queued: the page stack may still be changing while the page is shown.
    QTimer::singleShot(0, this, [this] {
      if (!isActive())
        return;
      if (m_running)
        m_tickWhenDone = true;
      else
        tickNow();
    });
  }
  return QObject::eventFilter(watched, event);
}

} // namespace tarvik

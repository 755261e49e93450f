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
  runTick(this, m_tick);
  return true;
}

// Static, taking a copy of the tick: the refresher and the page may be gone when it resumes.
QCoro::Task<void> PageRefresher::runTick(QPointer<PageRefresher> self, Tick tick)
{
  co_await tick();
  if (!self)
    co_return;
  self->m_running = false;
  if (self->m_tickWhenDone && self->isActive()) {
    self->m_tickWhenDone = false;
    self->tickNow();
  }
}

bool PageRefresher::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == m_page && event->type() == QEvent::Show && m_tickOnShow && isActive()) {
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

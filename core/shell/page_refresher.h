#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>

class QWidget;

namespace tarvik {

// A page's periodic refresh (the website list's one-second tick, the article list's two seconds).
// It is a child of its page and ends with it. A tick is skipped while the previous one still
// waits for its answer, and while the page is hidden: not visible, or on the page stack but not
// its top page. When the page is shown again it ticks at once instead of waiting out the
// interval, so what it shows is current. It never shows the loading overlay; the tick decides
// what to show.
//
// A tick is a quiet poll: the requests it starts give up after the request time-out (a
// PollRequestScope), and a tick that has not ended by twice that no longer holds back the next
// one, so that a backend that never answers does not stop the refresh for good.
class PageRefresher : public QObject {
  Q_OBJECT
public:
  // The tick runs on after the refresher and the page may be gone: like every coroutine of a
  // page, it checks its page guard after each await.
  using Tick = std::function<QCoro::Task<void>()>;

  PageRefresher(QWidget *page, std::chrono::milliseconds interval, Tick tick);

  void start(); // the first tick comes one interval from now
  void stop();
  bool isActive() const { return m_timer.isActive(); }
  bool isTickRunning() const { return m_running; }
  // Whether the page counts as shown: visible and, when it stands on the page stack, on top.
  bool isPageShown() const;

  // Ticks now unless a tick is running or the page is hidden; true when one started.
  bool tickNow();
  // Reads a tick's answer: true on success. A failure is shown once as an error toast, not on every
  // tick, until a tick succeeds again.
  bool takeAnswer(const Json &answer);
  // The quiet poll's request time-out; 0 for ticks that start long work rather than poll.
  static constexpr std::chrono::milliseconds kRequestTimeout{10000};
  void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  static QCoro::Task<void> runTick(QPointer<PageRefresher> self, Tick tick, std::chrono::milliseconds timeout,
                                   quint64 serial);
  void tickEnded(quint64 serial);

  QWidget *m_page;
  Tick m_tick;
  QTimer m_timer;
  bool m_running = false;
  bool m_failing = false;      // the last tick failed and said so
  bool m_tickWhenDone = false; // shown again while a tick ran: tick again once it ends
  std::chrono::milliseconds m_requestTimeout = kRequestTimeout;
  quint64 m_tickSerial = 0; // the tick that m_running stands for
};

} // namespace tarvik

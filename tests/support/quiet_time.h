#pragma once

// The only fixed waits the tests use. That something happened is waited for on its condition
// (QTRY_*, QTest::qWaitFor, the waitFor helpers); that something does NOT happen cannot be waited
// for, only watched for a while. Each caller picks a time long enough for what it rules out to
// have shown (a timer's interval, a loopback answer, a queued call) and names the state that must
// hold; the event loop runs all the while, so a late event has its chance to break that state.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTest>

namespace testing {

// True when `holds` was true at every turn of the event loop for `ms` milliseconds; false from the
// first turn it is not.
template <typename Condition>
[[nodiscard]] bool staysTrueFor(int ms, Condition holds)
{
  const QDeadlineTimer deadline(ms);
  for (;;) {
    if (!holds())
      return false;
    const int remaining = int(deadline.remainingTime());
    if (remaining <= 0)
      return true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, remaining);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!holds())
      return false;
    QTest::qSleep(qMin(5, qMax(0, int(deadline.remainingTime()))));
  }
}

// Delivers what is already queued (layout requests, queued calls, deferred deletions), without
// waiting on the clock: for a step that needs the current turn of the event loop to finish.
inline void runPendingEvents()
{
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace testing

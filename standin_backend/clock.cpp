/*
 * Wall-clock milliseconds plus an atomic offset that tests advance, shifting every later reading
 * at once.
 */
#include "standin_backend/clock.h"

#include <QDateTime>
#include <atomic>

namespace standin {

namespace {
std::atomic<qint64> offsetMs{0};
} // namespace

qint64 nowMs()
{
  return QDateTime::currentMSecsSinceEpoch() + offsetMs.load();
}

void advanceClockForTests(qint64 ms)
{
  offsetMs += ms;
}

} // namespace standin

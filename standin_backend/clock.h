#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace standin {

// Time as the stand-in sees it, for its timed jobs (scheduled writing, publishing) and for every
// time it stores or shows: the wall clock, which a test moves on instead of sleeping until a job
// is due. Every time the stand-in stores, compares or shows comes from here.
qint64 nowMs();
inline qint64 nowSecs()
{
  return nowMs() / 1000;
}
// Local time, for names and texts that show the time.
inline QDateTime nowDateTime()
{
  return QDateTime::fromMSecsSinceEpoch(nowMs());
}
void advanceClockForTests(qint64 ms);

} // namespace standin

#pragma once

#include <QtGlobal>

namespace standin {

// Time as the stand-in's timed jobs see it (scheduled writing, publishing): the wall clock, which a
// test moves on instead of sleeping until a job is due.
qint64 nowMs();
void advanceClockForTests(qint64 ms);

} // namespace standin

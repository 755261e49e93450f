#pragma once

// The process's peak resident memory (Linux): reset it, run what is measured, read it. Under
// AddressSanitizer the figures include its shadow memory, so a bound checked with them holds there
// too when it is well above the process's own needs.

#include <QByteArray>
#include <QFile>

namespace testing {

// The peak resident memory since the last reset, in kB; -1 when it cannot be read.
inline qint64 peakRssKb()
{
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Resets the peak to what is resident now (Linux 4.0 and later).
inline bool resetPeakRss()
{
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace testing

#pragma once

// The process's peak resident memory (Linux): reset it, run what is measured, read it. Under
// AddressSanitizer the process's figures hold its shadow memory and the runtime's reserves from the
// start: there a reading covers what the peak grew by since the last reset, so that a bound keeps
// its meaning.

#include <QByteArray>
#include <QFile>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_PEAK_FROM_RESET 1
#endif
#endif

namespace testing {

// A figure of /proc/<process>/status ("self" or a process id), in kB; -1 when it cannot be read.
inline qint64 statusKb(const char *field, const QString &process = QStringLiteral("self"))
{
  QFile status(QStringLiteral("/proc/%1/status").arg(process));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

inline qint64 &peakBaseKb()
{
  static qint64 base = 0; // what the process held when the peak was last reset
  return base;
}

// The peak resident memory since the last reset, in kB; -1 when it cannot be read.
inline qint64 peakRssKb()
{
  const qint64 peak = statusKb("VmHWM:");
#ifdef TARVIK_PEAK_FROM_RESET
  return peak < 0 ? peak : peak - peakBaseKb();
#else
  return peak;
#endif
}

// Resets the peak of `process` to what is resident now (Linux 4.0 and later).
inline bool resetPeakOf(const QString &process)
{
  QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(process));
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Resets this process's peak to what is resident now.
inline bool resetPeakRss()
{
  peakBaseKb() = statusKb("VmRSS:");
  return resetPeakOf(QStringLiteral("self"));
}

} // namespace testing

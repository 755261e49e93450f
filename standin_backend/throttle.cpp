#include "standin_backend/clock.h"
#include "standin_backend/standin.h"

#include <QDateTime>

namespace standin {

namespace {

// Keys kept at most; a flood of made-up account names cannot grow the table past it.
constexpr qsizetype maxKeys = 10000;

} // namespace

FailureThrottle::FailureThrottle(int stepMs, int capMs, qint64 forgetAfterSecs)
    : m_stepMs(std::max(0, stepMs)), m_capMs(std::max(0, capMs)), m_forgetAfterSecs(forgetAfterSecs)
{
}

int FailureThrottle::delayFor(const QString &key) const
{
  QMutexLocker lock(&m_mutex);
  const auto it = m_entries.constFind(key);
  if (it == m_entries.cend() || it->failures == 0)
    return 0;
  if (nowSecs() - it->lastAt > m_forgetAfterSecs)
    return 0;
  qint64 delay = m_stepMs;
  for (int i = 1; i < it->failures && delay < m_capMs; ++i)
    delay *= 2;
  return int(std::min<qint64>(delay, m_capMs));
}

void FailureThrottle::recordFailure(const QString &key)
{
  const qint64 now = nowSecs();
  QMutexLocker lock(&m_mutex);
  if (m_entries.size() >= maxKeys && !m_entries.contains(key))
    prune(now);
  Entry &entry = m_entries[key];
  if (now - entry.lastAt > m_forgetAfterSecs)
    entry.failures = 0;
  entry.failures = std::min(entry.failures + 1, 1000);
  entry.lastAt = now;
}

void FailureThrottle::clear(const QString &key)
{
  QMutexLocker lock(&m_mutex);
  m_entries.remove(key);
}

void FailureThrottle::prune(qint64 now)
{
  for (auto it = m_entries.begin(); it != m_entries.end();)
    it = now - it->lastAt > m_forgetAfterSecs ? m_entries.erase(it) : std::next(it);
  // Still full of recent keys: the oldest go, so that a new account is still counted.
  while (m_entries.size() >= maxKeys) {
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->lastAt < oldest->lastAt)
        oldest = it;
    m_entries.erase(oldest);
  }
}

} // namespace standin

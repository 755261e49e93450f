/*
 * Compares dotted numeric versions and decides when the update check runs. versionParts parses a
 * text into numbers, isNewerVersion compares them from the left, and isUpdateCheckDue gates the
 * check by time.
 */
#include "site_packs/version_check.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace tarvik {

namespace {

constexpr qint64 updateCheckInterval = 300;

std::optional<QList<qulonglong>> versionParts(const QString &text)
{
  // The whole text is trimmed, but spaces inside a segment still fail the digit test.
  const QStringList segments = text.trimmed().split(QLatin1Char('.'));
  QList<qulonglong> parts;
  for (const QString &segment : segments) {
    if (segment.isEmpty())
      return std::nullopt;
    // Signs are rejected here even though toULongLong would accept them. "1..2" and "1.2a" give
    // nothing.
    for (QChar c : segment)
      if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = segment.toULongLong(&ok);
    // Fails on a segment too large for 64 bits.
    if (!ok)
      return std::nullopt;
    parts.append(value);
  }
  return parts;
}

} // namespace

bool isNewerVersion(const QString &latest, const QString &current)
{
  const auto a = versionParts(latest);
  const auto b = versionParts(current);
  if (!a || !b)
    return false;
  const qsizetype n = qMax(a->size(), b->size());
  for (qsizetype i = 0; i < n; ++i) {
    const qulonglong x = i < a->size() ? a->at(i) : 0;
    const qulonglong y = i < b->size() ? b->at(i) : 0;
    if (x != y)
      return x > y;
  }
  // Equal versions are not newer, even when written with different lengths: "1.0" against "1"
  // gives false.
  return false;
}

bool isUpdateCheckDue(bool startupDone, qint64 nowSeconds, qint64 lastCheckSeconds)
{
  // The difference must be strictly greater, so exactly 300 seconds after the last check the check
  // is not yet due.
  return !startupDone || nowSeconds - lastCheckSeconds > updateCheckInterval;
}

} // namespace tarvik

#pragma once

#include <QString>
#include <QtGlobal>

namespace tarvik {

// True when `latest` names a later release than `current`. Both are digits separated by points;
// the parts are compared as numbers from the left, a missing part counting as 0, so "26.10.1" is
// later than "26.07.05". A text of any other form is never later.
bool isNewerVersion(const QString &latest, const QString &current);

// Whether the update check runs now: always until the first start-up of the run has completed
// (`startupDone` false); afterwards at most once in any 300 seconds.
bool isUpdateCheckDue(bool startupDone, qint64 nowSeconds, qint64 lastCheckSeconds);

} // namespace tarvik

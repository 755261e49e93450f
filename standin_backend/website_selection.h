#pragma once

#include "standin_backend/standin.h"

#include <functional>

// What the website list's selection requests share with the other areas that act on websites
// (ad code, link groups, SQL and TDK runs): reading the selection and starting tasks on it.
namespace standin {

// The websites a selection names (`check_all`, `check_ids`, `uncheck_ids` under the list's
// filters, with `tap` when `withTap`), in id order: exactly what "web.search" lists under the same
// filters. A selection that names nothing, or nothing that exists, is refused.
QList<qint64> selectedWebsiteIds(const Call &call, bool withTap);

// A flag sent as "true"/"false" (or 1/0); missing gives the fallback, anything else is refused.
bool requestFlag(const Call &call, const char *key, bool fallback);

// The search words of `keywords`: trimmed, blank and repeated ones left out.
QStringList requestWords(const Call &call);

// What a task on a website is made from.
struct WebsiteFacts {
  qint64 id;
  QString mainDomain;
  QString appBase;
};

// Every website in `ids` gets the task `make` gives for it; all or none.
void startWebsiteTasks(const Call &call, const QList<qint64> &ids,
                       const std::function<WebsiteTask(const WebsiteFacts &)> &make);

} // namespace standin

#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvik {

class SettingsStore;

// Installation of AI-built sites: each generated row becomes a website through "web.add", with
// the generated site's id as the pack.

// The install page's remembered lists of `cacheKey` without the sites of `domains`: a server left
// without sites leaves the remembered servers (once); when no site is left, both keys go.
void pruneInstallCache(SettingsStore *store, const QString &cacheKey, const QStringList &domains);

// The install confirmation of AI-built sites (no administrator account): {"ssl_auto"}, or an
// empty map when it was cancelled or closed.
QCoro::Task<Json> showAiInstallOptionsDialog(Json siteMap);

struct AiInstallJob {
  Json rows; // generated rows (`row_key`, `id`, `domain`, `gid`, `host_id`), in order
  qint64 sslAuto = 0;
  QString cacheKey; // of the install page's remembered lists
};

// Creates the websites one after another under the spinner. Each website created leaves the
// remembered lists at once and is told to `created` (with its row's key), so pressing install
// again after a failure never creates a site twice. Stops at the first failure (its message shown
// as a notice); true when every row was created. Runs to its end whether or not the page
// survives; `created` must guard its page itself.
QCoro::Task<bool> createAiBuiltSites(AiInstallJob job, std::function<void(qint64 rowKey)> created);

} // namespace tarvik

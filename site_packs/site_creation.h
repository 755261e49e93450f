#pragma once

#include "core/base/json.h"
#include "site_packs/install_settings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

namespace tarvik {

// One press of the install button after its confirmation: every laid-out website of the ticked
// servers is created with one "web.add", strictly one after the other.
struct SiteCreationJob {
  Json pack; // the page's pack: `base`, `path`, `image` (a random pack's rows bring their own)
  QString cacheKey;
  InstallChoices choices; // the ticked servers and every server's rows
  Json confirmation;      // {a_user, a_pwd, a_email, a_cache, ssl_auto}
};

// Told after each website that was created: the rows and ticks without it.
using CreationProgress = std::function<void(const InstallChoices &left)>;

// Creates the websites under the spinner. A website that was created leaves the rows and the
// remembered choices at once (a server whose rows are all created is unticked), so a second press
// after a partial failure sends only what failed. Failures do not stop the run; the result is
// their messages, each followed by "\r" (empty when every website was created). Runs to its end
// whether or not the page survives; `progress` must guard its page itself.
QCoro::Task<QString> createSites(SiteCreationJob job, CreationProgress progress);

// Where a finished run leads: the whole page stack gives way to the website list on its task tab,
// with 全部网站 chosen in the rail.
void openCreatedSiteTasks();

} // namespace tarvik

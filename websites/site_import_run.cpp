/*
 * Imports every website of a panel, page by page and one website at a time. Each page is fetched,
 * each of its websites is imported and reported through progress, and the counts build up in one
 * ImportAllOutcome. The run ends on a short page, on a failed page read (searchError), when
 * keepGoing turns false (stopped), or after kMaxPages pages.
 */
#include "websites/site_import_run.h"

#include "core/base/api_client.h"

namespace tarvik {

namespace {
// Far beyond any panel; a backend that never answers a short page cannot keep the run going.
constexpr qint64 kMaxPages = 10000;
} // namespace

QString ImportAllOutcome::summary() const
{
  return QStringLiteral("成功 %1，失败 %2").arg(imported).arg(failed);
}

QCoro::Task<ImportAllOutcome> importAllSites(ImportAllSteps steps)
{
  ImportAllOutcome outcome;
  // With 250 websites, pages of 100, 100 and 50 are read, and the short third page ends the run.
  // With exactly 200, page 3 comes back empty (0 < 100) and ends it.
  for (qint64 page = 1; page <= kMaxPages; ++page) {
    if (!steps.keepGoing()) {
      outcome.stopped = true;
      co_return outcome;
    }
    const Json answer = co_await steps.fetchPage(page);
    if (!isSuccess(answer)) {
      outcome.searchError = answerMessage(answer);
      co_return outcome;
    }
    const Json sites = jsonAt(answer, "web_list");
    // A web_list that is not an array counts as an empty page, which also ends the run.
    const qint64 received = sites.is_array() ? qint64(sites.size()) : 0;
    for (qint64 i = 0; i < received; ++i) {
      if (!steps.keepGoing()) {
        outcome.stopped = true;
        co_return outcome;
      }
      const Json site = sites[size_t(i)];
      const Json result = co_await steps.importOne(site);
      if (isSuccess(result))
        ++outcome.imported;
      else
        ++outcome.failed;
      // progress may be left empty; the counts are kept either way.
      if (steps.progress)
        steps.progress(site, result, outcome);
    }
    if (received < kPanelPageSize)
      break;
  }
  co_return outcome;
}

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace tarvik {

// A panel answers its website list in pages of this many; a shorter page is the last.
constexpr qint64 kPanelPageSize = 100;

// How an import of every website of a panel went.
struct ImportAllOutcome {
  int imported = 0;
  int failed = 0;
  bool stopped = false;               // stopped before the end (closed, cancelled)
  std::optional<QString> searchError; // a page could not be read: the run ended there
  QString summary() const;            // "成功 N，失败 M"
};

// Imports every website of the pages that `fetchPage` answers (page 1, 2, ... until a page
// holds fewer than kPanelPageSize), one after another. `keepGoing` is asked before every request;
// `progress` hears each import's answer.
struct ImportAllSteps {
  std::function<QCoro::Task<Json>(qint64 page)> fetchPage;
  std::function<QCoro::Task<Json>(Json site)> importOne;
  std::function<bool()> keepGoing;
  std::function<void(const Json &site, const Json &answer, const ImportAllOutcome &sofar)> progress;
};
QCoro::Task<ImportAllOutcome> importAllSites(ImportAllSteps steps);

} // namespace tarvik

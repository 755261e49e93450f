#pragma once

#include "core/base/json.h"
#include "websites/site_target.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

namespace tarvik {

// How deep a deletion goes: only the backend's records, also the website on its server, or the
// website on its server with its database.
enum class DeletionDepth { LocalOnly, KeepDatabase, WithDatabase };

struct DeletionFlags {
  bool delWeb;
  bool delDb;
};
DeletionFlags deletionFlags(DeletionDepth depth);

// A deletion as the website list (its selection, filters and route map) or the detail page (one
// website, no map) starts it.
struct SiteDeletion {
  QPointer<QWidget> page; // the calling page: no navigation once it is gone
  SiteTarget target;
  std::optional<Json> routeArgs; // the list page's map, handed to the list it reopens
};

// The texts of the alerts for one website or for several (everything ticked counts as several).
struct DeletionTexts {
  QString firstTitle;
  QString localSubject;
  QString keepDatabaseSubject;
  QString withDatabaseSubject;
};
DeletionTexts deletionTexts(bool single);

// Leads the operator through the alerts to a depth and sends "web.delete". After a success the
// page stack is replaced by the website list: on its task tab with `routeArgs` (whose `tap` turns
// "task" only then), or with its default arguments when no map was given. Nothing is sent when
// an alert is closed without a choice.
QCoro::Task<void> confirmDeleteSites(SiteDeletion deletion);

// The deletion after the alerts (its spinner text, request and navigation).
QCoro::Task<bool> deleteSitesTo(DeletionDepth depth, SiteDeletion deletion);

} // namespace tarvik

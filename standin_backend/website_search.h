#pragma once

#include "standin_backend/standin.h"

// "web.search" over an in-memory copy of the columns it filters and orders by, made once per
// change of the websites table (a counter its triggers keep): every search and every page costs
// one pass over that copy, whatever the number of hits or the depth of the page, and keywords of
// any length (the two-character ones most Chinese searches use) cost the same.
namespace standin {

struct WebsiteQuery {
  enum class Tab { All, Installed, Tip, Task };
  enum class Order { IdDesc, IdAsc, UpTimeDesc, UpTimeAsc, CreatedDesc };
  Tab tab = Tab::All;
  qint64 gid = 0;     // > 0: that group only
  qint64 hostId = 0;  // > 0: that server only
  // Each must stand in the domains or in the title. As the trigram index and LIKE read them:
  // words of three characters or more ignore case, shorter ones ignore the case of ASCII letters.
  QStringList words;
  QList<qint64> ids;      // not empty: only these
  QList<qint64> statuses; // not empty: only these
  Order order = Order::IdDesc;
};

struct WebsitePage {
  qint64 total = 0;     // every website the query matches
  QList<qint64> ids;    // those of the page, in the query's order
};

WebsitePage searchWebsites(const Call &call, const WebsiteQuery &query, qint64 offset, qint64 limit);

// The counter's table and triggers (a migration of the websites area).
void addWebsiteChangeCounter(Call &call);

} // namespace standin

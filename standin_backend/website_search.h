#pragma once

#include "standin_backend/standin.h"

#include <QByteArrayView>
#include <functional>

// "web.search" over an in-memory copy of the columns it filters and orders by. The copy follows
// the websites table through a log of changed ids that the table's triggers keep: a search after
// a change reads the changed rows only. A search looks each word up in one pass over the texts,
// marks the matching rows, and walks the list's order only as far as the page it returns, so its
// cost depends neither on the depth of the page nor on the number of hits, and keywords of any
// length (the two-character ones most Chinese searches use) cost the same.
namespace standin {

struct WebsiteQuery {
  enum class Tab { All, Installed, Tip, Task };
  enum class Order { IdDesc, IdAsc, UpTimeDesc, UpTimeAsc, CreatedDesc };
  Tab tab = Tab::All;
  qint64 gid = 0;    // > 0: that group only
  qint64 hostId = 0; // > 0: that server only
  // Each must stand in the domains or in the title. As the trigram index and LIKE read them:
  // words of three characters or more ignore case, shorter ones ignore the case of ASCII letters.
  QStringList words;
  QList<qint64> ids;      // not empty: only these
  QList<qint64> statuses; // not empty: only these
  Order order = Order::IdDesc;
};

struct WebsitePage {
  qint64 total = 0;  // every website the query matches
  QList<qint64> ids; // those of the page, in the query's order
};

WebsitePage searchWebsites(const Call &call, const WebsiteQuery &query, qint64 offset, qint64 limit);

// What the copy holds of a website to name it: its domains as stored (joined by ';') and its title,
// in UTF-8, and its status.
struct WebsiteNames {
  qint64 id = 0;
  QByteArrayView domains;
  QByteArrayView title;
  qint64 status = 0;
};

// Calls `visit` for every website `query` matches, in its order, from the copy alone: a whole list
// of 100,000 websites without reading their rows again. Gives the number visited.
qint64 visitWebsites(const Call &call, const WebsiteQuery &query,
                     const std::function<void(const WebsiteNames &)> &visit);

// The first form of the change tracking: a counter its triggers keep (a migration of the websites
// area, replaced by the log below).
void addWebsiteChangeCounter(Call &call);
// The log of changed ids and its triggers, in place of the counter (a migration of the websites
// area).
void addWebsiteChangeLog(Call &call);

} // namespace standin

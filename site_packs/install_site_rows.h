#pragma once

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tarvik {

// The websites laid out for one server before installing: rows {domain, title, gid, host_id,
// host_name[, app_pack]}, how their domain texts are checked and normalised, and the bulk text
// form ("domain｜title｜group" per line). Widget-free.

// A new row for `server` ({id, name}); `appPack` only for a random pack.
Json newSiteRow(const Json &server, qint64 gid, const std::optional<Json> &appPack = std::nullopt);

// The domains of a typed text: surrounding blanks and line breaks dropped, "；", "," and "，"
// taken as ";", spaces removed, empty parts dropped, lower case.
QStringList splitDomainText(const QString &text);
// Whether one domain can be bound: labels of letters, digits, "-" and "_" (not starting or ending
// with "-"), a "*" only as the first label, and a top-level label of 2 to 6 Latin letters or
// Chinese characters.
bool isValidDomain(const QString &domain);

// Pass 1 of the install-sites dialog over every row, in order: the first row that fails stops it
// with its message; the rows before keep their normalised `domain` (lower case, ";" between
// domains). A domain may stand only once over all rows. With `needsPack` (a random pack) every
// row must carry a drawn pack.
struct RowsCheck {
  int row = -1; // the failing row; -1 when all passed
  QString message;
  bool passed() const { return row < 0; }
};
RowsCheck normaliseSiteRows(Json &rows, bool needsPack);

// The bulk text of the rows that have a domain: "domain｜title｜group name" lines, "网站标题" for
// an empty title, the group's name from `groups` (empty when unknown).
QString bulkSiteText(const Json &rows, const Json &groups);
// Typed bulk text made uniform: line breaks "\n", full-width "｜" as "|".
QString cleanBulkText(const QString &typed);
// Rows from uniform bulk text. A group name that matches none of `groups` gives group 1; a title
// "网站标题" gives an empty title. `drawPack`, when given, draws each row's pack.
Json parseBulkSiteText(const QString &text, const Json &groups, const Json &server,
                       const std::function<std::optional<Json>()> &drawPack = {});

// One of `packs` drawn at random with equal chance; nothing when there is none to draw from.
std::optional<Json> drawRandomPack(const Json &packs);
// Whether the row carries a drawn pack (an `app_pack` whose id is above 0).
bool hasDrawnPack(const Json &row);

} // namespace tarvik

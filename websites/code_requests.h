#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// Request wrappers of the ad-code and link-group pages ("code.web.search" and "code.link.search"
// are in website_requests.h, since the website list offers them too). Each builds its map in the
// backend's key order, sends it and hands back the decoded answer; none looks at `code`.
namespace tarvik {

// ---- ad code ----
// "code.web.get": one item (`item`).
QCoro::Task<Json> getAdCode(qint64 id);
// "code.web.relation": one page of the websites that carry the item (`total`, `web_list`).
QCoro::Task<Json> searchAdCodeSites(qint64 codeId, QString keyword, qint64 page);
// "code.web.save": `setup` goes as a JSON text; id 0 makes a new item (the answer's `item`).
QCoro::Task<Json> saveAdCode(QString base, Json setup, QString script, qint64 id);
// "code.web.delete".
QCoro::Task<Json> deleteAdCode(qint64 id);
// "code.web.remove": the item off one website.
QCoro::Task<Json> removeAdCodeFromSite(qint64 codeId, qint64 webId);
// "image.url.get": an address for a dropped picture (`url`).
QCoro::Task<Json> getImageUrl(QString imagePath);

// ---- link groups ----
// "code.link.relation": one page of the websites that carry the group.
QCoro::Task<Json> searchLinkGroupSites(qint64 linkGid, QString keyword, qint64 page);
// "code.link.save": one link; gid 0 asks the backend for a new group (the answer's `link` holds
// the saved link with its `id` and `gid`).
QCoro::Task<Json> saveLink(qint64 id, qint64 gid, QString txt, QString href);
// "code.link.delete" in its three uses. The backend reads a request with no ids and no website
// as "the whole group", so deleting links refuses an empty id list locally (code -1).
QCoro::Task<Json> deleteLinks(qint64 linkGid, QList<qint64> linkIds);
QCoro::Task<Json> removeLinkGroupFromSite(qint64 linkGid, qint64 webId);
QCoro::Task<Json> deleteLinkGroup(qint64 linkGid);

} // namespace tarvik

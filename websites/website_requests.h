#pragma once

#include "core/base/json.h"
#include "websites/site_target.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

// The website list's request wrappers. Each builds its map (`method` first, then the keys in the
// backend's order), sends it and hands back the decoded answer; none looks at `code`. A wrapper
// whose target names no website answers locally (code -1) instead of sending: the backend would
// read the empty selection as every website.
namespace tarvik {

// The answer (-1, "请勾选需要操作的网站") a request that names no website gets instead of being sent.
QCoro::Task<Json> refuseNothingNamed();
// Sends `map`, or refuses it when `target` names nothing: the road of every wrapper here and of the
// SQL and TDK runners' (site_run_requests.h).
QCoro::Task<Json> sendForSites(const SiteTarget &target, Json map);

// "web.tip.clear": the messages of the target (no `tap`).
QCoro::Task<Json> clearSiteTips(SiteTarget target);
// "web.update" with `column` "gid": the target's group.
QCoro::Task<Json> setSitesGroup(SiteTarget target, qint64 groupId);
// "code.web.insert" and "code.link.insert"; `extra` values follow the keys in their order.
QCoro::Task<Json> insertAdCodeIntoSites(SiteTarget target, qint64 codeId, Json extra = Json::object());
QCoro::Task<Json> insertLinkGroupIntoSites(SiteTarget target, qint64 linkGid, Json extra = Json::object());
// "web.task.stop". Without ids it stops every website of the filters that runs a task (全部停止);
// with ids it stops those, and an empty list is refused.
QCoro::Task<Json> stopSiteTasks(SiteFilters filters, std::optional<QList<qint64>> ids);
// "web.ssl.apply" with the choice of certificate, an `ssl_auto` value (core/base/ssl_auto.h).
QCoro::Task<Json> applySiteSsl(SiteTarget target, qint64 sslAuto);
// "web.ssl.get" and "web.ssl.close" for one website.
QCoro::Task<Json> getSiteSsl(qint64 webId);
QCoro::Task<Json> closeSiteSsl(qint64 webId);
// "web.delete": also on the server (`delWeb`), also the database (`delDb`).
QCoro::Task<Json> deleteSites(SiteTarget target, bool delWeb, bool delDb);
// "code.web.search": the ad-code items whose name holds the words.
QCoro::Task<Json> searchAdCodes(QString keyword = {});
// "code.link.search": the link groups (group 0), or the links of one group.
QCoro::Task<Json> searchLinkGroups(qint64 gid = 0, QString keyword = {});

} // namespace tarvik

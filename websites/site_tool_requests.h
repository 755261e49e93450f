#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>

// The request wrappers of one website's dialogs and pages (edit, back-office account, import from
// a panel, export, files) and of the group page. Each builds its map in the backend's key order,
// sends it and hands back the decoded answer; none looks at `code`.
namespace tarvik {

// "web.edit": the website's domains (";" between them), title and group.
QCoro::Task<Json> editSite(qint64 webId, QString title, QString domain, qint64 gid);
// "web.admin.reset": the back-office account and password of the website.
QCoro::Task<Json> resetSiteAdmin(qint64 webId, QString user, QString password);
// "host.web.search": one page (of 100) of the websites on a server's panel.
QCoro::Task<Json> searchServerSites(qint64 hostId, qint64 page, QString keyword);
// "web.import": one website of a server's panel into the website list.
QCoro::Task<Json> importSite(qint64 hostId, qint64 btSid, QString btWebName, QString path);
// "web.export": the export form's keys in their order, then `method`.
QCoro::Task<Json> exportSite(Json form);
// "image.base64.get": size and bytes of a picture on this machine.
QCoro::Task<Json> getImageBase64(QString imagePath);
// "host.file.search": one folder of a server.
QCoro::Task<Json> searchServerFiles(qint64 hostId, QString path, bool refresh);
// "web.group.add" (gid below 1) or "web.group.update".
QCoro::Task<Json> saveSiteGroup(QString name, qint64 gid = 0);
// "web.group.delete".
QCoro::Task<Json> deleteSiteGroup(qint64 gid);

} // namespace tarvik

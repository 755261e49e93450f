#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace tarvik {

// Request wrappers of the site-pack lists. Each returns the decoded answer map and never raises;
// transport failures arrive as code 101.

// "app.basic.search": `app_list` of the basic site packs.
QCoro::Task<Json> searchBasicSitePacks();

// "app.agent.search": one page (50 packs) of the online packs, `total` and `app_list`.
// `re_index` is sent only when `reIndex` is true; `cid_list` always (no part when empty).
QCoro::Task<Json> searchOnlineSitePacks(int page = 1, bool reIndex = false,
                                        QList<qint64> categoryIds = {});

// "app.agent.cate.search": `cate_list` of the online catalogue's categories.
QCoro::Task<Json> searchOnlineSitePackCategories();

// "app.pack.search": `app_pack_list` of the local site packs.
QCoro::Task<Json> searchLocalSitePacks();

// "app.pack.add": the backend reads the pack file at `path` itself.
QCoro::Task<Json> addLocalSitePack(QString path);

// "app.pack.delete": removes the local pack named by its `md5`.
QCoro::Task<Json> deleteLocalSitePack(QString md5);

// Request maps, built apart from sending so that their keys and order can be checked.
Json onlineSitePacksRequest(int page, bool reIndex, const QList<qint64> &categoryIds);

} // namespace tarvik

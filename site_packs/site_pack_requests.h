#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvik {

// Request wrappers of the site-pack lists. Each returns the decoded answer map and never raises;
// transport failures arrive as code 101.

// "app.basic.search": `app_list` of the basic site packs.
QCoro::Task<Json> searchBasicSitePacks();

// "app.agent.search": one page (50 packs) of the online packs, `total` and `app_list`.
// `re_index` is sent only when `reIndex` is true; `cid_list` always (no part when empty).
QCoro::Task<Json> searchOnlineSitePacks(int page = 1, bool reIndex = false, QList<qint64> categoryIds = {});

// "app.agent.cate.search": `cate_list` of the online catalogue's categories.
QCoro::Task<Json> searchOnlineSitePackCategories();

// "app.pack.search": `app_pack_list` of the local site packs.
QCoro::Task<Json> searchLocalSitePacks();

// "app.pack.add": the backend reads the pack file at `path` itself.
QCoro::Task<Json> addLocalSitePack(QString path);

// "app.pack.delete": removes the local pack named by its `md5`.
QCoro::Task<Json> deleteLocalSitePack(QString md5);

// "app.group.search": `group_list` of the site-pack groups ({id, name, total}).
QCoro::Task<Json> searchSitePackGroups();
// "app.group.get": `group` with the `md5s` of its packs.
QCoro::Task<Json> getSitePackGroup(qint64 id);
// "app.group.save": `name`, `md5s`, `id` (0 adds a group); answers the saved `group`.
QCoro::Task<Json> saveSitePackGroup(QString name, QStringList md5s, qint64 id = 0);
// "app.group.delete"
QCoro::Task<Json> deleteSitePackGroup(qint64 id);
// "app.group.pack.search": `app_pack_list` of the local packs in the groups `groupIds` ([0]: all).
QCoro::Task<Json> searchSitePacksByGroups(QList<qint64> groupIds);
// "app.pack.path.get": `pack_path`, the pack file the backend installs from.
QCoro::Task<Json> getSitePackPath(QString md5, bool isBasic = false, bool isAgent = false);
// "ad.search" for the install page's server offers: `ad_list` ({img_url, click_url}).
QCoro::Task<Json> searchAds();
// "cdn.account.get": only `code` is read (0: the account exists).
QCoro::Task<Json> getCdnAccount(qint64 id);

// One website to create with "web.add".
struct SiteAddition {
  QString appBase; // the pack's website system
  QString appPack; // the pack file's path
  QString domain;  // ";" between domains, main domain first
  qint64 gid = 1;
  qint64 hostId = 0;
  qint64 sslAuto = 0; // the HTTPS mode
  QString title;
  QString image;
  QString adminUser;
  QString adminPassword;
  QString adminEmail;
};
// "web.add": queues the website's installation on its server.
QCoro::Task<Json> addSite(SiteAddition site);

// One site for the backend to write with AI ("web.ai.build").
struct AiSiteBuild {
  QString language;             // the language's name
  Json site;                    // read for `gid`, `host_id`, `domain` and `title`
  QString script;               // the instructions for every site
  qint64 accountId = 0;         // the site-building account
  std::optional<QString> style; // one line of each; none travels as the empty text
  std::optional<QString> color;
  std::optional<QString> layout;
  QString ringLink;     // the ring-link instruction, empty without
  bool rebuild = false; // start the domain afresh instead of writing it
};
// "web.ai.build": the generated site's record under `web` (`id`, `preview`, `domain`, `title`, ...).
QCoro::Task<Json> buildAiSite(AiSiteBuild build);

// Request maps, built apart from sending so that their keys and order can be checked.
Json onlineSitePacksRequest(int page, bool reIndex, const QList<qint64> &categoryIds);

} // namespace tarvik

#pragma once

#include "core/shell/navigator.h"
#include "core/shell/route_table.h"
#include "site_packs/register.h"
#include "site_packs_fixture.h"
#include "support/page_support.h"

// The site-pack fixture with the pages of the installation road: servers, packs and groups made
// directly with the backend; stop() first closes every page and dialog.
struct InstallFixture : SitePacksFixture {
  static void registerPages()
  {
    tarvik::registerCorePages();
    tarvik::registerSitePackPages();
    tarvik::registerPlaceholderRoute(
        {QStringLiteral("/site/web"), QStringLiteral("全部网站"), tarvik::RouteArgs::MapDefault,
         tarvik::Json{{"cid", 0}, {"host_id", 0}, {"title", "全部网站"}, {"hide_back_button", false}}});
  }

  standin::Json addServer(const char *name, const char *alias = "")
  {
    const standin::Json answer = handle({{"method", "host.add"},
                                         {"name", name},
                                         {"port", "22"},
                                         {"user", "root"},
                                         {"password", "pw"},
                                         {"alias", alias},
                                         {"panel_name", "installed"}});
    return answer.value("host", standin::Json::object());
  }

  // A local pack made from a pack file written for it; its map as "app.pack.search" lists it.
  standin::Json addLocalPack(const QString &name)
  {
    const QString path = writeFile(name + QStringLiteral(".hpk.gz"), true, name.toUtf8());
    handle({{"method", "app.pack.add"}, {"pack_path", path.toStdString()}});
    const standin::Json packs = handle({{"method", "app.pack.search"}})["app_pack_list"];
    for (const standin::Json &pack : packs)
      if (pack["name"] == name.toStdString())
        return pack;
    return {};
  }

  qint64 addGroup(const char *name, const standin::Json &md5s)
  {
    return handle({{"method", "app.group.save"}, {"name", name}, {"md5s", md5s}, {"id", 0}})["group"].value("id", 0);
  }

  void stop()
  {
    testing::closeEverything();
    SitePacksFixture::stop();
  }
};

/*
 * Builds one request map per backend method from the caller's values and passes it to callApi,
 * returning its task unchanged; ids and numbers go in as integers and text is converted with
 * toStd.
 */
#include "websites/site_tool_requests.h"

#include "core/base/api_client.h"

namespace tarvik {

QCoro::Task<Json> editSite(qint64 webId, QString title, QString domain, qint64 gid)
{
  Json map = apiRequest("web.edit");
  map["web_id"] = webId;
  map["title"] = toStd(title);
  map["domain"] = toStd(domain);
  map["gid"] = gid;
  return callApi(std::move(map));
}

QCoro::Task<Json> resetSiteAdmin(qint64 webId, QString user, QString password)
{
  Json map = apiRequest("web.admin.reset");
  map["web_id"] = webId;
  map["a_user"] = toStd(user);
  map["a_pwd"] = toStd(password);
  return callApi(std::move(map));
}

QCoro::Task<Json> searchServerSites(qint64 hostId, qint64 page, QString keyword)
{
  Json map = apiRequest("host.web.search");
  map["host_id"] = hostId;
  map["page"] = page;
  map["keyword"] = toStd(keyword);
  return callApi(std::move(map));
}

QCoro::Task<Json> importSite(qint64 hostId, qint64 btSid, QString btWebName, QString path)
{
  Json map = apiRequest("web.import");
  map["host_id"] = hostId;
  map["bt_sid"] = btSid;
  map["bt_web_name"] = toStd(btWebName);
  map["path"] = toStd(path);
  return callApi(std::move(map));
}

QCoro::Task<Json> exportSite(Json form)
{
  Json map = Json::object();
  for (const char *key : {"web_id", "name", "version", "desc", "image_path", "dep_name", "dep_site"})
    map[key] = form.contains(key) ? form[key] : Json("");
  // method is added after the form keys instead of coming from apiRequest, so it ends the map.
  map["method"] = "web.export";
  return callApi(std::move(map));
}

QCoro::Task<Json> getImageBase64(QString imagePath)
{
  Json map = apiRequest("image.base64.get");
  map["image_path"] = toStd(imagePath);
  return callApi(std::move(map));
}

QCoro::Task<Json> searchServerFiles(qint64 hostId, QString path, bool refresh)
{
  Json map = apiRequest("host.file.search");
  map["host_id"] = hostId;
  map["path"] = toStd(path);
  map["refresh"] = refresh;
  return callApi(std::move(map));
}

QCoro::Task<Json> saveSiteGroup(QString name, qint64 gid)
{
  // A gid below 1 means a new group: 0 sends web.group.add with only the name, 5 sends
  // web.group.update with gid 5.
  Json map = apiRequest(gid < 1 ? "web.group.add" : "web.group.update");
  map["name"] = toStd(name);
  if (gid >= 1)
    map["gid"] = gid;
  return callApi(std::move(map));
}

QCoro::Task<Json> deleteSiteGroup(qint64 gid)
{
  Json map = apiRequest("web.group.delete");
  map["gid"] = gid;
  return callApi(std::move(map));
}

} // namespace tarvik

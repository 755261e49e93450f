/*
 * Turns each ad-code and link-group call into a request map and sends it through callApi,
 * returning the decoded answer untouched. Three private helpers build the shared shapes: idMap
 * starts from apiRequest(method) and adds one id, relationMap extends that with keywords and page,
 * and linkDeletion fills the single "code.link.delete" request, whose link_ids and web_id select
 * what goes. The two guarded deletions answer locally through refuse, without any request.
 */
#include "websites/code_requests.h"

#include "core/base/answer_decoding.h"
#include "core/base/api_client.h"
#include "core/base/shared_requests.h"

namespace tarvik {

namespace {

// A coroutine, so the plain wrappers below can return its task in place of callApi's; the answer
// carries code -1 and the given message.
QCoro::Task<Json> refuse(QString msg)
{
  co_return localAnswer(-1, msg);
}

Json idMap(const char *method, const char *key, qint64 id)
{
  Json map = apiRequest(method);
  map[key] = id;
  return map;
}

Json relationMap(const char *method, const char *ownerKey, qint64 owner, const QString &keyword, qint64 page)
{
  Json map = idMap(method, ownerKey, owner);
  map["keywords"] = searchKeywords(keyword);
  map["page"] = page;
  return map;
}

Json linkDeletion(qint64 linkGid, const QList<qint64> &linkIds, qint64 webId)
{
  Json ids = Json::array();
  for (qint64 id : linkIds)
    ids.push_back(id);
  // With linkGid 7: deleteLinks(7, {3, 4}) sends link_ids [3, 4] and web_id 0;
  // removeLinkGroupFromSite(7, 12) sends [] and 12; deleteLinkGroup(7) sends [] and 0.
  Json map = idMap("code.link.delete", "link_gid", linkGid);
  map["link_ids"] = std::move(ids);
  map["web_id"] = webId;
  return map;
}

} // namespace

QCoro::Task<Json> getAdCode(qint64 id)
{
  return callApi(idMap("code.web.get", "id", id));
}

QCoro::Task<Json> searchAdCodeSites(qint64 codeId, QString keyword, qint64 page)
{
  return callApi(relationMap("code.web.relation", "code_id", codeId, keyword, page));
}

QCoro::Task<Json> saveAdCode(QString base, Json setup, QString script, qint64 id)
{
  Json map = idMap("code.web.save", "id", id);
  map["base"] = toStd(base);
  // The setup object travels as its JSON text, not as a nested object.
  map["setup"] = setup.dump();
  map["script"] = toStd(script);
  return callApi(std::move(map));
}

QCoro::Task<Json> deleteAdCode(qint64 id)
{
  return callApi(idMap("code.web.delete", "id", id));
}

QCoro::Task<Json> removeAdCodeFromSite(qint64 codeId, qint64 webId)
{
  Json map = idMap("code.web.remove", "code_id", codeId);
  map["web_id"] = webId;
  return callApi(std::move(map));
}

QCoro::Task<Json> getImageUrl(QString imagePath)
{
  Json map = apiRequest("image.url.get");
  map["image_path"] = toStd(imagePath);
  return callApi(std::move(map));
}

QCoro::Task<Json> searchLinkGroupSites(qint64 linkGid, QString keyword, qint64 page)
{
  return callApi(relationMap("code.link.relation", "link_gid", linkGid, keyword, page));
}

QCoro::Task<Json> saveLink(qint64 id, qint64 gid, QString txt, QString href)
{
  Json map = idMap("code.link.save", "id", id);
  map["gid"] = gid;
  map["txt"] = toStd(txt);
  map["href"] = toStd(href);
  return callApi(std::move(map));
}

QCoro::Task<Json> deleteLinks(qint64 linkGid, QList<qint64> linkIds)
{
  // An empty list with web_id 0 is the whole-group form, so it never reaches the backend.
  if (linkIds.isEmpty())
    return refuse(QStringLiteral("没有需要删除的链接"));
  return callApi(linkDeletion(linkGid, linkIds, 0));
}

QCoro::Task<Json> removeLinkGroupFromSite(qint64 linkGid, qint64 webId)
{
  // For the same reason, webId 0 with no ids would be read as the whole group.
  if (webId <= 0)
    return refuse(QStringLiteral("请选择网站"));
  return callApi(linkDeletion(linkGid, {}, webId));
}

QCoro::Task<Json> deleteLinkGroup(qint64 linkGid)
{
  return callApi(linkDeletion(linkGid, {}, 0));
}

} // namespace tarvik

/*
 * Builds the request maps of the product pages and hands each one to callApi, which returns the
 * decoded answer. Bulk actions that name products first check their target. When the target names
 * nothing, they answer locally through refused and never call the backend. cronRequest is shared
 * by import and publish tasks, so both write the same keys in the same order.
 */
#include "products/product_requests.h"

#include "core/base/answer_decoding.h"
#include "core/base/api_client.h"

#include <QFileInfo>

namespace tarvik {

namespace {

const QString kNothingChosen = QStringLiteral("请选择商品");

// Returns a finished task holding a local answer with code -1 and the message, so a caller treats
// it like any other answer.
QCoro::Task<Json> refused(QString message)
{
  co_return localAnswer(-1, message);
}

// `type`, `web_list`, `price_list`, then the product target's keys.
Json cronRequest(const char *type, const QList<qint64> &webIds, const QStringList &priceEntries,
                 const ProductTarget &target)
{
  Json map = apiRequest("product.cron.add");
  map["type"] = type;
  map["web_list"] = jsonIdList(webIds);
  // An empty entry list goes out as an empty object rather than an empty array; an import always
  // takes this path.
  if (priceEntries.isEmpty()) {
    map["price_list"] = Json::object();
  } else {
    map["price_list"] = jsonTextList(priceEntries);
  }
  // The target's keys follow `price_list`. An import writes a default target: category 0, tag 0
  // and an empty selection.
  target.writeTo(map);
  return map;
}

} // namespace

void ProductTarget::writeTo(Json &request) const
{
  request["product_cate"] = cateId;
  request["product_tag"] = tagId;
  request["product_check"] = selection.checkIdsJson();
  request["product_un_check"] = selection.uncheckIdsJson();
}

QCoro::Task<Json> searchProducts(qint64 cateId, qint64 page, qint64 tagId)
{
  Json map = apiRequest("product.search");
  map["page"] = page;
  map["limit"] = 10;
  map["cate_id"] = cateId;
  map["tag_id"] = tagId;
  return callApi(std::move(map));
}

QCoro::Task<Json> deleteProducts(ProductTarget target)
{
  // Refused before any map is built, so nothing reaches the backend.
  if (target.namesNothing())
    return refused(kNothingChosen);
  Json map = apiRequest("product.delete");
  target.writeTo(map);
  return callApi(std::move(map));
}

QCoro::Task<Json> searchProductCategories(QString parentKey)
{
  Json map = apiRequest("product.cate.search");
  map["parent_key"] = toStd(parentKey);
  return callApi(std::move(map));
}

QCoro::Task<Json> searchProductTags()
{
  return callApi(apiRequest("product.tag.search"));
}

QCoro::Task<Json> searchProductCrons()
{
  Json map = apiRequest("product.cron.search");
  map["type"] = "publish";
  return callApi(std::move(map));
}

QCoro::Task<Json> closeProductCron(qint64 cronId)
{
  Json map = apiRequest("product.cron.close");
  map["cron_id"] = cronId;
  return callApi(std::move(map));
}

QCoro::Task<Json> searchSitesByStatus(QList<qint64> status)
{
  Json map = apiRequest("web.search");
  map["status"] = jsonIdList(status);
  map["gid"] = nullptr;
  map["host_id"] = nullptr;
  map["keyword"] = "";
  return callApi(std::move(map));
}

QCoro::Task<Json> searchProductImportLogs()
{
  Json map = apiRequest("product.cron.log.search");
  map["type"] = "import";
  return callApi(std::move(map));
}

QCoro::Task<Json> importProductsFromCsv(QString path)
{
  Json map = apiRequest("product.import.csv");
  map["file"] = makeFileValue(path, QFileInfo(path).fileName());
  return callApi(std::move(map));
}

QCoro::Task<Json> addProductImport(QList<qint64> webIds)
{
  return callApi(cronRequest("import", webIds, {}, ProductTarget{}));
}

QCoro::Task<Json> addProductPublish(QList<qint64> webIds, QStringList priceEntries, ProductTarget target)
{
  // Checked here as well, because the dialog's own checks only look at the websites and price
  // rules.
  if (target.namesNothing())
    return refused(kNothingChosen);
  return callApi(cronRequest("publish", webIds, priceEntries, target));
}

} // namespace tarvik

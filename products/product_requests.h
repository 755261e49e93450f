#pragma once

#include "core/base/json.h"
#include "core/base/selection_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

// Request wrappers of the product pages. Each builds its map (`method` first), sends it and hands
// back the decoded answer; none looks at `code` or shows anything.
namespace tarvik {

// The products a bulk action acts on: the list's category and tag filter and its selection.
struct ProductTarget {
  qint64 cateId = 0;
  qint64 tagId = 0;
  SelectionSnapshot selection;

  // Nothing ticked. The wire form of "everything of the filter" is two empty lists, the same as
  // nothing ticked, so a target that names nothing is never sent.
  bool namesNothing() const { return selection.isEmpty(); }
  // `product_cate`, `product_tag`, `product_check` and `product_un_check`, in this order.
  void writeTo(Json &request) const;
};

// "product.search": `page`, `limit` 10, `cate_id`, `tag_id`.
QCoro::Task<Json> searchProducts(qint64 cateId, qint64 page, qint64 tagId);
// "product.delete"; a target that names nothing is refused here with "请选择商品".
QCoro::Task<Json> deleteProducts(ProductTarget target);
// "product.cate.search"; "" for the top level.
QCoro::Task<Json> searchProductCategories(QString parentKey);
// "product.tag.search"
QCoro::Task<Json> searchProductTags();
// "product.cron.search" of the publish tasks.
QCoro::Task<Json> searchProductCrons();
// "product.cron.close"
QCoro::Task<Json> closeProductCron(qint64 cronId);
// "web.search" with `status`, `gid` and `host_id` null and the singular `keyword` "", without
// paging or sorting keys.
QCoro::Task<Json> searchSitesByStatus(QList<qint64> status);
// "product.cron.log.search" of the imports.
QCoro::Task<Json> searchProductImportLogs();
// "product.import.csv" with the file at `path`, sent under the file's own name.
QCoro::Task<Json> importProductsFromCsv(QString path);

// "product.cron.add": an import from websites, or a publish of `target` to websites with one
// price entry ("id-diff-rate") per website.
QCoro::Task<Json> addProductImport(QList<qint64> webIds);
QCoro::Task<Json> addProductPublish(QList<qint64> webIds, QStringList priceEntries, ProductTarget target);

} // namespace tarvik

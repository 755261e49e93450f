#pragma once

#include "core/base/json.h"
#include "core/base/selection_model.h"
#include "core/shell/selection_list_page.h"
#include "products/product_requests.h"

namespace tarvik {

class ProductCard;

// The product list ("/product"): all products, or those of the category or tag its route map
// names, ten a page as the grid scrolls; products ticked one by one or all of the filter with
// exceptions, then deleted or published to websites; the import dialog from the title row.
class ProductListPage : public SelectionListPage {
  Q_OBJECT
public:
  explicit ProductListPage(Json args, QWidget *parent = nullptr);

  ProductCard *cardFor(qint64 id) const;
  QWidget *deleteControl() const { return m_deleteControl; }
  qint64 cateId() const;
  qint64 tagId() const;

  QCoro::Task<void> deleteSelected();
  QCoro::Task<void> publishSelected();
  QCoro::Task<void> openImport();

private:
  void buildBottomBar();
  QWidget *makeCard(const Json &record, QWidget *parent);
  void showSelection();
  void openFiltered(const char *key, qint64 id, const QString &title);
  ProductTarget target() const;
  QCoro::Task<void> deleteTarget(ProductTarget chosen);

  Json m_args;
  QWidget *m_deleteControl = nullptr;
  QWidget *m_publishButton = nullptr;
};

} // namespace tarvik

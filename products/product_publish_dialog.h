#pragma once

#include "core/dialogs/form_dialog.h"
#include "products/product_logic.h"
#include "products/product_requests.h"

class QPushButton;
class QStackedWidget;

namespace tarvik {

class CardGridView;
class PagedList;

// "批量发布商品": the websites of status 1 or 2 as cards, each ticked with its own price rule
// (an amount added to the price, a factor it is multiplied by), sent as one publish task of the
// chosen products.
class ProductPublishDialog : public FormDialog {
  Q_OBJECT
public:
  explicit ProductPublishDialog(ProductTarget target, QWidget *parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> submit();

  PagedList *sites() const { return m_sites; }
  CardGridView *grid() const { return m_grid; }
  QPushButton *submitButton() const { return m_submit; }
  bool showsPlaceholder() const;

private:
  QWidget *makeCard(const Json &site, QWidget *parent);
  void showSites();
  QString siteTitle(qint64 webId) const;
  static QCoro::Task<void> send(QPointer<ProductPublishDialog> self, Action action, QList<qint64> webIds,
                                QStringList entries, ProductTarget target);

  ProductTarget m_target;
  PriceRules m_rules;
  PagedList *m_sites;
  CardGridView *m_grid;
  QStackedWidget *m_pane;
  QPushButton *m_submit;
};

// Opens the dialog over the page for the products of `target`; completes when it has closed.
QCoro::Task<void> showProductPublishDialog(ProductTarget target);

} // namespace tarvik

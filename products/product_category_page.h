#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>
#include <QHash>

class QVBoxLayout;

namespace tarvik {

class PlaceholderScrollArea;
class SelectableCard;

// The product categories ("/product/cate"): the top-level categories as cards; a tap opens a card
// and loads the categories below it as chips (a second tap closes it and forgets them); a chip
// opens the product list of that category.
class ProductCategoryPage : public FramedPage {
  Q_OBJECT
public:
  explicit ProductCategoryPage(QWidget *parent = nullptr);

  QCoro::Task<bool> loadCategories(QString parentKey);
  QCoro::Task<void> toggle(QString uniKey);
  bool isOpen(const QString &uniKey) const { return m_children.contains(uniKey); }
  SelectableCard *cardFor(const QString &uniKey) const;
  // The chips of an open card, in order.
  QList<QWidget *> chipsOf(const QString &uniKey) const;
  bool showsPlaceholder() const;

protected:
  void firstShown() override;

private:
  void rebuild();
  QWidget *makeCard(const Json &category);
  void openProducts(const Json &category);

  PlaceholderScrollArea *m_body;
  QVBoxLayout *m_column;
  Json m_roots = Json::array();
  QHash<QString, Json> m_children;
  QHash<QString, SelectableCard *> m_cards;
  QHash<QString, QList<QWidget *>> m_chips;
  bool m_loading = false;
};

} // namespace tarvik

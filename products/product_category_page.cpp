/*
 * Shows the product categories as a column of cards inside a scroll area that has an empty
 * placeholder. The top-level categories load into m_roots when the page is first shown. A tap on a
 * card calls toggle, which either drops that card's children or loads them into m_children, and
 * every change rebuilds all cards from these two stores. m_cards and m_chips look up the built
 * widgets by uni_key and are refilled on each rebuild. A chip pushes the product list filtered by
 * its category.
 */
#include "products/product_category_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/chip.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/flow_layout.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/page_parts.h"
#include "core/controls/selectable_card.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "products/product_logic.h"
#include "products/product_requests.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

ProductCategoryPage::ProductCategoryPage(QWidget *parent) : FramedPage(parent)
{
  frame()->setTitle(QStringLiteral("商品分类"));

  auto *content = new QWidget;
  m_column = pageColumn(content);
  m_column->setSpacing(12);
  m_column->setContentsMargins(0, 12, 20, 12); // the first card clear of the title's divider
  m_body = new PlaceholderScrollArea(QStringLiteral("暂无分类"), content);
  frame()->setBody(m_body);
  // Builds the empty state at once, so the placeholder shows until the first answer arrives.
  rebuild();
}

void ProductCategoryPage::firstShown()
{
  // An empty key asks for the top-level categories.
  loadCategories({});
}

QCoro::Task<bool> ProductCategoryPage::loadCategories(QString parentKey)
{
  // Only one request runs at a time: a load asked for while another is running is dropped and
  // still reports true, so a tap during loading does nothing.
  if (m_loading)
    co_return true;
  m_loading = true;
  QPointer<ProductCategoryPage> self(this);
  const Json answer = co_await runBusy(searchProductCategories(parentKey));
  // The page may have been deleted while waiting; if so, no member is touched.
  if (!self)
    co_return false;
  m_loading = false;
  if (!isSuccess(answer))
    co_return false;
  const Json &list = jsonAt(answer, "cate_list");
  // A missing or non-array list counts as no categories; for a child key it still opens the card,
  // just without chips.
  const Json categories = list.is_array() ? list : Json::array();
  if (parentKey.isEmpty())
    m_roots = categories;
  else
    m_children.insert(parentKey, categories);
  rebuild();
  co_return true;
}

QCoro::Task<void> ProductCategoryPage::toggle(QString uniKey)
{
  // Closing forgets the children, so opening the card again asks the backend anew.
  if (m_children.contains(uniKey)) {
    m_children.remove(uniKey);
    rebuild();
    co_return;
  }
  co_await loadCategories(uniKey);
}

void ProductCategoryPage::rebuild()
{
  // The old cards go later: a card's own tap may be what rebuilds the page.
  while (QLayoutItem *item = m_column->takeAt(0)) {
    if (QWidget *widget = item->widget()) {
      // Hidden at once so the old card vanishes now, even though it is deleted only later.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  // The old widgets are on their way out, so both lookups are emptied here and refilled by
  // makeCard.
  m_cards.clear();
  m_chips.clear();
  for (const Json &category : m_roots)
    m_column->addWidget(makeCard(category));
  // The stretch keeps the cards packed at the top when they fill less than the page.
  m_column->addStretch();
  m_body->setEmpty(m_roots.empty());
}

QWidget *ProductCategoryPage::makeCard(const Json &category)
{
  const QString key = jsonText(jsonAt(category, "uni_key"));
  // A card is open exactly when its children are stored, even if that list is empty.
  const bool open = m_children.contains(key);

  auto *content = new QWidget;
  auto *column = columnOf(content, 10);
  auto *head = new TapArea;
  head->setTransparentHighlight(true);
  auto *headRow = rowOf(head, 8);
  headRow->addWidget(plainText(jsonText(jsonAt(category, "name")), Colors::black87, 15, QFont::Bold), 1);
  headRow->addWidget(
      iconLabel(Icon{open ? Icons::expandLess : Icons::expandMore, 22, QColor::fromRgb(0xBD, 0xBD, 0xBD)}));
  column->addWidget(head);

  if (open) {
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(8, 8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Json &child : m_children.value(key)) {
      QWidget *item =
          chip(Icon{Icons::leaf, 14, Colors::grey}, categoryChipLabel(child), [this, child] { openProducts(child); });
      // Chips are recorded per parent key in the order of the answer, which is the order chipsOf
      // returns.
      m_chips[key].append(item);
      flow->addWidget(item);
    }
    column->addWidget(chips);
  }
  auto *card = new SelectableCard(content, 0.5, false, QMargins(16, 12, 16, 12));
  // The whole card opens and closes, except its chips.
  connect(card, &SelectableCard::clicked, this, [this, key] { toggle(key); });
  connect(head, &TapArea::clicked, this, [this, key] { toggle(key); });
  m_cards.insert(key, card);
  return card;
}

void ProductCategoryPage::openProducts(const Json &category)
{
  // The product list receives a title and the category's id as cate_id in its route map.
  Navigator::instance()->push(QStringLiteral("/product"),
                              Json{{"title", toStd(QStringLiteral("分类：") + jsonText(jsonAt(category, "name")))},
                                   {"cate_id", jsonInt(jsonAt(category, "id"))}});
}

SelectableCard *ProductCategoryPage::cardFor(const QString &uniKey) const
{
  return m_cards.value(uniKey);
}

QList<QWidget *> ProductCategoryPage::chipsOf(const QString &uniKey) const
{
  return m_chips.value(uniKey);
}

bool ProductCategoryPage::showsPlaceholder() const
{
  return m_body->showsPlaceholder();
}

} // namespace tarvik

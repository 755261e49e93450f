/*
 * Shows the product tags as chips in a flow layout, inside a scroll area that falls back to "暂无标签"
 * when there are none. The constructor builds the empty page, and the first showing fetches the
 * tag list once. Each fetch stores the list in m_tags and rebuilds every chip from it. Each chip
 * pushes the product list route with the tag's id and a title made from its name.
 */
#include "products/product_tag_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/chip.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/flow_layout.h"
#include "core/controls/icons.h"
#include "core/controls/page_parts.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "products/product_requests.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

ProductTagPage::ProductTagPage(QWidget *parent) : FramedPage(parent)
{
  frame()->setTitle(QStringLiteral("商品标签"));

  auto *content = new QWidget;
  auto *contentColumn = pageColumn(content);
  contentColumn->setContentsMargins(0, 12, 20, 12); // the first row clear of the title's divider
  auto *chips = new QWidget;
  m_flow = new FlowLayout(10, 10, chips);
  m_flow->setContentsMargins(0, 0, 0, 0);
  contentColumn->addWidget(chips);
  contentColumn->addStretch();
  m_body = new PlaceholderScrollArea(QStringLiteral("暂无标签"), content);
  frame()->setBody(m_body);
  // Building the page while m_tags is still empty makes the placeholder show until the fetch
  // returns.
  rebuild();
}

void ProductTagPage::firstShown()
{
  load();
}

QCoro::Task<void> ProductTagPage::load()
{
  QPointer<ProductTagPage> self(this);
  const Json answer = co_await runBusy(searchProductTags());
  // If the page is gone or the answer failed, the chips stay as they were.
  if (!self || !isSuccess(answer))
    co_return;
  const Json &tags = jsonAt(answer, "tag_list");
  m_tags = tags.is_array() ? tags : Json::array();
  rebuild();
}

void ProductTagPage::rebuild()
{
  // The old chips go first, and m_chips always mirrors exactly the items in the flow.
  m_flow->clearItems();
  m_chips.clear();
  for (const Json &tag : m_tags) {
    const QString name = jsonText(jsonAt(tag, "name"));
    const qint64 id = jsonInt(jsonAt(tag, "id"));
    // Name and id are captured by value. For example, a tag "夏季" with id 5 pushes "/product" with
    // title "标签：夏季" and tag_id 5.
    QWidget *item = chip(Icon{Icons::tag, 14, Colors::grey}, name, [name, id] {
      Navigator::instance()->push(QStringLiteral("/product"),
                                  Json{{"title", toStd(QStringLiteral("标签：") + name)}, {"tag_id", id}});
    });
    m_chips.append(item);
    m_flow->addWidget(item);
  }
  m_body->setEmpty(m_tags.empty());
}

bool ProductTagPage::showsPlaceholder() const
{
  return m_body->showsPlaceholder();
}

} // namespace tarvik

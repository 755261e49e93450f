#pragma once

#include "core/shell/card_list_page.h"
#include "products/product_logic.h"

namespace tarvik {

class PageRefresher;
class ProductTaskCard;

// The product publish tasks ("/product/publish", also "/product/spider"): one card per task,
// reloaded every second while the page is shown; a task can be closed.
class ProductTaskPage : public CardListPage {
  Q_OBJECT
public:
  explicit ProductTaskPage(QWidget *parent = nullptr);

  PageRefresher *refresher() const { return m_refresher; }
  ProductTaskCard *cardFor(qint64 id) const;
  QCoro::Task<void> closeTask(qint64 id);

private:
  QCoro::Task<void> tick();
  QCoro::Task<void> sendClose(qint64 id, ActionGate::Ticket ticket);

  PageRefresher *m_refresher;
  ActionGate m_closing;
};

} // namespace tarvik

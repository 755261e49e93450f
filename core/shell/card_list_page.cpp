#include "core/shell/card_list_page.h"

#include "core/shell/page_frame.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

CardListPage::CardListPage(PagedList::Options options, PagedList::Fetch fetch, CardGridView::Geometry geometry,
                           QWidget *parent)
    : QWidget(parent), m_frame(new PageFrame(this)), m_list(new PagedList(this, std::move(options), std::move(fetch))),
      m_grid(new CardGridView(geometry))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
  m_grid->setSource(m_list);
  m_frame->setBody(cardScrollArea(m_grid));
}

void CardListPage::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  if (!m_loaded) {
    m_loaded = true;
    load();
  }
}

} // namespace tarvik

#include "core/shell/card_list_page.h"

#include "core/shell/page_frame.h"

#include <QPointer>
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

namespace {

QCoro::Task<void> foldSaved(QPointer<PagedList> list, QCoro::Task<std::optional<Json>> dialog, CardListPage::Saved where)
{
  const std::optional<Json> saved = co_await std::move(dialog);
  if (!list || !saved || !saved->is_object())
    co_return;
  switch (where) {
  case CardListPage::Saved::Prepend:
    list->prepend(*saved);
    break;
  case CardListPage::Saved::Append:
    list->append(*saved);
    break;
  case CardListPage::Saved::Replace:
    list->replace(*saved);
    break;
  }
}

} // namespace

QCoro::Task<void> CardListPage::takeSaved(QCoro::Task<std::optional<Json>> dialog, Saved where)
{
  return foldSaved(m_list, std::move(dialog), where);
}

QCoro::Task<void> CardListPage::editListed(const Json &id, const OpenDialog &open)
{
  const Json record = m_list->recordFor(id);
  if (!record.is_object())
    return []() -> QCoro::Task<void> { co_return; }();
  return takeSaved(open(record), Saved::Replace);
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

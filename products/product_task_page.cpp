/*
 * Lists the product publish tasks as cards and keeps them current by polling once a second through
 * a PageRefresher. The base CardListPage does the first load. After that, tick replaces the rows
 * with each new answer, and the grid's updater pushes changed records into existing cards through
 * setRecord. Closing a task goes through an ActionGate, so a second close is refused while one is
 * in progress. A close asks for confirmation, disables every close button during the request, and
 * polls again at once when it succeeds.
 */
#include "products/product_task_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/dialogs/alerts.h"
#include "core/shell/page_frame.h"
#include "core/shell/page_refresher.h"
#include "products/product_requests.h"
#include "products/product_task_card.h"

#include <QPointer>
#include <QToolButton>

namespace tarvik {

ProductTaskPage::ProductTaskPage(QWidget *parent)
    : CardListPage(
          PagedList::Options{.listKey = "web_list", .pageSize = 0}, [](qint64, qint64) { return searchProductCrons(); },
          CardGridView::Geometry{.maxCardWidth = 400,
                                 .aspect = 0,
                                 .cardHeight = ProductTaskCard::Height,
                                 .spacing = 12,
                                 .margins = QMargins(0, 0, 10, 10)},
          parent),
      m_refresher(new PageRefresher(this, std::chrono::seconds(1), [this] { return tick(); }))
{
  frame()->setTitle(QStringLiteral("发布任务"));
  frame()->setHideBackButton(true);
  grid()->setEmptyPlaceholder(QStringLiteral("暂无发布任务"));
  grid()->setCardFactory([this](const Json &task, QWidget *parent) {
    auto *card = new ProductTaskCard(task, parent);
    connect(card, &ProductTaskCard::closeRequested, this, [this](qint64 id) { closeTask(id); });
    // A card created while a close is running starts with its button disabled, like all the
    // others.
    card->closeButton()->setEnabled(!m_closing.isRunning());
    return card;
  });
  grid()->setCardUpdater(
      [](QWidget *card, const Json &task) { static_cast<ProductTaskCard *>(card)->setRecord(task); });
  m_refresher->start();
}

ProductTaskCard *ProductTaskPage::cardFor(qint64 id) const
{
  return qobject_cast<ProductTaskCard *>(grid()->cardFor(Json(id)));
}

QCoro::Task<void> ProductTaskPage::tick()
{
  // The first load (under the spinner) is still on its way: it brings the list itself.
  if (list()->state() == RecordList::State::NotLoaded || list()->state() == RecordList::State::Loading)
    co_return;
  QPointer<ProductTaskPage> self(this);
  const quint64 generation = list()->generation();
  const Json answer = co_await searchProductCrons();
  if (!self)
    co_return;
  // A backend that keeps failing says so once; the last list stays.
  if (!m_refresher->takeAnswer(answer))
    co_return;
  const Json &tasks = jsonAt(answer, "web_list");
  // A missing or non-array `web_list` replaces the rows with an empty list, which removes every
  // card.
  list()->replaceRows(tasks.is_array() ? tasks : Json::array(), generation);
}

QCoro::Task<void> ProductTaskPage::closeTask(qint64 id)
{
  // There is no ticket while another close holds one, so a second click does nothing. When the
  // user cancels, the ticket is dropped at this point.
  std::optional<ActionGate::Ticket> ticket = m_closing.tryEnter();
  if (!ticket)
    co_return;
  QPointer<ProductTaskPage> self(this);
  ConfirmAlertOptions options;
  options.title = QStringLiteral("删除任务");
  const bool confirmed = co_await Alerts::askConfirm(options);
  // A cancelled confirmation, or a page that has gone, sends nothing.
  if (!confirmed || !self)
    co_return;
  co_await sendClose(id, std::move(*ticket));
}

QCoro::Task<void> ProductTaskPage::sendClose(qint64 id, ActionGate::Ticket ticket)
{
  QPointer<ProductTaskPage> self(this);
  // self is checked on every call, because the page may be destroyed while the request is out.
  const auto setButtons = [&self](bool enabled) {
    if (self)
      self->grid()->forEachCard([enabled](QWidget *card, const Json &) {
        static_cast<ProductTaskCard *>(card)->closeButton()->setEnabled(enabled);
      });
  };
  setButtons(false);
  const std::optional<Json> closed = co_await runAction(closeProductCron(id));
  (void)ticket;
  setButtons(true);
  // On success the tasks are polled at once instead of waiting for the next second.
  if (self && closed)
    self->m_refresher->tickNow();
}

} // namespace tarvik

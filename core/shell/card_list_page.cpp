/*
 * Provides a list page whose body column holds a scroll area over a card grid fed by a PagedList;
 * a header, a counter line and a side panel can be added to that column. The list loads on the
 * page's first showing. Each dialog or deletion road is split in two: a member that looks up the
 * listed record at once, and a static coroutine that holds the page, or its list, through a
 * QPointer. After every await, that coroutine checks the pointer before acting on the list with
 * prepend, append, replace or remove.
 */
#include "core/shell/card_list_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/page_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/shell/page_frame.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvik {

CardListPage::CardListPage(PagedList::Options options, PagedList::Fetch fetch, CardGridView::Geometry geometry,
                           QWidget *parent)
    : CardListPage(geometry, parent)
{
  // The delegating constructor has already built the frame and the grid, so the list is only
  // attached here.
  setList(new PagedList(this, std::move(options), std::move(fetch)));
}

CardListPage::CardListPage(CardGridView::Geometry geometry, QWidget *parent)
    : FramedPage(parent), m_list(nullptr), m_grid(new CardGridView(geometry))
{
  m_scrollArea = cardScrollArea(m_grid);
  auto *body = new QWidget;
  m_bodyColumn = new QVBoxLayout(body);
  m_bodyColumn->setContentsMargins(0, 0, 0, 0);
  m_bodyColumn->setSpacing(0);
  m_bodyColumn->addWidget(m_scrollArea, 1);
  frame()->setBody(body);
}

void CardListPage::setList(PagedList *list)
{
  m_list = list;
  m_grid->setSource(list);
}

void CardListPage::setHeader(QWidget *header)
{
  // Inserted at index 0, so each header goes above the scroll area; a later header goes above an
  // earlier one.
  m_bodyColumn->insertWidget(0, header);
}

void CardListPage::setCounter(const QString &name, std::function<QString()> text)
{
  m_counterText = std::move(text);
  m_counter = smallText(QString());
  m_counter->setObjectName(name);
  // Reads m_list, so a list must be set before setCounter is called.
  setHeader(counterLine(m_counter));
  connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, &CardListPage::updateCounter);
  for (auto signal : {&RecordList::stateChanged, &RecordList::rowsReset})
    connect(m_list, signal, this, &CardListPage::updateCounter);
  connect(m_list, &RecordList::rowsInserted, this, &CardListPage::updateCounter);
  connect(m_list, &RecordList::rowRemoved, this, &CardListPage::updateCounter);
  updateCounter();
}

void CardListPage::updateCounter()
{
  if (!m_counter)
    return;
  m_counter->setText(m_counterText());
  // Shown only while the list has rows and the grid is scrolled less than 10 px; at a scroll value
  // of 12 it hides.
  m_counter->setVisible(!m_list->isEmpty() && m_scrollArea->verticalScrollBar()->value() < 10);
}

void CardListPage::setSidePanel(QWidget *panel)
{
  auto *row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // The scroll area moves into a new row added at the column's end, so headers inserted at index 0
  // stay above it.
  m_bodyColumn->removeWidget(m_scrollArea);
  row->addWidget(m_scrollArea, 1);
  row->addWidget(panel);
  m_bodyColumn->addLayout(row, 1);
}

namespace {

// Holds only the list, so a page destroyed during the dialog leaves nothing to touch. A cancelled
// dialog or a non-object result changes nothing.
QCoro::Task<void> foldSaved(QPointer<PagedList> list, QCoro::Task<std::optional<Json>> dialog,
                            CardListPage::Saved where)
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
  // m_list is captured in a guarded pointer here, before the dialog is awaited.
  return foldSaved(m_list, std::move(dialog), where);
}

QCoro::Task<void> CardListPage::editListed(const Json &id, const OpenDialog &open)
{
  const Json record = m_list->recordFor(id);
  // An already finished task, so callers await the same way whether or not the record is listed.
  if (!record.is_object())
    return []() -> QCoro::Task<void> { co_return; }();
  return takeSaved(open(record), Saved::Replace);
}

QCoro::Task<void> CardListPage::confirmAndRemove(Json id, QString title, QString description,
                                                 std::function<QCoro::Task<Json>()> send)
{
  QPointer<CardListPage> self(this);
  ConfirmAlertOptions options;
  options.title = std::move(title);
  options.description = std::move(description);
  // self, id and send are captured by value so the callback can run after this coroutine frame is
  // gone.
  std::function<QCoro::Task<void>(AlertBox *)> onConfirm = [self, id, send](AlertBox *alert) {
    return removeConfirmed(self, id, send, QPointer<AlertBox>(alert));
  };
  co_await Alerts::showConfirmAlert(std::move(onConfirm), std::move(options));
}

QCoro::Task<void> CardListPage::removeConfirmed(QPointer<CardListPage> self, Json id,
                                                std::function<QCoro::Task<Json>()> send, QPointer<AlertBox> alert)
{
  // When the alert is gone or no action starts, nothing is sent.
  std::optional<DialogBase::Action> action = alert ? alert->beginAction() : std::nullopt;
  if (!action)
    co_return;
  const std::optional<Json> removed = co_await runAction(send());
  // On failure it returns without closing the alert.
  if (!removed)
    co_return;
  // The total drops only when a row was actually removed, and never below 0: a total of 0 stays 0.
  if (self && self->m_list->remove(id))
    self->m_list->setTotal(std::max<qint64>(0, self->m_list->total() - 1));
  action->close(std::nullopt);
}

QCoro::Task<bool> CardListPage::deleteListed(const Json &id, Deletion deletion)
{
  const Json record = m_list->recordFor(id);
  if (!record.is_object())
    return []() -> QCoro::Task<bool> { co_return false; }();
  return deleteRow(this, id, confirmDeletion(m_deletionGate, deletion.describe(record)), std::move(deletion.send),
                   deletion.spinner);
}

QCoro::Task<bool> CardListPage::deleteRow(QPointer<CardListPage> self, Json id,
                                          QCoro::Task<std::optional<ActionGate::Ticket>> confirming,
                                          std::function<QCoro::Task<Json>()> send, bool spinner)
{
  // The ticket is held in this local until the coroutine ends, covering the request as well as the
  // confirmation.
  const std::optional<ActionGate::Ticket> deleting = co_await std::move(confirming);
  if (!deleting || !self)
    co_return false;
  emit self->deletingChanged(true);
  // With the spinner, runAction shows the busy overlay and toasts a failure; otherwise runQuietly
  // sends the request.
  const std::optional<Json> deleted = spinner ? co_await runAction(send()) : co_await runQuietly(send());
  // Checked again, since the page may have closed while the request ran.
  if (!self)
    co_return false;
  emit self->deletingChanged(false);
  if (deleted)
    self->m_list->remove(id);
  co_return deleted.has_value();
}

QCoro::Task<void> CardListPage::addNamed(NamedRecord how)
{
  // No id and an empty name open the dialog as a new name.
  return nameRecord(this, std::nullopt, QString(), std::move(how));
}

QCoro::Task<void> CardListPage::editNamed(qint64 id, NamedRecord how)
{
  const Json record = m_list->recordFor(Json(id));
  if (!record.is_object())
    return []() -> QCoro::Task<void> { co_return; }();
  // The listed record's "name" seeds the dialog, so it opens as an edit that offers 删除.
  return nameRecord(this, id, jsonText(jsonAt(record, "name")), std::move(how));
}

QCoro::Task<void> CardListPage::nameRecord(QPointer<CardListPage> self, std::optional<qint64> id, QString name,
                                           NamedRecord how)
{
  const std::optional<Json> named = id ? co_await DialogLauncher::showNameEditDialog(how.kind, name)
                                       : co_await DialogLauncher::showNameEditDialog(how.kind);
  if (!named || !self)
    co_return;
  // "is_del" is honoured only for a listed record; a new name cannot be deleted.
  if (id && named->contains("is_del")) {
    const Json answer = co_await runBusy(how.remove(*id), QString(), how.failureToast);
    if (self && isSuccess(answer))
      self->m_list->remove(Json(*id));
    co_return;
  }
  const Json answer = co_await runBusy(how.save(jsonText(jsonAt(*named, "value")), id), QString(), how.failureToast);
  // A reference into `answer`, which lives until the coroutine ends.
  const Json &saved = jsonAt(answer, how.recordKey);
  if (!self || !isSuccess(answer) || !saved.is_object())
    co_return;
  // An edited record takes its listed place, and a new one goes last.
  if (id)
    self->m_list->replace(saved);
  else
    self->m_list->append(saved);
}

void CardListPage::firstShown()
{
  // Loading starts here rather than in the constructor, so the fetch may read members the page set
  // while being built.
  load();
}

} // namespace tarvik

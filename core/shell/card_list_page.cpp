#include "core/shell/card_list_page.h"

#include "core/controls/busy.h"
#include "core/base/api_client.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/shell/page_frame.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

CardListPage::CardListPage(PagedList::Options options, PagedList::Fetch fetch, CardGridView::Geometry geometry,
                           QWidget *parent)
    : FramedPage(parent), m_list(new PagedList(this, std::move(options), std::move(fetch))),
      m_grid(new CardGridView(geometry))
{
  m_grid->setSource(m_list);
  frame()->setBody(cardScrollArea(m_grid));
}

void CardListPage::setHeader(QWidget *header)
{
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header);
  column->addWidget(cardScrollArea(m_grid), 1);
  frame()->setBody(body);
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
  const std::optional<ActionGate::Ticket> deleting = co_await std::move(confirming);
  if (!deleting || !self)
    co_return false;
  emit self->deletingChanged(true);
  const std::optional<Json> deleted = spinner ? co_await runAction(send()) : co_await runQuietly(send());
  if (!self)
    co_return false;
  emit self->deletingChanged(false);
  if (deleted)
    self->m_list->remove(id);
  co_return deleted.has_value();
}

QCoro::Task<void> CardListPage::addNamed(NamedRecord how)
{
  return nameRecord(this, std::nullopt, QString(), std::move(how));
}

QCoro::Task<void> CardListPage::editNamed(qint64 id, NamedRecord how)
{
  const Json record = m_list->recordFor(Json(id));
  if (!record.is_object())
    return []() -> QCoro::Task<void> { co_return; }();
  return nameRecord(this, id, jsonText(jsonAt(record, "name")), std::move(how));
}

QCoro::Task<void> CardListPage::nameRecord(QPointer<CardListPage> self, std::optional<qint64> id, QString name,
                                           NamedRecord how)
{
  const std::optional<Json> named = id ? co_await DialogLauncher::showNameEditDialog(how.kind, name)
                                       : co_await DialogLauncher::showNameEditDialog(how.kind);
  if (!named || !self)
    co_return;
  if (id && named->contains("is_del")) {
    const Json answer = co_await runBusy(how.remove(*id), QString(), how.failureToast);
    if (self && isSuccess(answer))
      self->m_list->remove(Json(*id));
    co_return;
  }
  const Json answer = co_await runBusy(how.save(jsonText(jsonAt(*named, "value")), id), QString(), how.failureToast);
  const Json &saved = jsonAt(answer, how.recordKey);
  if (!self || !isSuccess(answer) || !saved.is_object())
    co_return;
  if (id)
    self->m_list->replace(saved);
  else
    self->m_list->append(saved);
}

void CardListPage::firstShown() { load(); }

} // namespace tarvik

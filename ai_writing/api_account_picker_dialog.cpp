/*
 * Lists the "web" accounts from the backend as tickable cards in a grid fed by a RecordList.
 * AiAccountPick holds those accounts and the ticked ids. Every tick, load and edit ends in
 * refresh, which rewrites the count and sets each card's tick from the pick. Accounts load the
 * first time the dialog is shown, and again after an add, a set-up or a deletion in the account
 * editor; a plain edit replaces only that account. Submitting needs at least one ticked id and
 * closes with the pick's result.
 */
#include "ai_writing/api_account_picker_dialog.h"

#include "ai_writing/ai_account_pick_card.h"
#include "ai_writing/api_account_edit_dialog.h"
#include "core/base/api_client.h"
#include "core/base/record_list.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const CardGridView::Geometry kGeometry{
    .maxCardWidth = 370, .aspect = 2.7, .cardHeight = 0, .spacing = 2, .margins = {}};

qint64 accountIdOf(const Json &account)
{
  return jsonInt(jsonAt(account, "id"));
}

// The site-building accounts of an answer.
Json webAccounts(const Json &answer)
{
  Json accounts = Json::array();
  // Non-object entries are skipped; the rest are kept when their type reads as "web".
  for (const Json &account : jsonAt(answer, "account_list"))
    if (account.is_object() && jsonText(jsonAt(account, "type"), QStringLiteral("web")) == u"web")
      accounts.push_back(account);
  return accounts;
}

} // namespace

// The pick starts from the preselected ids, so cards come up ticked once the accounts arrive.
ApiAccountPickerDialog::ApiAccountPickerDialog(QList<qint64> preselected, QWidget *parent)
    : FormDialog(QStringLiteral("请选择AI接口"), Json::object(), parent), m_pick(std::move(preselected)),
      m_source(new RecordList(this)), m_grid(new CardGridView(kGeometry)), m_count(bodyText({}))
{
  setObjectName(QStringLiteral("apiAccountPickerDialog"));
  setKeepsEdits(false); // a picker: ticks are a choice, not typed work
  auto *content = new QWidget;
  content->setFixedSize(570, 500);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(bodyText(QStringLiteral("多选可实现多线程同时生成")));
  m_grid->setObjectName(QStringLiteral("accountGrid"));
  m_grid->setCardFactory([this](const Json &account, QWidget *parent) { return buildCard(account, parent); });
  m_grid->setEmptyPlaceholder(QStringLiteral("暂无AI接口"));
  m_grid->setSource(m_source);
  column->addWidget(cardScrollArea(m_grid), 1);

  m_count->setObjectName(QStringLiteral("pickedCount"));
  column->addLayout(footer({.onSubmit = [this] { submitAccountPicker(); }, .cancel = false, .trailing = {m_count}}));
  contentLayout()->addWidget(content);
  // This first refresh sets the count line before any account has loaded.
  refresh();
}

void ApiAccountPickerDialog::showEvent(QShowEvent *event)
{
  FormDialog::showEvent(event);
  // m_loaded limits loading on show to the first show; hiding and showing again does not reload.
  if (m_loaded)
    return;
  m_loaded = true;
  loadPickerAccounts();
}

QWidget *ApiAccountPickerDialog::buildCard(const Json &account, QWidget *parent)
{
  AiAccountPickCard::Actions actions;
  // The tick changes the pick first, and refresh then brings the count and every card's tick in
  // line with it.
  actions.tick = [this](const Json &picked, bool ticked) {
    m_pick.setTicked(picked, ticked);
    refresh();
  };
  actions.add = [this](const Json &provider) { addAccount(provider); };
  actions.edit = [this](const Json &picked) {
    // An empty API_KEY marks an account not set up yet. For such an account, editAccount reloads
    // the whole list instead of replacing one card.
    editAccount(picked, jsonText(jsonAt(jsonAt(picked, "api"), "API_KEY")).isEmpty());
  };
  return new AiAccountPickCard(account, m_pick.isTicked(accountIdOf(account)), actions, parent);
}

AiAccountPickCard *ApiAccountPickerDialog::cardFor(qint64 id) const
{
  return qobject_cast<AiAccountPickCard *>(m_grid->cardFor(Json(id)));
}

QString ApiAccountPickerDialog::countText() const
{
  // Every U+200B (zero-width space) in the label text is removed, so callers get only the visible
  // text.
  return m_count->text().remove(QChar(0x200B));
}

void ApiAccountPickerDialog::refresh()
{
  // The count is the number of selected accounts in the pick, not the number of ticked ids.
  m_count->setText(QStringLiteral("已选中") + QString::number(m_pick.selectedAccounts().size()) + QStringLiteral("个"));
  m_grid->forEachCard([this](QWidget *card, const Json &account) {
    if (auto *pickCard = qobject_cast<AiAccountPickCard *>(card))
      pickCard->setTicked(m_pick.isTicked(accountIdOf(account)));
  });
}

QCoro::Task<bool> ApiAccountPickerDialog::loadPickerAccounts()
{
  QPointer<ApiAccountPickerDialog> self(this);
  const Json answer = co_await runBusy(searchApiAccounts(QStringLiteral("web")));
  // The QPointer check skips all further work when the dialog was closed during the request.
  if (!self || !isSuccess(answer))
    co_return false;
  m_pick.setAccounts(webAccounts(answer));
  // The pick gets the accounts before the grid source, so the cards built from the rows read their
  // ticks from the new pick.
  m_source->setRows(m_pick.accounts());
  m_source->markLoaded();
  refresh();
  co_return true;
}

void ApiAccountPickerDialog::submitAccountPicker()
{
  // After done, a second submit does nothing.
  if (isDone())
    return;
  if (m_pick.selectedIds().isEmpty()) {
    showNoticeToast(QStringLiteral("请至少选择1个接口"));
    return;
  }
  done(m_pick.result());
}

QCoro::Task<void> ApiAccountPickerDialog::addAccount(Json account)
{
  QPointer<ApiAccountPickerDialog> self(this);
  const std::optional<Json> result = co_await showApiAccountEditDialog(account, true);
  // A new account is not yet in the list, so any result from the editor leads to a reload.
  if (self && result)
    co_await loadPickerAccounts();
}

QCoro::Task<void> ApiAccountPickerDialog::editAccount(Json account, bool setUp)
{
  QPointer<ApiAccountPickerDialog> self(this);
  const std::optional<Json> result = co_await showApiAccountEditDialog(account, false);
  if (!self || !result)
    co_return;
  if (isDeletionResult(result)) {
    // The deleted account leaves the pick and the grid at once, and the reload then confirms the
    // list.
    m_pick.forget(accountIdOf(account));
    m_source->remove(jsonAt(account, "id"));
    refresh();
    co_await loadPickerAccounts();
    co_return;
  }
  if (setUp) {
    co_await loadPickerAccounts();
    co_return;
  }
  // The editor worked on a copy: the card and the ticked record take what was saved.
  if (result->is_object() && accountIdOf(*result) == accountIdOf(account)) {
    m_pick.replaceAccount(*result);
    m_source->replace(*result);
  }
  refresh();
}

QCoro::Task<std::optional<Json>> showApiAccountPickerDialog(QList<qint64> preselected)
{
  auto *dialog = new ApiAccountPickerDialog(std::move(preselected));
  co_return co_await showDialog(dialog);
}

} // namespace tarvik

/*
 * Lets the user pick a text-generation account for an AI tool. The constructor builds a fixed-size
 * form with a drop-down and a footer that has a submit button and no cancel. load fetches the
 * "text" accounts under a busy spinner and restores the remembered choice. choose handles each
 * pick. m_accounts and m_apiId are the shared state, and showAccounts redraws the drop-down from
 * them after each change, so the shown selection follows m_apiId. An account whose status is not 1
 * goes through the account editor before it is taken, and submitChoice closes with {"api_id"} only
 * when an id above 0 is held.
 */
#include "ai_writing/gpt_account_picker_dialog.h"

#include "ai_writing/account_choice.h"
#include "ai_writing/account_display.h"
#include "ai_writing/ai_writing_requests.h"
#include "ai_writing/api_account_edit_dialog.h"
#include "core/controls/busy.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"

#include <QHBoxLayout>
#include <QPointer>

namespace tarvik {

namespace {

constexpr int kFormWidth = 370;
constexpr int kFormHeight = 120;

qint64 idOf(const Json &account)
{
  return jsonInt(jsonAt(account, "id"));
}

// An account counts as ready only when its status field reads 1; any other status sends a pick
// through the editor.
bool isReady(const Json &account)
{
  return jsonInt(jsonAt(account, "status")) == 1;
}

} // namespace

GptAccountPickerDialog::GptAccountPickerDialog(QWidget *parent)
    : FormDialog(QStringLiteral("选择GPT"), Json::object(), parent)
{
  setKeepsEdits(false); // a picker: a choice is not typed work
  auto *content = new QWidget;
  content->setFixedSize(kFormWidth, kFormHeight);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  // The drop-down starts with no entries and "0" selected; showAccounts fills it.
  m_select = new DropdownSelect(QStringLiteral("请选择 GPT"), QStringLiteral("0"), Json::array());
  m_select->setObjectName(QStringLiteral("gptAccount"));
  // The task choose returns is not awaited here; choose guards against overlapping work itself
  // through beginAction.
  m_select->setOnChanged([this](const QString &id) { choose(id); });
  column->addWidget(labeledRow(QStringLiteral("GPT"), m_select));
  column->addStretch(1);
  column->addLayout(footer({.onSubmit = [this] { submitChoice(); }, .cancel = false}));
  contentLayout()->addWidget(content);
  // Until load brings the accounts, this shows only the placeholder entry of id 0.
  showAccounts();
}

QCoro::Task<void> GptAccountPickerDialog::load()
{
  // The dialog may close while the request runs; self then turns null and the later steps are
  // skipped.
  QPointer<GptAccountPickerDialog> self(this);
  BusyScope spinner;
  const ApiAccounts found = co_await searchApiAccountsOfType(QStringLiteral("text"));
  if (!found.ok) {
    showErrorToast(found.message);
    co_return;
  }
  if (!self)
    co_return;
  self->m_accounts = found.accounts;
  // The account chosen last is taken again only while it is ready to use.
  const qint64 remembered = jsonInt(jsonAt(rememberedAccountChoice(textAccountChoiceKey, Json::object()), "id"));
  const Json account = findApiAccount(self->m_accounts, remembered);
  // Example: a remembered id 7 is kept only if the fetched list holds an object with id 7 and
  // status 1; otherwise the selection falls back to the placeholder 0.
  self->m_apiId = remembered > 0 && account.is_object() && isReady(account) ? remembered : 0;
  self->showAccounts();
}

void GptAccountPickerDialog::showAccounts()
{
  // Entry 0 is the placeholder that stands for no choice; the accounts follow in the backend's
  // order with their display names.
  Json items = Json::array({Json{{"id", 0}, {"name", "请选择GPT"}}});
  for (const Json &account : m_accounts)
    items.push_back(Json{{"id", idOf(account)}, {"name", toStd(accountDisplayName(account))}});
  m_select->setItems(items);
  m_select->setSelectedId(QString::number(m_apiId));
}

QCoro::Task<void> GptAccountPickerDialog::choose(QString id)
{
  // While another action runs, the pick is undone by redrawing the list with the unchanged
  // m_apiId.
  std::optional<Action> action = beginAction();
  if (!action) {
    showAccounts();
    co_return;
  }
  QPointer<GptAccountPickerDialog> self(this);
  const qint64 chosenId = id.toLongLong();
  // Picking the placeholder, or text that QString::toLongLong cannot parse (it gives 0), clears
  // the choice.
  if (chosenId <= 0) {
    m_apiId = 0;
    showAccounts();
    co_return;
  }
  Json entry = findApiAccount(m_accounts, chosenId);
  // An id not in the list is ignored, and the drop-down snaps back to the previous choice.
  if (!entry.is_object()) {
    showAccounts();
    co_return;
  }
  if (!isReady(entry)) {
    // An account that is not ready is completed in the editor first; closing it drops the pick.
    const std::optional<Json> result = co_await showApiAccountEditDialog(entry, false);
    if (!self)
      co_return;
    // If the editor is closed, the account is deleted, or the editor returns no object, m_apiId
    // keeps its old value. Only a deletion also drops the account from the list.
    if (!result || isDeletionResult(result) || !result->is_object()) {
      if (isDeletionResult(result))
        self->m_accounts.erase(std::remove_if(self->m_accounts.begin(), self->m_accounts.end(),
                                              [chosenId](const Json &a) { return idOf(a) == chosenId; }),
                               self->m_accounts.end());
      self->showAccounts();
      co_return;
    }
    // The edited record replaces the listed one, so later redraws show its new name and status.
    entry = *result;
    for (Json &account : self->m_accounts)
      if (idOf(account) == chosenId)
        account = entry;
  }
  // The id is taken even if the edited account is still not ready; only remembering the choice
  // depends on readiness.
  self->m_apiId = chosenId;
  // Only a ready account is remembered: a half-set one must not be preselected next time.
  if (isReady(entry))
    rememberAccountChoice(textAccountChoiceKey, entry);
  self->showAccounts();
}

void GptAccountPickerDialog::submitChoice()
{
  if (isActionRunning() || isDone())
    return;
  validateForm();
  if (m_apiId <= 0) {
    showNoticeToast(QStringLiteral("请选择GPT"));
    return;
  }
  done(Json{{"api_id", m_apiId}});
}

QCoro::Task<std::optional<Json>> showGptAccountPickerDialog()
{
  auto *dialog = new GptAccountPickerDialog;
  // load is handed to showLoadingDialog as a callback; the lambda drops load's task, so the fetch
  // runs on its own.
  co_return co_await showLoadingDialog(dialog, [dialog] { dialog->load(); });
}

} // namespace tarvik

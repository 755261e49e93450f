/*
 * Shows every account from one unpaged search in three card grids. Each grid is fed by a
 * FilteredRecordList over the shared PagedList that keeps only accounts of its section. Cards call
 * setUpAccount, addAccount and editAccount, which open the account editor one at a time through an
 * ActionGate. Afterwards each one either patches the list with the saved account or reloads it.
 * The list first loads when the page is first shown.
 */
#include "ai_writing/api_settings_page.h"

#include "ai_writing/api_account_card.h"
#include "ai_writing/api_account_edit_dialog.h"
#include "core/base/filtered_record_list.h"
#include "core/base/shared_requests.h"
#include "core/controls/card_grid.h"
#include "core/controls/text_builders.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const CardGridView::Geometry kCardGeometry{
    .maxCardWidth = 340, .aspect = 0, .cardHeight = 100, .spacing = 12, .margins = {}};

struct Section {
  AccountSection section;
  const char16_t *title;
};
// Sections appear on the page in this order, each with its title above its grid.
const Section kSections[] = {
    {AccountSection::Text, u"文本生成"},
    {AccountSection::Image, u"图片生成"},
    {AccountSection::Translation, u"翻译"},
};

bool isSavedAccount(const std::optional<Json> &result)
{
  // Example: {"id": 7, ...} is saved; {"is_del": true}, an account with id 0 and no result at all
  // are not.
  return result && result->is_object() && !isDeletionResult(result) && jsonInt(jsonAt(*result, "id")) > 0;
}

} // namespace

// With pageSize 0, the fetch ignores both page arguments and searches with an empty type, so one
// request returns all accounts.
ApiSettingsPage::ApiSettingsPage(QWidget *parent)
    : FramedPage(parent),
      m_accounts(new PagedList(
          this, {.listKey = "account_list", .pageSize = 0, .idKey = "id", .spinnerOnReload = true, .busyStatus = {}},
          [](qint64, qint64) { return searchApiAccounts(QString()); }))
{
  frame()->setTitle(QStringLiteral("接口设置"));
  frame()->setBody(buildBody());
}

QWidget *ApiSettingsPage::buildBody()
{
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(20, 0, 20, 25);
  column->setSpacing(0);
  for (const Section &section : kSections) {
    column->addWidget(sectionTitle(QString::fromUtf16(section.title)));
    const AccountSection shown = section.section;
    auto *rows = new FilteredRecordList(
        m_accounts, [shown](const Json &account) { return accountSection(account) == shown; }, this);
    auto *grid = new CardGridView(kCardGeometry);
    grid->setSource(rows);
    grid->setCardFactory([this](const Json &account, QWidget *parent) { return buildCard(account, parent); });
    m_grids.insert(shown, grid);
    column->addSpacing(8);
    column->addWidget(grid);
  }
  column->addStretch(1);

  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(content);
  return scroll;
}

QWidget *ApiSettingsPage::buildCard(const Json &account, QWidget *parent)
{
  ApiAccountCard::Actions actions;
  actions.setUp = [this](const Json &shown) { setUpAccount(shown); };
  actions.add = [this](const Json &shown) { addAccount(shown); };
  actions.edit = [this](const Json &shown) { editAccount(shown); };
  return new ApiAccountCard(account, std::move(actions), parent);
}

void ApiSettingsPage::firstShown()
{
  // Loading waits until the page is first shown rather than running at construction.
  m_accounts->reload();
}

QList<ApiAccountCard *> ApiSettingsPage::cards(AccountSection section) const
{
  QList<ApiAccountCard *> found;
  if (CardGridView *grid = m_grids.value(section))
    for (QWidget *card : grid->cards())
      if (auto *accountCard = qobject_cast<ApiAccountCard *>(card))
        found << accountCard;
  return found;
}

QCoro::Task<void> ApiSettingsPage::setUpAccount(Json account)
{
  // tryEnter gives no ticket while another editor is open, so a second tap is ignored. The ticket
  // is held until the coroutine ends.
  std::optional<ActionGate::Ticket> ticket = m_editor.tryEnter();
  if (!ticket)
    co_return;
  QPointer<ApiSettingsPage> self(this);
  const std::optional<Json> result = co_await showApiAccountEditDialog(account, false);
  // A set-up changes which fields the card shows, so the whole list loads again after any result.
  if (self && result)
    self->m_accounts->reload();
}

QCoro::Task<void> ApiSettingsPage::addAccount(Json account)
{
  std::optional<ActionGate::Ticket> ticket = m_editor.tryEnter();
  if (!ticket)
    co_return;
  QPointer<ApiSettingsPage> self(this);
  const std::optional<Json> result = co_await showApiAccountEditDialog(account, true);
  if (!self || !result)
    co_return;
  // A saved account goes last; any other result, such as one without an id above 0, reloads the
  // list.
  if (isSavedAccount(result))
    self->m_accounts->append(*result);
  else
    self->m_accounts->reload();
}

QCoro::Task<void> ApiSettingsPage::editAccount(Json account)
{
  std::optional<ActionGate::Ticket> ticket = m_editor.tryEnter();
  if (!ticket)
    co_return;
  QPointer<ApiSettingsPage> self(this);
  const std::optional<Json> result = co_await showApiAccountEditDialog(account, false);
  if (!self || !result)
    co_return;
  // A deletion, an unsaved result, or a replace that finds no row with the same id all reload the
  // list.
  if (!isSavedAccount(result) || !self->m_accounts->replace(*result))
    self->m_accounts->reload();
}

} // namespace tarvik

/*
 * Runs the AI site building page. It shows the rows of an AiBuildQueue in a card grid beside an
 * AiBuildForm, keeps the settings in m_setup, and moves the queue through its stages. On first
 * show it loads the stored settings, refreshes the chosen accounts and the languages together,
 * then starts a PageRefresher; in stage Titles each tick runs the title request, and in stage
 * Sites it starts one build. Form actions return at once when m_gate gives no ticket. They check
 * the stage before and after each awaited prompt check, then start a stage and tick at once. Each
 * build reports to the queue from its own coroutine and starts the next.
 */
#include "site_packs/ai_site_build_page.h"

#include "ai_writing/api_account_picker_dialog.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/record_list.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/shell/page_frame.h"
#include "core/shell/page_refresher.h"
#include "site_packs/ai_build_form.h"
#include "site_packs/ai_build_setup.h"
#include "site_packs/ai_site_install.h"
#include "site_packs/ai_site_row_card.h"
#include "site_packs/install_settings.h"
#include "site_packs/site_creation.h"
#include "site_packs/site_pack_requests.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The refresher reads this interval when the page is constructed, so setTickIntervalForTests
// affects only pages made afterwards.
int g_tickIntervalMs = 2000;
const CardGridView::Geometry kRowGeometry{
    .maxCardWidth = 0, .aspect = 0, .cardHeight = 84, .spacing = 8, .margins = QMargins(0, 4, 8, 12)};

qint64 nowMs()
{
  return QDateTime::currentMSecsSinceEpoch();
}

// Picks a fresh random line on every call, so each build in startBuilds gets its own choice of
// style, colour and layout.
QString lineOf(const Json &setup, const char *key)
{
  return pickLine(jsonText(jsonAt(setup, key)), *QRandomGenerator::global());
}

// Anything but an array becomes an empty list. Given that, applyAccountList clears every chosen
// account.
Json accountList(const Json &answer)
{
  const Json &list = jsonAt(answer, "account_list");
  return list.is_array() ? list : Json::array();
}

QCoro::Task<bool> deleteAiBuildHistoryEntry(QString key)
{
  // The picker hands over the key as text, and toLongLong turns text that is not a number into 0.
  const Json answer = co_await runBusy(deleteScriptHistory(key.toLongLong()), {}, FailureToast::Notice);
  co_return isSuccess(answer);
}

// Made outside the coroutine that opens the picker (closures made in a coroutine body are fragile).
std::function<QCoro::Task<bool>(QString)> historyDeletion()
{
  return [](QString key) { return deleteAiBuildHistoryEntry(std::move(key)); };
}

// confirmText is set only when one is given, so an empty `confirm` keeps the default of
// ConfirmAlertOptions.
ConfirmAlertOptions rowAlert(const QString &title, const QString &description, const QString &confirm = {})
{
  ConfirmAlertOptions options;
  options.title = title;
  options.description = description;
  if (!confirm.isEmpty())
    options.confirmText = confirm;
  return options;
}

} // namespace

void AiSiteBuildPage::setTickIntervalForTests(int ms)
{
  g_tickIntervalMs = ms;
}

AiSiteBuildPage::AiSiteBuildPage(const Json &arguments, QWidget *parent)
    : FramedPage(parent), m_cacheKey(jsonText(jsonAt(arguments, "cache_key"))), m_setup(defaultAiBuildSetup()),
      m_queue(new AiBuildQueue(this)), m_refresher(new PageRefresher(this, std::chrono::milliseconds(g_tickIntervalMs),
                                                                     [this] { return onAiBuildTick(); }))
{
  setObjectName(QStringLiteral("aiSiteBuildPage"));
  // Its ticks start the AI work itself, which takes as long as it takes: no poll time-out.
  m_refresher->setRequestTimeout(std::chrono::milliseconds(0));
  // The rows are filled from the arguments' `web_map` before the grid is bound, so the first
  // setSource already sees them.
  m_queue->setSites(jsonAt(arguments, "web_map"));

  auto *body = new QWidget;
  auto *row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(20);

  auto *left = new QWidget;
  auto *leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(0);
  leftColumn->addWidget(sectionTitle(QStringLiteral("网站生成")));
  m_grid = new CardGridView(kRowGeometry);
  m_grid->setObjectName(QStringLiteral("aiSiteRows"));
  AiSiteRowCard::Actions actions;
  actions.preview = [this](qint64 key) { previewAiSite(key); };
  actions.rebuild = [this](qint64 key) { rebuildAiSite(key); };
  actions.remove = [this](qint64 key) { removeAiSiteRow(key); };
  actions.copyMessage = [this](qint64 key) { copyAiSiteMessage(key); };
  // Cards pass the row key to the actions, not a position, so a card's buttons still reach their
  // own row after other rows are removed.
  m_grid->setCardFactory(
      [actions](const Json &site, QWidget *parent) { return new AiSiteRowCard(site, actions, parent); });
  m_grid->setCardUpdater([](QWidget *card, const Json &site) {
    if (auto *rowCard = qobject_cast<AiSiteRowCard *>(card))
      rowCard->setRow(site);
  });
  m_grid->setEmptyPlaceholder(QStringLiteral("暂无需要生成的网站"), QStringLiteral("请返回上一页选择服务器并添加网站"));
  // The rows are set here rather than fetched, so the list is marked loaded before the grid is
  // bound to it.
  m_queue->rows()->markLoaded();
  m_grid->setSource(m_queue->rows());
  leftColumn->addWidget(cardScrollArea(m_grid), 1);
  row->addWidget(left, 3);

  AiBuildForm::Actions formActions;
  formActions.pickModels = [this] { pickAiModels(); };
  formActions.pickHistory = [this] { pickAiBuildHistory(); };
  formActions.generateTitles = [this] { generateAiTitles(); };
  formActions.generateSites = [this] { generateAiSites(); };
  formActions.install = [this] { installAiBuiltSites(); };
  formActions.changed = [this](const char *key, const Json &value) { setSetupValue(key, value); };
  m_form = new AiBuildForm(formActions);
  auto *formHolder = new QWidget;
  auto *formColumn = new QVBoxLayout(formHolder);
  formColumn->setContentsMargins(0, 25, 12, 16);
  formColumn->addWidget(m_form);
  row->addWidget(pageScrollArea(formHolder), 2);
  frame()->setBody(body);

  // The form's row count follows every reset and removal of the rows. The call below sets it for
  // the initial rows.
  const auto rowsChanged = [this] { m_form->setRowCount(m_queue->rowCount()); };
  connect(m_queue->rows(), &RecordList::rowsReset, this, rowsChanged);
  connect(m_queue->rows(), &RecordList::rowRemoved, this, rowsChanged);
  // The form's building state follows stage Sites only, which matches generateAiSites: pressed in
  // that stage, it stops the work.
  connect(m_queue, &AiBuildQueue::stageChanged, this,
          [this] { m_form->setBuilding(m_queue->stage() == AiBuildQueue::Stage::Sites); });
  rowsChanged();
  showSetup();
}

AiSiteRowCard *AiSiteBuildPage::cardFor(qint64 rowKey) const
{
  return qobject_cast<AiSiteRowCard *>(m_grid->cardFor(Json(rowKey)));
}

void AiSiteBuildPage::firstShown()
{
  loadAiBuildPage();
}

void AiSiteBuildPage::showSetup()
{
  m_form->showSetup(m_setup);
}

void AiSiteBuildPage::setSetupValue(const char *key, const Json &value)
{
  m_setup[key] = value;
  // Only a change of `link` redraws the form from m_setup; other edits are stored without a
  // redraw.
  if (std::string_view(key) == "link")
    showSetup();
}

// The stored settings are shown first. The accounts and languages are then fetched under one
// spinner, and the refresher starts only after both, so no tick runs before the accounts are
// replaced with their current records.
QCoro::Task<void> AiSiteBuildPage::loadAiBuildPage()
{
  QPointer<AiSiteBuildPage> self(this);
  markInstallTipShown(GlobalState::settingsStore);
  m_setup = loadAiBuildSetup(GlobalState::settingsStore);
  showSetup();
  {
    BusyScope spinner;
    // Both requests are started before either is awaited, so they run side by side.
    QCoro::Task<bool> accounts = reloadAccounts();
    QCoro::Task<Json> languages = runBusy(searchLanguages(QString()), {}, FailureToast::Notice);
    co_await accounts;
    const Json languageAnswer = co_await languages;
    // The page may be gone after the awaits; `self` guards every member access from here on.
    if (!self)
      co_return;
    // When the language request fails, the form keeps the languages it already had.
    if (isSuccess(languageAnswer) && jsonAt(languageAnswer, "lan_list").is_array()) {
      m_languages = jsonAt(languageAnswer, "lan_list");
      m_form->setLanguages(m_languages);
    }
  }
  m_refresher->start();
}

// The chosen accounts as the backend lists them now; the stored settings keep only their ids.
QCoro::Task<bool> AiSiteBuildPage::reloadAccounts()
{
  QPointer<AiSiteBuildPage> self(this);
  const Json answer = co_await runBusy(searchApiAccounts(QStringLiteral("web")));
  // On failure, or once the page is gone, m_setup keeps the stored id and name entries as they
  // are.
  if (!self || !isSuccess(answer))
    co_return false;
  applyAccountList(m_setup, accountList(answer));
  showSetup();
  co_return true;
}

// Gives nothing while idle; otherwise it gives a refusal naming the current stage. The title, site
// and install actions use it so they never overlap running work.
std::optional<QString> AiSiteBuildPage::stageRefusal() const
{
  if (m_queue->stage() == AiBuildQueue::Stage::Idle)
    return std::nullopt;
  return m_queue->stageText() + QStringLiteral("中，请稍后再试！");
}

QCoro::Task<void> AiSiteBuildPage::pickAiModels()
{
  std::optional<ActionGate::Ticket> ticket = m_gate.tryEnter();
  if (!ticket)
    co_return;
  QPointer<AiSiteBuildPage> self(this);
  const std::optional<Json> result = co_await showApiAccountPickerDialog(chosenAccountIds(m_setup));
  if (!self)
    co_return;
  // A cancelled picker leaves the choice as it was. The picker's ids and records are taken as they
  // are, saved in trimmed form, and the form is redrawn either way.
  if (result && result->is_object()) {
    m_setup["ai_ids"] = jsonAt(*result, "select_ids");
    m_setup["ai_list"] = jsonAt(*result, "select_gpt");
    saveAiBuildSetup(GlobalState::settingsStore, m_setup);
  }
  showSetup();
}

QCoro::Task<void> AiSiteBuildPage::pickAiBuildHistory()
{
  std::optional<ActionGate::Ticket> ticket = m_gate.tryEnter();
  if (!ticket)
    co_return;
  QPointer<AiSiteBuildPage> self(this);
  const Json answer = co_await runBusy(searchScriptHistory(aiBuildSetupKey), {}, FailureToast::Notice);
  if (!self || !isSuccess(answer))
    co_return;
  ListPickerOptions options;
  options.width = 400;
  options.height = 500;
  // The deletion closure comes from historyDeletion, so it is not made in this coroutine's body.
  options.onDelete = historyDeletion();
  const Json items = jsonAt(answer, "script_list").is_array() ? jsonAt(answer, "script_list") : Json::array();
  const std::optional<Json> chosen = co_await DialogLauncher::showListPickerDialog(
      QStringLiteral("历史指令"), new EmptyPlaceholder(QStringLiteral("暂无历史指令")), items, options);
  if (!self || !chosen)
    co_return;
  // An entry's `content` is the text of a stored setup. Anything that does not parse to an object
  // is ignored.
  const Json content = parseJson(toStd(jsonText(jsonAt(*chosen, "content"))));
  if (!content.is_object())
    co_return;
  // The remembered settings name their accounts by id only: the records are read again.
  m_setup = completeAiBuildSetup(content);
  showSetup();
  // The form already shows the history's settings with the stored names; the reload then replaces
  // them with the current account records.
  co_await reloadAccounts();
}

QCoro::Task<void> AiSiteBuildPage::generateAiTitles()
{
  std::optional<ActionGate::Ticket> ticket = m_gate.tryEnter();
  if (!ticket)
    co_return;
  QPointer<AiSiteBuildPage> self(this);
  const QString instruction = jsonText(jsonAt(m_setup, "script_title"));
  // The checks run in a fixed order, so a missing instruction is reported before a missing model,
  // a running stage or an empty row list.
  if (instruction.isEmpty()) {
    showNoticeToast(QStringLiteral("请输入标题生成指令"));
    co_return;
  }
  if (chosenAccountIds(m_setup).isEmpty()) {
    showNoticeToast(QStringLiteral("请选择AI模型"));
    co_return;
  }
  if (const std::optional<QString> refusal = stageRefusal()) {
    showNoticeToast(*refusal);
    co_return;
  }
  if (m_queue->rowCount() == 0) {
    showNoticeToast(QStringLiteral("暂无需要生成的网站"));
    co_return;
  }
  // Another stage may begin while the backend checks the prompt, so the stage is checked again
  // afterwards.
  const Json checked = co_await runBusy(checkAiPrompt(instruction), {}, FailureToast::Notice);
  if (!self || !isSuccess(checked))
    co_return;
  if (const std::optional<QString> refusal = stageRefusal()) {
    showNoticeToast(*refusal);
    co_return;
  }
  // The settings are saved only once the stage starts. tickNow runs the title request at once
  // instead of waiting for the next tick.
  m_queue->startStage(AiBuildQueue::Stage::Titles);
  saveAiBuildSetup(GlobalState::settingsStore, m_setup);
  m_refresher->tickNow();
}

QCoro::Task<void> AiSiteBuildPage::generateAiSites()
{
  // While building, the same button stops the work. This path takes no gate ticket, so it acts
  // even while a gated action is running.
  if (m_queue->stage() == AiBuildQueue::Stage::Sites) {
    m_queue->stop();
    co_return;
  }
  std::optional<ActionGate::Ticket> ticket = m_gate.tryEnter();
  if (!ticket)
    co_return;
  QPointer<AiSiteBuildPage> self(this);
  if (chosenAccountIds(m_setup).isEmpty()) {
    showNoticeToast(QStringLiteral("请选择AI模型"));
    co_return;
  }
  if (m_queue->rowCount() == 0) {
    showNoticeToast(QStringLiteral("暂无需要生成的网站"));
    co_return;
  }
  // Every row needs a title first. takeBuilds skips untitled rows, so with one of them the stage
  // could never end on its own.
  for (const Json &row : m_queue->rows()->rows()) {
    if (jsonText(jsonAt(row, "title")).isEmpty()) {
      showNoticeToast(QStringLiteral("请先生成网站标题"));
      co_return;
    }
  }
  if (const std::optional<QString> refusal = stageRefusal()) {
    showNoticeToast(*refusal);
    co_return;
  }
  // The settings are saved before the prompt check, so they are stored even when the check fails.
  saveAiBuildSetup(GlobalState::settingsStore, m_setup);
  // 其它 may stay empty; the backend is asked all the same and passes an empty prompt.
  const QString script = jsonText(jsonAt(m_setup, "script"));
  const Json checked = co_await runBusy(checkAiPrompt(script), {}, FailureToast::Notice);
  if (!self || !isSuccess(checked))
    co_return;
  if (const std::optional<QString> refusal = stageRefusal()) {
    showNoticeToast(*refusal);
    co_return;
  }
  m_queue->startStage(AiBuildQueue::Stage::Sites);
  m_refresher->tickNow();
}

QCoro::Task<void> AiSiteBuildPage::onAiBuildTick()
{
  // Only stage Titles keeps the tick busy for the length of a request. Stage Sites just starts
  // builds, which then run on in their own coroutines.
  switch (m_queue->stage()) {
  case AiBuildQueue::Stage::Titles:
    co_await runTitles();
    break;
  case AiBuildQueue::Stage::Sites:
    // Starts at most one new build per tick; takeBuilds still caps running builds at the model
    // count.
    startBuilds(1);
    break;
  default:
    break;
  }
}

QCoro::Task<void> AiSiteBuildPage::runTitles()
{
  QPointer<AiSiteBuildPage> self(this);
  // beginTitles moves the stage to TitlesRunning, so later ticks no longer come here while the
  // request is out.
  if (!m_queue->beginTitles())
    co_return;
  const QList<qint64> ids = chosenAccountIds(m_setup);
  // The chosen accounts may have been cleared since the button was pressed. finishTitles with
  // nothing returns the queue to idle.
  if (ids.isEmpty()) {
    m_queue->finishTitles(std::nullopt);
    co_return;
  }
  // Only the first chosen account writes the titles, and the request names the current row count.
  const Json answer = co_await makeAiTitles(ids.first(), titleAsk(m_setup, m_queue->rowCount()));
  if (!self)
    co_return;
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    m_queue->finishTitles(std::nullopt);
    co_return;
  }
  // The row count is read again after the await, because rows may have been removed in the
  // meantime; the titles are spread over that count.
  const std::optional<QStringList> titles = distributeTitles(jsonAt(answer, "title_list"), m_queue->rowCount());
  if (!titles)
    showErrorToast(QStringLiteral("AI没有生成任何标题，请调整指令后重试"));
  m_queue->finishTitles(titles);
}

void AiSiteBuildPage::startBuilds(int maxNew)
{
  // modelCount counts the chosen ids, while the accounts come from `ai_list`; takeBuilds skips a
  // slot that has no account.
  const QList<AiBuildAccount> accounts = aiBuildAccounts(m_setup);
  const QList<AiBuildQueue::Build> builds = m_queue->takeBuilds(accounts, int(chosenAccountIds(m_setup).size()),
                                                                jsonBool(jsonAt(m_setup, "link")), maxNew, nowMs());
  for (const AiBuildQueue::Build &build : builds) {
    AiSiteBuild request;
    request.language = jsonText(jsonAt(jsonAt(m_setup, "lang"), "name"));
    request.site = build.site;
    request.script = jsonText(jsonAt(m_setup, "script"));
    request.accountId = build.account.id;
    // Style, colour and layout are drawn separately for each build, so two builds started in one
    // tick may differ.
    request.style = lineOf(m_setup, "style");
    request.color = lineOf(m_setup, "color");
    request.layout = lineOf(m_setup, "layout");
    request.ringLink = build.ringLink;
    // The build coroutine outlives this call and may outlive the page, so it gets guarded pointers
    // and its own copy of the build.
    runBuild(QPointer<AiSiteBuildPage>(this), QPointer<AiBuildQueue>(m_queue), build, std::move(request));
  }
}

// A build's answer lands in its row only while the row is still the same; then the work goes on
// at once with the next row, as the tick would.
QCoro::Task<void> AiSiteBuildPage::runBuild(QPointer<AiSiteBuildPage> self, QPointer<AiBuildQueue> queue,
                                            AiBuildQueue::Build build, AiSiteBuild request)
{
  const Json answer = co_await buildAiSite(std::move(request));
  // The answer is recorded in the queue whenever the queue still exists, even if the page is gone.
  if (!queue)
    co_return;
  queue->finishBuild(build, answer, nowMs());
  // Starting one more build here keeps the work moving without waiting for the next tick.
  if (self)
    self->startBuilds(1);
}

QCoro::Task<void> AiSiteBuildPage::previewAiSite(qint64 rowKey)
{
  const Json row = m_queue->rowAt(m_queue->indexOf(rowKey));
  co_await openInBrowser(jsonText(jsonAt(row, "preview")));
}

QCoro::Task<void> AiSiteBuildPage::rebuildAiSite(qint64 rowKey)
{
  QPointer<AiSiteBuildPage> self(this);
  const Json row = m_queue->rowAt(m_queue->indexOf(rowKey));
  // Only generated rows, those with an `id`, can be rebuilt.
  if (!row.contains("id"))
    co_return;
  const ConfirmAlertOptions options =
      rowAlert(QStringLiteral("重构网站"), QStringLiteral("即将重新生成 ") + jsonText(jsonAt(row, "domain")));
  // The confirm handler gets `self` and the row key rather than `this` and an index, because rows
  // may move or vanish while the alert is open.
  const auto confirmed = [self, rowKey](AlertBox *alert) { return rebuildConfirmed(self, alert, rowKey); };
  co_await Alerts::showConfirmAlert(confirmed, options);
}

QCoro::Task<void> AiSiteBuildPage::rebuildConfirmed(QPointer<AiSiteBuildPage> self, AlertBox *alert, qint64 rowKey)
{
  std::optional<DialogBase::Action> action = alert->beginAction();
  if (!action || !self)
    co_return;
  // The index is looked up again on confirm. The rebuild account is entry index mod the number of
  // accounts, and a row that is gone (-1) or an empty choice stops here.
  const int index = self->m_queue->indexOf(rowKey);
  const std::optional<AiBuildAccount> account = AiBuildQueue::rebuildAccount(index, aiBuildAccounts(self->m_setup));
  if (index < 0 || !account) {
    action->close(std::nullopt);
    showNoticeToast(QStringLiteral("请选择AI模型"));
    co_return;
  }
  AiSiteBuild request;
  request.language = jsonText(jsonAt(jsonAt(self->m_setup, "lang"), "name"));
  request.site = self->m_queue->rowAt(index);
  request.script = jsonText(jsonAt(self->m_setup, "script"));
  request.accountId = account->id;
  request.rebuild = true;
  // This awaits the rebuild request itself; the queue learns of it only through markRebuilt.
  const Json answer = co_await runBusy(buildAiSite(std::move(request)), {}, FailureToast::Notice);
  if (!isSuccess(answer))
    co_return; // the alert stays with the notice over it
  // markRebuilt fails when the row was removed during the request. Otherwise the stage turns to
  // Sites, and tickNow carries on with the work at once.
  if (self && self->m_queue->markRebuilt(rowKey))
    self->m_refresher->tickNow();
  action->close(std::nullopt);
}

QCoro::Task<void> AiSiteBuildPage::removeAiSiteRow(qint64 rowKey)
{
  QPointer<AiSiteBuildPage> self(this);
  const Json row = m_queue->rowAt(m_queue->indexOf(rowKey));
  if (row.is_null())
    co_return;
  const bool confirmed = co_await Alerts::askConfirm(
      rowAlert(QStringLiteral("移除网站"),
               QStringLiteral("是否移除网站 ") + jsonText(jsonAt(row, "domain")) + QStringLiteral("？"),
               QStringLiteral("移除网站")));
  // The key, not the fetched row, decides what is removed, so the right row goes even if it moved
  // while the question was open.
  if (confirmed && self)
    m_queue->removeRow(rowKey);
}

void AiSiteBuildPage::copyAiSiteMessage(qint64 rowKey)
{
  const Json row = m_queue->rowAt(m_queue->indexOf(rowKey));
  copyToClipboard(jsonText(jsonAt(row, "msg")), QStringLiteral("已成功复制到粘贴板"));
}

QCoro::Task<void> AiSiteBuildPage::installAiBuiltSites()
{
  std::optional<ActionGate::Ticket> ticket = m_gate.tryEnter();
  if (!ticket)
    co_return;
  QPointer<AiSiteBuildPage> self(this);
  // Install is refused while any stage runs, and then unless every row has an `id`.
  if (const std::optional<QString> refusal = stageRefusal()) {
    showNoticeToast(*refusal);
    co_return;
  }
  for (const Json &row : m_queue->rows()->rows()) {
    if (!row.contains("id")) {
      showNoticeToast(QStringLiteral("请生成网站代码后再安装！"));
      co_return;
    }
  }
  // The loop above passes trivially for no rows, so the empty list is caught here.
  if (m_queue->rowCount() == 0) {
    showNoticeToast(QStringLiteral("暂无需要安装的网站！"));
    co_return;
  }
  const bool accepted = co_await Alerts::confirmAiPublishingNotice();
  if (!accepted || !self)
    co_return;
  // The options dialog gets the current site map; an empty result ends the install.
  const Json options = co_await showAiInstallOptionsDialog(m_queue->siteMap());
  if (options.empty() || !self)
    co_return;
  // What was confirmed is what is installed, whatever happens to the page meanwhile.
  AiInstallJob job{m_queue->rows()->rows(), jsonInt(jsonAt(options, "ssl_auto")), m_cacheKey};
  // The history entry is built now from the trimmed setup, before the long await, so it matches
  // the settings of what is installed.
  const Json setup = storableAiBuildSetup(m_setup);
  QPointer<AiBuildQueue> queue(m_queue);
  // Each created row is removed from the queue through the guarded pointer, which does nothing
  // once the queue is gone.
  const bool done = co_await createAiBuiltSites(std::move(job), [queue](qint64 rowKey) {
    if (queue)
      queue->removeRow(rowKey);
  });
  if (!done)
    co_return;
  // History is written only for a completed install, even if the page has been closed; opening the
  // task view needs the page itself.
  addScriptHistory(aiBuildSetupKey, setup);
  if (!self)
    co_return;
  openCreatedSiteTasks();
}

} // namespace tarvik

/*
 * Prepares the install of one site pack. The page shows the pack, a grid of servers to tick and
 * any server adverts, and its bottom button either installs the pack or, for the AI build pack,
 * moves on to "/ai_build". Ticking a server opens the site layout dialog for it. Layouts are kept
 * per server id in m_siteLists and ticked ids in m_selection, both remembered in the settings
 * store under the pack's cache key and restored after loading. Installing checks for a ticked
 * server and a found pack file, asks for confirmation, then hands a SiteCreationJob to
 * createSites, which feeds the remaining choices back as it goes.
 */
#include "site_packs/site_pack_install_page.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/selection_model.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/remote_picture.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "servers/server_edit_dialog.h"
#include "site_packs/install_confirm_dialog.h"
#include "site_packs/install_pack_card.h"
#include "site_packs/install_server_tile.h"
#include "site_packs/install_sites_dialog.h"
#include "site_packs/site_creation.h"
#include "site_packs/site_pack_requests.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// A pack whose name equals this text is the AI build pack: it changes the titles and button, and
// sends the page to "/ai_build" instead of installing.
const QString aiBuildName = QStringLiteral("AI智能建站");
// Matches the "base" that randomPackMap writes for the random pack.
const QString randomBase = QStringLiteral("Rand");

QString idText(qint64 id)
{
  return QString::number(id);
}

qint64 serverId(const Json &server)
{
  return jsonInt(jsonAt(server, "id"));
}

// A pack without a "gids" array gives nullopt for showInstallSitesDialog. Entries for which
// jsonNumberToInt yields nothing are skipped rather than failing the whole list.
std::optional<QList<qint64>> packGroupIds(const Json &pack)
{
  const Json &gids = jsonAt(pack, "gids");
  if (!gids.is_array())
    return std::nullopt;
  QList<qint64> ids;
  for (const Json &id : gids)
    if (const std::optional<qint64> value = jsonNumberToInt(id))
      ids.append(*value);
  return ids;
}

QWidget *section(const QString &title, QWidget *body)
{
  auto *holder = new QWidget;
  auto *column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(sectionTitle(title));
  column->addWidget(body);
  return holder;
}

} // namespace

// A non-object pack becomes an empty object, and the page then shows a blank body with no bottom
// bar and loads nothing.
SitePackInstallPage::SitePackInstallPage(const Json &pack, QWidget *parent)
    : FramedPage(parent), m_pack(pack.is_object() ? pack : Json::object()), m_cacheKey(packCacheKey(m_pack)),
      m_servers(new PagedList(this, PagedList::Options{.listKey = "host_list", .pageSize = 0, .spinnerOnReload = false},
                              [](qint64, qint64) { return searchServers(); })),
      m_ads(new RecordList(this, std::string())), m_selection(new SelectionModel(this))
{
  setObjectName(QStringLiteral("sitePackInstallPage"));
  // This is connected before the early return; refreshTicks itself does nothing while no server
  // grid exists.
  connect(m_selection, &SelectionModel::changed, this, &SitePackInstallPage::refreshTicks);
  if (m_pack.empty()) {
    frame()->setBody(new QWidget);
    return;
  }
  frame()->setBody(buildBody());
  QHBoxLayout *row = nullptr;
  QWidget *bar = pageBottomBar(QStringLiteral("installBar"), &row);
  m_installButton = actionButton(isAiBuild() ? QStringLiteral("生成网站") : QStringLiteral("安装网站"),
                                 [this] { installPackSites(); });
  m_installButton->setObjectName(QStringLiteral("installButton"));
  row->addWidget(m_installButton);
  row->addStretch(1);
  frame()->setBottomBar(bar);
}

bool SitePackInstallPage::isAiBuild() const
{
  return jsonText(jsonAt(m_pack, "name")) == aiBuildName;
}

bool SitePackInstallPage::isRandomPack() const
{
  return jsonText(jsonAt(m_pack, "base")) == randomBase;
}

QList<qint64> SitePackInstallPage::selectedServerIds() const
{
  return m_selection->checkIds();
}

QWidget *SitePackInstallPage::buildBody()
{
  auto *content = new QWidget;
  QVBoxLayout *column = pageColumn(content);
  column->addWidget(
      section(isAiBuild() ? QStringLiteral("开始建站") : QStringLiteral("开始安装"), new InstallPackCard(m_pack)));

  m_serverGrid = new CardGridView(CardGridView::Geometry{
      .maxCardWidth = 370, .aspect = 2.4, .cardHeight = 0, .spacing = 10, .margins = QMargins(0, 5, 0, 0)});
  m_serverGrid->setObjectName(QStringLiteral("serverGrid"));
  m_serverGrid->setCardFactory([this](const Json &server, QWidget *parent) { return buildServerTile(server, parent); });
  m_serverGrid->setCardUpdater([this](QWidget *card, const Json &server) {
    if (auto *tile = qobject_cast<InstallServerTile *>(card))
      tile->setTicked(m_selection->isTicked(serverId(server)));
  });
  // Only the first administrator adds servers here; nobody signed in (id 0) is not that one.
  if (jsonInt(jsonAt(GlobalState::currentAdmin, "id")) == 1)
    m_serverGrid->setTrailingTiles({makeAddServerTile([this] { addInstallServer(); })});
  m_serverGrid->setSource(m_servers);
  column->addWidget(section(QStringLiteral("选择服务器"), m_serverGrid));

  m_adGrid = new CardGridView(CardGridView::Geometry{
      .maxCardWidth = 345, .aspect = 1.75, .cardHeight = 0, .spacing = 10, .margins = QMargins(0, 5, 0, 0)});
  m_adGrid->setObjectName(QStringLiteral("adGrid"));
  m_adGrid->setCardFactory([this](const Json &ad, QWidget *parent) { return buildAdTile(ad, parent); });
  m_adGrid->setSource(m_ads);
  m_adSection = section(QStringLiteral("服务器推荐"), m_adGrid);
  // Hidden until loadInstallPage finds at least one advert.
  m_adSection->hide();
  column->addWidget(m_adSection);
  column->addSpacing(80 + pageBottomBarHeight);
  column->addStretch(1);
  return pageScrollArea(content);
}

QWidget *SitePackInstallPage::buildServerTile(const Json &server, QWidget *parent)
{
  const qint64 id = serverId(server);
  auto *tile = new InstallServerTile(
      server, m_selection->isTicked(id), [this, server](bool ticked) { return onServerTicked(server, ticked); },
      [this, server] { editServerSites(server); }, parent);
  return tile;
}

QWidget *SitePackInstallPage::buildAdTile(const Json &ad, QWidget *parent)
{
  auto *picture = new RemotePicture(jsonText(jsonAt(ad, "img_url")), RemotePicture::Fit::Cover);
  auto *card = new SelectableCard(picture, 0.5, false, {}, parent);
  card->setCursor(Qt::PointingHandCursor);
  const QString target = jsonText(jsonAt(ad, "click_url"));
  connect(card, &SelectableCard::clicked, card, [target] { openInBrowser(target); });
  return card;
}

void SitePackInstallPage::firstShown()
{
  if (!m_pack.empty())
    loadInstallPage();
}

QCoro::Task<void> SitePackInstallPage::loadInstallPage()
{
  QPointer<SitePackInstallPage> self(this);
  BusyScope spinner;
  // All three at once; the remembered choices wait for the servers.
  QCoro::Task<bool> servers = m_servers->reload();
  QCoro::Task<bool> path = loadPackPath(self, m_pack);
  QCoro::Task<Json> ads = runBusy(searchAds());
  co_await servers;
  // The boolean is not used here; installPackSites reads the "path" that the lookup left in
  // m_pack.
  co_await path;
  const Json adAnswer = co_await ads;
  if (!self)
    co_return;
  // A failed advert request leaves the list empty and the section hidden.
  if (isSuccess(adAnswer) && jsonAt(adAnswer, "ad_list").is_array())
    m_ads->setRows(jsonAt(adAnswer, "ad_list"));
  m_adSection->setVisible(!m_ads->isEmpty());
  // Choices are restored only after the server rows are in, since restoreInstallChoices is given
  // them. The result replaces the whole selection.
  applyChoices(restoreInstallChoices(GlobalState::settingsStore, m_cacheKey, m_servers->rows()));
}

// The random pack and the basic ones carry no pack file of their own to look up.
QCoro::Task<bool> SitePackInstallPage::loadPackPath(QPointer<SitePackInstallPage> self, Json pack)
{
  if (jsonText(jsonAt(pack, "base")) == randomBase || pack.contains("is_basic"))
    co_return true;
  const Json answer =
      co_await runBusy(getSitePackPath(jsonText(jsonAt(pack, "md5")), false, jsonBool(jsonAt(pack, "is_agent"))));
  const bool found = isSuccess(answer);
  // The pack was copied in, so the lookup can finish after the page is gone and writes the path
  // back only while the page exists.
  if (self)
    self->m_pack["path"] = found ? jsonAt(answer, "pack_path") : Json("");
  co_return found;
}

// Replaces the site lists and the ticks wholesale. It is used both for restored choices and for
// the progress reports of createSites.
void SitePackInstallPage::applyChoices(const InstallChoices &choices)
{
  m_siteLists = choices.siteLists;
  m_selection->clear();
  for (qint64 id : choices.selectedServerIds)
    m_selection->tick(id);
  refreshTicks();
}

InstallChoices SitePackInstallPage::currentChoices() const
{
  return InstallChoices{selectedServerIds(), m_siteLists};
}

void SitePackInstallPage::refreshTicks()
{
  if (!m_serverGrid)
    return;
  m_serverGrid->forEachCard([this](QWidget *card, const Json &server) {
    if (auto *tile = qobject_cast<InstallServerTile *>(card))
      tile->setTicked(m_selection->isTicked(serverId(server)));
  });
}

QCoro::Task<bool> SitePackInstallPage::editServerSites(Json server)
{
  QPointer<SitePackInstallPage> self(this);
  const qint64 id = serverId(server);
  // Layouts are keyed by the server id as text, so server 12 is stored under "12".
  const std::string key = toStd(idText(id));
  std::optional<Json> sites;
  // The dialog gets the earlier layout when there is one, or nullopt when it opens for the first
  // time.
  if (m_siteLists.contains(key))
    sites = m_siteLists[key];
  const std::optional<Json> rows = co_await showInstallSitesDialog(server, sites, packGroupIds(m_pack));
  if (!self || !rows || !rows->is_array())
    co_return false;
  // The hint shows after each saved layout until an install run marks it as shown.
  if (!readInstallTipShown(GlobalState::settingsStore))
    showNoticeToast(isAiBuild() ? QStringLiteral("操作成功，点击左下角AI生成按钮！")
                                : QStringLiteral("操作成功，点击左下角安装按钮！"));
  m_siteLists[key] = *rows;
  // An empty layout is kept, but neither ticks the server nor is remembered.
  if (!rows->empty()) {
    if (!m_selection->isTicked(id))
      m_selection->tick(id);
    // A saved layout remembers the whole choice, layouts included, while an untick in
    // onServerTicked remembers only the selected ids.
    rememberInstallChoices(GlobalState::settingsStore, m_cacheKey, currentChoices());
  }
  co_return true;
}

// The answer tells the tile what to show: Json(false) when a tick did not end with the server
// selected, and nullopt when the page already agrees with the box. Ticking and then saving a
// layout with no websites leaves an unselected server unselected and returns false. Cancelling the
// dialog unticks the server and also returns false.
QCoro::Task<std::optional<Json>> SitePackInstallPage::onServerTicked(Json server, bool ticked)
{
  QPointer<SitePackInstallPage> self(this);
  const qint64 id = serverId(server);
  if (ticked) {
    const bool laidOut = co_await editServerSites(server);
    if (!self)
      co_return std::nullopt;
    // The box shows what the page holds: a layout without websites leaves it as it was.
    if (laidOut)
      co_return m_selection->isTicked(id) ? std::nullopt : std::optional<Json>(Json(false));
  }
  // Cleared, or the dialog was cancelled: the rows stay for the next time it opens.
  m_selection->untick(id);
  rememberSelectedServers(GlobalState::settingsStore, m_cacheKey, selectedServerIds());
  co_return ticked ? std::optional<Json>(Json(false)) : std::nullopt;
}

QCoro::Task<void> SitePackInstallPage::addInstallServer()
{
  QPointer<SitePackInstallPage> self(this);
  const std::optional<Json> server = co_await showServerEditDialog(this);
  // A newly saved server goes to the front of the list, and the selection is unchanged.
  if (self && server && server->is_object())
    m_servers->prepend(*server);
}

QCoro::Task<void> SitePackInstallPage::installPackSites()
{
  // A press while the gate is held returns at once. The ticket lives in this coroutine until it
  // ends, through the confirm dialog and site creation.
  std::optional<ActionGate::Ticket> ticket = m_installGate.tryEnter();
  if (!ticket)
    co_return;
  if (m_selection->checkIds().isEmpty()) {
    showNoticeToast(QStringLiteral("请选择服务器"));
    co_return;
  }
  if (isAiBuild()) {
    // The AI path gets only the cache key and the layouts of the ticked servers; no path check or
    // confirmation applies.
    const Json arguments{{"cache_key", toStd(m_cacheKey)},
                         {"web_map", tickedSiteLists(m_siteLists, selectedServerIds())}};
    Navigator::instance()->push(QStringLiteral("/ai_build"), arguments);
    co_return;
  }
  // A lookup that failed left the empty path; packs that have none to look up carry no path at all.
  if (m_pack.contains("path") && jsonText(m_pack["path"]).isEmpty()) {
    showErrorToast(QStringLiteral("站包文件不存在，请重新上传。"));
    co_return;
  }
  // This is marked before the confirmation, so the layout hint stops even if the dialog below is
  // cancelled.
  markInstallTipShown(GlobalState::settingsStore);
  QPointer<SitePackInstallPage> self(this);
  SiteCreationJob job{m_pack, m_cacheKey, currentChoices(), Json::object()};
  job.confirmation = co_await showInstallConfirmDialog(tickedSiteLists(m_siteLists, selectedServerIds()));
  // An empty confirmation ends the run with nothing created.
  if (job.confirmation.empty())
    co_return;
  co_await createAndFinish(self, std::move(job));
}

QCoro::Task<void> SitePackInstallPage::createAndFinish(QPointer<SitePackInstallPage> self, SiteCreationJob job)
{
  // Copied before the job is moved into createSites.
  const QString cacheKey = job.cacheKey;
  // While sites are created, the choices still left are applied back to the page if it exists, so
  // the page shows what is still outstanding.
  CreationProgress progress = [self](const InstallChoices &left) {
    if (self)
      self->applyChoices(left);
  };
  const QString errors = co_await createSites(std::move(job), std::move(progress));
  // On errors the remembered choices stay in the settings store for another try.
  if (!errors.isEmpty()) {
    // One message per line: the toast draws a carriage return as a blank.
    showErrorToast(QString(errors).replace(u'\r', u'\n').trimmed());
    co_return;
  }
  // The choices are forgotten even when the page has closed, since only the cache key is needed;
  // the task list opens only from a page that still exists.
  forgetInstallChoices(GlobalState::settingsStore, cacheKey);
  if (!self)
    co_return;
  openCreatedSiteTasks();
}

} // namespace tarvik

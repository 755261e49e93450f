/*
 * Imports websites that already exist on a server's panel. loadServers fetches the servers, and
 * showServers draws one card per server, keeping m_serverCards parallel to m_servers by index.
 * Choosing a server sets m_hostId, resets the search and reloads the PagedList. Its fetch reads
 * m_hostId and m_keyword on every request. One website is imported after a confirm. Importing all
 * hands a snapshot of host and keyword to importAllSites, whose callbacks drive the progress
 * overlay and read the stop flag. The right pane is a stack of three pages: 0 asks for a server, 1
 * is the website grid, 2 is blank when there are no servers.
 */
#include "websites/site_import_dialog.h"

#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/search_field.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/paged_list.h"
#include "websites/site_tool_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The alias wins when it is set. An empty alias falls back to the server's name.
QString serverTitle(const Json &server)
{
  const QString alias = jsonText(jsonAt(server, "alias"));
  return alias.isEmpty() ? jsonText(jsonAt(server, "name")) : alias;
}

// Only the title and description are set; every other option keeps its default.
ConfirmAlertOptions confirmOptions(const QString &title, const QString &description)
{
  ConfirmAlertOptions options;
  options.title = title;
  options.description = description;
  return options;
}

} // namespace

SiteImportDialog::SiteImportDialog(QWidget *parent)
    : FormDialog(QStringLiteral("从服务器导入网站"), Json::object(), parent)
{
  // Title row: search (while a server is chosen), 全部导入, then the close button.
  m_search = new TextInputField(QStringLiteral("搜索网站域名、标题..."));
  m_search->setKeepUserText(false);
  // The list reads m_keyword whenever it fetches, so typed text takes effect on the next reload
  // that search() or a server choice starts.
  m_search->setOnChanged([this](const QString &text) { m_keyword = text; });
  tarvik::searchField(m_search, [this] { search(); },
                      {.width = 295, .padding = QMargins(12, 8, 12, 8), .iconSize = 20});
  // Stays hidden until selectImportServer shows it, because a search means nothing without a
  // chosen server.
  m_search->hide();
  QWidget *importAll = iconTextButton(
      iconLabel(Icon{Icons::import, 18, Colors::accent}), [this] { importAllServerSites(); },
      plainText(QStringLiteral("全部导入"), Colors::accent, 14), QMargins(6, 4, 6, 4), {}, 4);
  importAll->setObjectName(QStringLiteral("importAll"));
  // Inserting at count-1 and then at rising indices places everything before the title row's last
  // item, in the order search, 25 px gap, 全部导入, 15 px gap. With 2 items, the inserts go to 1, 2, 3
  // and 4, and the last item moves to index 5.
  const int beforeClose = titleRow()->count() - 1;
  titleRow()->insertWidget(beforeClose, m_search);
  titleRow()->insertSpacing(beforeClose + 1, 25);
  titleRow()->insertWidget(beforeClose + 2, importAll);
  titleRow()->insertSpacing(beforeClose + 3, 15);

  auto *body = new QWidget;
  // The progress overlay is given this same 630×370 geometry, so the two sizes must change
  // together.
  body->setFixedSize(630, 370);
  auto *row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(20);

  m_serverPane = new QWidget;
  m_serverPane->setObjectName(QStringLiteral("serverPane"));
  m_serverPane->setAttribute(Qt::WA_StyledBackground, true);
  m_serverPane->setStyleSheet(QStringLiteral("#serverPane { background: #F5F6F8; border-radius: 5px; }"));
  auto *serverColumn = new QVBoxLayout(m_serverPane);
  serverColumn->setContentsMargins(0, 0, 0, 0);
  auto *serverScroll = new QScrollArea;
  serverScroll->setWidgetResizable(true);
  serverScroll->setFrameShape(QFrame::NoFrame);
  serverScroll->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto *serverHolder = new QWidget;
  m_serverList = new QVBoxLayout(serverHolder);
  m_serverList->setContentsMargins(8, 8, 8, 8);
  m_serverList->setSpacing(8);
  serverScroll->setWidget(serverHolder);
  serverColumn->addWidget(serverScroll);
  row->addWidget(m_serverPane, 1);

  // The fetch captures this and reads m_hostId and m_keyword at each page request, not at
  // construction. Pages hold kPanelPageSize (100) websites.
  m_sites = new PagedList(this, PagedList::Options{.listKey = "web_list", .pageSize = kPanelPageSize},
                          [this](qint64 page, qint64) { return searchServerSites(m_hostId, page, m_keyword); });
  m_siteGrid = new CardGridView(CardGridView::Geometry{.maxCardWidth = 0, .aspect = 0, .cardHeight = 64, .spacing = 8});
  m_siteGrid->setSource(m_sites);
  m_siteGrid->setCardFactory([this](const Json &site, QWidget *parent) { return buildSiteCard(site, parent); });
  m_siteGrid->setEmptyPlaceholder(QStringLiteral("当前服务器没有网站"));
  // showServers and selectImportServer switch these pages by index, so the order of the three
  // addWidget calls below matters.
  m_sitePane = new QStackedWidget;
  m_sitePane->addWidget(new EmptyPlaceholder(QStringLiteral("请先选择左侧的服务器")));
  m_sitePane->addWidget(cardScrollArea(m_siteGrid));
  m_sitePane->addWidget(new QWidget); // no servers: nothing on the right
  row->addWidget(m_sitePane, 2);

  // Over the body while every website is imported: where the run is, and a way to stop it.
  m_progress = new QWidget(body);
  m_progress->setObjectName(QStringLiteral("importProgress"));
  m_progress->setAttribute(Qt::WA_StyledBackground, true);
  m_progress->setStyleSheet(QStringLiteral("#importProgress { background: rgba(255,255,255,230); }"));
  auto *progressColumn = new QVBoxLayout(m_progress);
  progressColumn->addStretch(1);
  m_progressText = new QLabel;
  m_progressText->setTextFormat(Qt::PlainText);
  m_progressText->setAlignment(Qt::AlignCenter);
  m_progressText->setWordWrap(true);
  m_progressText->setFont(textFont(14));
  progressColumn->addWidget(m_progressText);
  auto *stopRow = new QHBoxLayout;
  stopRow->addStretch(1);
  stopRow->addWidget(flatButton(
      QStringLiteral("取消"), [this] { stopImportAll(); }, Colors::red.name()));
  stopRow->addStretch(1);
  progressColumn->addLayout(stopRow);
  progressColumn->addStretch(1);
  // The overlay is a child of body but is in no layout. It is placed by this explicit geometry
  // over the whole body, and raise() on show puts it above both panes.
  m_progress->setGeometry(0, 0, 630, 370);
  m_progress->hide();

  contentLayout()->addWidget(body);
  // m_servers is still empty here, so the dialog starts with "请先添加服务器" and the blank right pane
  // until loadServers fills the list.
  showServers();
}

QCoro::Task<void> SiteImportDialog::loadServers()
{
  QPointer<SiteImportDialog> self(this);
  const Json answer = co_await runBusy(searchServers());
  // The dialog can close while the request runs. A failed answer leaves the current server list in
  // place.
  if (!self || !isSuccess(answer))
    co_return;
  const Json list = jsonAt(answer, "host_list");
  // A host_list that is not an array counts as no servers.
  self->m_servers = list.is_array() ? list : Json::array();
  self->showServers();
}

void SiteImportDialog::showServers()
{
  // Removes every item, including the stretch from the previous call, which has no widget and is
  // only freed. Card widgets are deleted later rather than at once.
  while (QLayoutItem *item = m_serverList->takeAt(0)) {
    if (QWidget *widget = item->widget())
      widget->deleteLater();
    delete item;
  }
  // From here m_serverCards must grow in step with m_servers, because selectImportServer matches
  // card i to m_servers[i].
  m_serverCards.clear();
  if (m_servers.empty()) {
    m_serverList->addWidget(new EmptyPlaceholder(QStringLiteral("请先添加服务器")));
    m_sitePane->setCurrentIndex(2);
    return;
  }
  for (const Json &server : m_servers) {
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(titleText(serverTitle(server)));
    column->addWidget(plainText(QStringLiteral("主机：") + jsonText(jsonAt(server, "name")) + u':' +
                                    QString::number(jsonInt(jsonAt(server, "port"))),
                                Colors::black54, 13));
    const qint64 id = jsonInt(jsonAt(server, "id"));
    // On a redraw, the card of the server already chosen comes back selected with the thick
    // border, so the choice stays visible.
    auto *card = new SelectableCard(inner, id == m_hostId ? 1.8 : 0.5, id == m_hostId);
    connect(card, &SelectableCard::clicked, this, [this, server] { selectImportServer(server); });
    m_serverCards << card;
    m_serverList->addWidget(card);
  }
  m_serverList->addStretch(1);
  // With no server chosen, the prompt page shows. Otherwise the grid stays, which also leaves page
  // 2 after an earlier empty load.
  if (m_hostId == 0)
    m_sitePane->setCurrentIndex(0);
}

// Clears the keyword and the search field before reloading, so a search typed for one server is
// not applied to another. Each card's selected state and border are recomputed by comparing ids at
// the same index.
void SiteImportDialog::selectImportServer(const Json &server)
{
  const qint64 id = jsonInt(jsonAt(server, "id"));
  m_hostId = id;
  m_keyword.clear();
  m_search->setInitialValue(QString());
  m_search->show();
  for (qsizetype i = 0; i < m_serverCards.size(); ++i) {
    const bool chosen = jsonInt(jsonAt(m_servers[size_t(i)], "id")) == id;
    m_serverCards[i]->setSelected(chosen);
    m_serverCards[i]->setBorderWidth(chosen ? 1.8 : 0.5);
  }
  m_sitePane->setCurrentIndex(1);
  // Another server's websites never stay under this one's name, even when its first page fails.
  m_sites->clear();
  m_sites->reload();
}

void SiteImportDialog::search()
{
  // Before a server is chosen there is nothing to search.
  if (m_hostId == 0)
    return;
  m_sites->clear();
  m_sites->reload();
}

QWidget *SiteImportDialog::buildSiteCard(const Json &site, QWidget *parent)
{
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(12, 8, 12, 8);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(titleText(jsonText(jsonAt(site, "name"))));
  texts->addWidget(
      smallText(QStringLiteral("根目录:") + jsonText(jsonAt(site, "path")), {.color = {}, .maxLines = 1, .onTap = {}}));
  row->addLayout(texts, 1);
  QWidget *import = iconLabelLink(
      Icon{Icons::import, 16, {}}, [this, site] { importServerSite(site); }, QStringLiteral("导入"), Colors::accent, 2,
      true);
  import->setObjectName(QStringLiteral("importSite"));
  import->setToolTip(QStringLiteral("导入当前网站"));
  row->addWidget(import, 0, Qt::AlignVCenter);
  return new SelectableCard(inner, 0.5, false, {}, parent);
}

QCoro::Task<void> SiteImportDialog::importServerSite(Json site)
{
  QPointer<SiteImportDialog> self(this);
  // Taken before the confirm is awaited, so choosing another server while the confirm is open does
  // not redirect this import.
  const qint64 hostId = m_hostId;
  const QString name = jsonText(jsonAt(site, "name"));
  ConfirmAlertOptions options = confirmOptions(QStringLiteral("导入网站"),
                                               QStringLiteral("即将从服务器导入网站：") + name + QStringLiteral("。"));
  const bool confirmed = co_await Alerts::askConfirm(std::move(options));
  if (!confirmed || !self)
    co_return;
  // The site's id, name and path go with the host id. Only success is reported here; the busy call
  // is told to show failures as a notice.
  const Json answer =
      co_await runBusy(importSite(hostId, jsonInt(jsonAt(site, "id")), name, jsonText(jsonAt(site, "path"))), QString(),
                       FailureToast::Notice);
  if (isSuccess(answer))
    showSuccessToast(name + QStringLiteral("导入成功"));
}

void SiteImportDialog::stopImportAll()
{
  // Only sets the flag. The run reads it through keepGoing before its next request, so the request
  // under way still completes.
  m_stopRequested = true;
  m_progressText->setText(m_progressText->text() + QStringLiteral("\n正在停止…"));
}

QCoro::Task<void> SiteImportDialog::importAllServerSites()
{
  if (m_hostId == 0) {
    showNoticeToast(QStringLiteral("请先选择左侧的服务器"));
    co_return;
  }
  // Checked again after the confirm, because a second tap could have started a run while the first
  // confirm was open.
  if (m_importingAll)
    co_return;
  QPointer<SiteImportDialog> self(this);
  // The run works on the server and search text of this moment, whatever is chosen meanwhile.
  const qint64 hostId = m_hostId;
  const QString keyword = m_keyword;
  ConfirmAlertOptions options =
      confirmOptions(QStringLiteral("导入所有网站"), QStringLiteral("将自动扫描并导入服务器所有可导入的站点。"));
  const bool confirmed = co_await Alerts::askConfirm(std::move(options));
  // m_importingAll is read again here because a second run may have begun while this confirm was
  // open.
  if (!confirmed || !self || self->m_importingAll)
    co_return;
  self->m_importingAll = true;
  self->m_stopRequested = false;
  self->m_progressText->setText(QStringLiteral("准备导入所有站点"));
  self->m_progress->show();
  self->m_progress->raise();

  ImportAllSteps steps;
  // Both steps use the captured host and keyword, never the members, so a later server choice
  // cannot change an import that is already running.
  steps.fetchPage = [hostId, keyword](qint64 page) { return searchServerSites(hostId, page, keyword); };
  steps.importOne = [hostId](Json site) {
    return importSite(hostId, jsonInt(jsonAt(site, "id")), jsonText(jsonAt(site, "name")),
                      jsonText(jsonAt(site, "path")));
  };
  // Closing the dialog ends the run as cancelling does.
  steps.keepGoing = [self] { return self && !self->isDone() && !self->m_stopRequested; };
  // After 3 successes and a failed fourth site, the text reads "正在导入所有站点：成功 3，失败 1", then a line
  // with that site's name and its error message.
  steps.progress = [self](const Json &site, const Json &answer, const ImportAllOutcome &sofar) {
    if (!self)
      return;
    QString text = QStringLiteral("正在导入所有站点：") + sofar.summary();
    if (!isSuccess(answer))
      text += QStringLiteral("\n") + jsonText(jsonAt(site, "name")) + QStringLiteral("：") + answerMessage(answer);
    self->m_progressText->setText(text);
  };
  // Runs to the end even if the dialog closes. The overlay is reset only while the dialog exists,
  // but the closing toast is shown either way.
  const ImportAllOutcome outcome = co_await importAllSites(std::move(steps));
  if (self) {
    self->m_importingAll = false;
    self->m_progress->hide();
  }
  // A failed page read outranks stop and failures. A run that imported 100 websites and then could
  // not read page 2 shows the error with "成功 100，失败 0".
  if (outcome.searchError)
    showErrorToast(*outcome.searchError + QStringLiteral("（") + outcome.summary() + QStringLiteral("）"));
  else if (outcome.stopped)
    showNoticeToast(QStringLiteral("已停止导入：") + outcome.summary());
  else if (outcome.failed > 0)
    showNoticeToast(QStringLiteral("部分站点导入失败：") + outcome.summary());
  else
    showSuccessToast(QStringLiteral("已成功导入所有站点：") + outcome.summary());
}

QCoro::Task<void> showSiteImportDialog(QWidget *)
{
  // The dialog has no parent. loadServers is started from showLoadingDialog's callback.
  auto *dialog = new SiteImportDialog;
  co_await showLoadingDialog(dialog, [dialog] { dialog->loadServers(); });
}

} // namespace tarvik

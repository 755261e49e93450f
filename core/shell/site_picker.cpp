/*
 * Builds a two-column widget for ticking websites: a grid of site groups on the left, and on the
 * right a search box, a select-all box and a paged grid of sites loaded 100 at a time. A
 * SelectionModel holds the ticks, seeded from the options' snapshot. Selection changes and list
 * reloads both call refresh, which repaints the select-all box, the header's visibility and the
 * tick and group marks on existing cards, then emit changed. The current group id and keyword feed
 * the PagedList fetch, so selectGroup and runSiteSearch change them and then reload. loadOpening
 * loads the first page and the groups together.
 */
#include "core/shell/site_picker.h"

#include "core/base/api_client.h"
#include "core/base/record_list.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/search_field.h"
#include "core/controls/site_choice.h"
#include "core/controls/text_input_field.h"
#include "core/shell/paged_list.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr qint64 kPageSize = 100;
const CardGridView::Geometry kGroupGeometry{
    .maxCardWidth = 0, .aspect = 0, .cardHeight = 48, .spacing = 6, .margins = QMargins(8, 8, 8, 8)};
const CardGridView::Geometry kSiteGeometry{
    .maxCardWidth = 0, .aspect = 0, .cardHeight = 58, .spacing = 8, .margins = QMargins(0, 0, 6, 0)};
const QString kEmptySites = QStringLiteral("暂无网站，请先创建或导入网站。");

qint64 idOf(const Json &record)
{
  return jsonInt(jsonAt(record, "id"));
}

// Puts a "全部网站" row with id 0 first, then only the object entries of groups. With an empty array
// it yields that row alone, which shows until loadOpening's answer arrives.
Json groupRows(const Json &groups)
{
  Json rows = Json::array({Json{{"id", 0}, {"name", "全部网站"}}});
  for (const Json &group : groups)
    if (group.is_object())
      rows.push_back(group);
  return rows;
}

} // namespace

SitePicker::SitePicker(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_gid(m_options.gid), m_keyword(m_options.keyword),
      m_selection(new SelectionModel(this)),
      m_sites(new PagedList(this,
                            PagedList::Options{.listKey = "web_list", .pageSize = kPageSize, .spinnerOnReload = false},
                            [this](qint64 page, qint64 limit) {
                              // m_gid and m_keyword are read at each fetch, so a reload after
                              // changing them lists the new group or search; only status 1 is
                              // asked for, most recently updated first.
                              SiteSearch search;
                              search.page = page;
                              search.limit = limit;
                              search.status = {1};
                              search.gid = m_gid;
                              search.searchText = m_keyword;
                              search.orderBy = QStringLiteral("web.up_time desc");
                              return searchSites(search);
                            })),
      m_groups(new RecordList(this)), m_groupGrid(new CardGridView(kGroupGeometry)),
      m_siteGrid(new CardGridView(kSiteGeometry)), m_search(new TextInputField(QStringLiteral("搜索网站域名、标题...")))
{
  const SelectionSnapshot &start = m_options.ticks;
  // With checkAll, the snapshot lists exceptions: tick all, then untick each listed id. Otherwise
  // each listed id is ticked one by one.
  if (start.checkAll()) {
    m_selection->selectAll(true);
    for (qint64 id : start.uncheckIds())
      m_selection->untick(id);
  } else {
    for (qint64 id : start.checkIds())
      m_selection->tick(id);
  }
  m_groups->setRows(groupRows(Json::array()));

  QHBoxLayout *row = rowOf(this, 12);
  m_groupGrid->setObjectName(QStringLiteral("groupGrid"));
  m_groupGrid->setCardFactory([this](const Json &group, QWidget *parent) {
    const qint64 id = idOf(group);
    // A group card is marked chosen when it is created; refresh updates the mark after later group
    // changes.
    return siteGroupCard(
        group, id == m_gid, [this, id] { selectGroup(id); }, parent);
  });
  m_groupGrid->setSource(m_groups);
  row->addWidget(siteGroupPanel(m_groupGrid), 1);
  row->addWidget(buildSiteColumn(), 2);

  connect(m_selection, &SelectionModel::changed, this, [this] {
    refresh();
    emit changed();
  });
  // The count counts against the whole list, which each answer brings.
  for (auto signal : {&RecordList::stateChanged, &RecordList::rowsReset})
    connect(m_sites, signal, this, [this] {
      refresh();
      emit changed();
    });
  refresh();
}

QWidget *SitePicker::buildSiteColumn()
{
  auto *holder = new QWidget;
  QVBoxLayout *column = columnOf(holder, 10);
  m_siteHeader = new QWidget;
  QHBoxLayout *header = rowOf(m_siteHeader, 8);
  m_search->setObjectName(QStringLiteral("siteSearch"));
  m_search->setKeepUserText(false);
  m_search->setInitialValue(m_keyword);
  // The column is narrow at 1024 px: slim padding and a smaller button leave the hint whole.
  tarvik::searchField(m_search, [this] { runSiteSearch(); },
                      {.width = 0, .padding = QMargins(10, 10, 2, 10), .iconSize = 18});
  header->addWidget(m_search, 1);
  m_selectAll = tarvik::selectAllBox(m_selection, {.boldLabel = true, .labelFirst = true}, m_options.selectAllCheck);
  m_selectAll->setObjectName(QStringLiteral("selectAll"));
  header->addWidget(m_selectAll);
  column->addWidget(m_siteHeader);

  m_siteGrid->setObjectName(QStringLiteral("siteGrid"));
  m_siteGrid->setCardFactory([this](const Json &site, QWidget *parent) { return buildSiteCard(site, parent); });
  // When a card is updated for a site, it shows that site's current tick.
  m_siteGrid->setCardUpdater(
      [this](QWidget *card, const Json &site) { showSiteTicked(card, m_selection->isTicked(idOf(site))); });
  m_siteGrid->setEmptyPlaceholder(kEmptySites);
  m_siteGrid->setSource(m_sites);
  column->addWidget(cardScrollArea(m_siteGrid), 1);
  return holder;
}

QWidget *SitePicker::buildSiteCard(const Json &site, QWidget *parent)
{
  const qint64 id = idOf(site);
  // The options' subtitle function is used when given; otherwise the site's first domain is shown.
  const QString subtitle = m_options.subtitle ? m_options.subtitle(site) : firstSiteDomain(site);
  return siteTickCard(
      site, subtitle, m_selection->isTicked(id), [this, id](bool value) { m_selection->setTicked(id, value); },
      [this, id] { toggleSiteRow(id); }, parent);
}

void SitePicker::refresh()
{
  m_selectAll->setValue(m_selection->allTicked());
  if (m_options.hideHeaderWhileEmpty)
    m_siteHeader->setVisible(!m_sites->isEmpty() || !m_keyword.isEmpty());
  m_siteGrid->forEachCard(
      [this](QWidget *card, const Json &site) { showSiteTicked(card, m_selection->isTicked(idOf(site))); });
  m_groupGrid->forEachCard(
      [this](QWidget *card, const Json &group) { showSiteGroupChosen(card, idOf(group) == m_gid); });
}

QCoro::Task<void> SitePicker::loadOpening()
{
  QPointer<SitePicker> self(this);
  BusyScope spinner;
  // Both requests start before either is awaited, so they run together under one spinner.
  QCoro::Task<bool> sites = m_sites->reload();
  QCoro::Task<Json> groups = runBusy(searchSiteGroups());
  co_await std::move(sites);
  const Json answer = co_await std::move(groups);
  // The QPointer checks that the widget survived the awaits. On a failed answer the groups keep
  // the single all-sites row.
  if (!self || !isSuccess(answer))
    co_return;
  m_groups->setRows(groupRows(jsonAt(answer, "group_list")));
  refresh();
}

QCoro::Task<void> SitePicker::selectGroup(qint64 gid)
{
  m_gid = gid;
  // Choosing a group drops the keyword and the typed text, so the group is listed unfiltered, with
  // the placeholder for no sites at all.
  m_keyword.clear();
  m_search->setText({});
  m_siteGrid->setEmptyPlaceholder(kEmptySites);
  if (m_options.clearTicksOnGroup)
    m_selection->clear();
  refresh();
  // changed is emitted before the reload, so listeners see the new group at once.
  emit changed();
  BusyScope spinner;
  co_await m_sites->reload();
}

QCoro::Task<void> SitePicker::runSiteSearch()
{
  const QString typed = m_search->text();
  // An empty box is refused with a notice, and the keyword and list stay as they were.
  if (typed.isEmpty()) {
    showNoticeToast(QStringLiteral("请输入网站域名或标题"));
    co_return;
  }
  QPointer<SitePicker> self(this);
  const QString before = m_keyword;
  m_keyword = typed;
  emit changed();
  BusyScope spinner;
  QCoro::Task<bool> load = m_sites->reload();
  // The generation is read right after the reload starts, so a later reload that replaced this one
  // can be told apart.
  const quint64 generation = m_sites->generation();
  const bool loaded = co_await std::move(load);
  if (!self)
    co_return;
  if (!loaded) {
    // The list still shows the earlier search (unless a later one took over): the choice keeps
    // covering the search that was listed and counted.
    if (m_keyword == typed && m_sites->generation() == generation) {
      m_keyword = before;
      emit changed();
    }
    refresh();
    co_return;
  }
  // The search field and the select-all box stay, also when nothing is found.
  m_siteGrid->setEmptyPlaceholder(QStringLiteral("没有找到匹配的网站"), QStringLiteral("请换个关键词或选择分组"));
  refresh();
  emit changed();
}

void SitePicker::toggleSiteRow(qint64 id)
{
  m_selection->setTicked(id, !m_selection->isTicked(id));
}

qint64 SitePicker::countSelectedSites() const
{
  // The total from the latest answer is passed so that a select-all selection can be counted
  // against the whole list, not only the loaded rows.
  return m_selection->count(m_sites->total());
}

} // namespace tarvik

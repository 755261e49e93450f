#include "servers/site_selection_dialog.h"

#include "core/base/api_client.h"
#include "core/base/record_list.h"
#include "core/base/selection_model.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/site_choice.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/shell/paged_list.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "servers/seo_logic.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr qint64 kPageSize = 100;
const CardGridView::Geometry kGroupGeometry{.maxCardWidth = 0, .aspect = 0, .cardHeight = 50, .spacing = 6,
                                            .margins = QMargins(8, 8, 8, 8)};
const CardGridView::Geometry kSiteGeometry{.maxCardWidth = 0, .aspect = 0, .cardHeight = 58, .spacing = 10,
                                           .margins = QMargins(0, 0, 6, 0)};

qint64 idOf(const Json &record)
{
  return jsonInt(jsonAt(record, "id"));
}

} // namespace

SiteSelectionDialog::SiteSelectionDialog(const Json &selection, QWidget *parent)
    : FormDialog(QStringLiteral("请选择网站"), Json::object(), parent), m_selection(new SelectionModel(this)),
      m_sites(new PagedList(this, PagedList::Options{.listKey = "web_list", .pageSize = kPageSize, .spinnerOnReload = false},
                            [this](qint64 page, qint64 limit) {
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
      m_siteGrid(new CardGridView(kSiteGeometry)), m_search(new TextInputField(QStringLiteral("搜索网站域名、标题..."))),
      m_selectAll(new LabeledCheckbox(false, 18)), m_count(bodyText({}))
{
  setObjectName(QStringLiteral("siteSelectionDialog"));
  // A copy: the opener's map stays as it is.
  const SiteSelectionStart start = readSiteSelection(selection);
  m_gid = start.gid;
  m_keyword = start.keyword;
  if (start.ticks.checkAll()) {
    m_selection->selectAll(true);
    for (qint64 id : start.ticks.uncheckIds())
      m_selection->untick(id);
  } else {
    for (qint64 id : start.ticks.checkIds())
      m_selection->tick(id);
  }
  m_groups->setRows(Json::array({Json{{"id", 0}, {"name", "全部网站"}}}));

  auto *content = new QWidget;
  content->setFixedSize(560, 470);
  auto *row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);

  m_groupGrid->setObjectName(QStringLiteral("groupGrid"));
  m_groupGrid->setCardFactory([this](const Json &group, QWidget *parent) { return buildGroupCard(group, parent); });
  m_groupGrid->setSource(m_groups);
  row->addWidget(siteGroupPanel(m_groupGrid), 1);

  auto *right = new QVBoxLayout;
  right->setSpacing(10);
  auto *header = new QHBoxLayout;
  header->setSpacing(8);
  m_search->setObjectName(QStringLiteral("siteSearch"));
  m_search->setFontSize(13);
  m_search->setContentPadding(QMargins(12, 12, 12, 12));
  m_search->setKeepUserText(false);
  m_search->setInitialValue(m_keyword);
  addFieldAction(m_search, Icons::search, QStringLiteral("搜索"), [this] { runSiteSearch(); });
  m_search->setOnSubmitted([this] { runSiteSearch(); });
  header->addWidget(m_search, 1);
  header->addWidget(titleText(QStringLiteral("全选")));
  m_selectAll->setObjectName(QStringLiteral("selectAll"));
  m_selectAll->setOnChanged([this](bool ticked) { changeSelectAll(ticked); });
  header->addWidget(m_selectAll);
  right->addLayout(header);

  m_siteGrid->setObjectName(QStringLiteral("siteGrid"));
  m_siteGrid->setCardFactory([this](const Json &site, QWidget *parent) { return buildSiteCard(site, parent); });
  m_siteGrid->setCardUpdater([this](QWidget *card, const Json &site) { showSiteTicked(card, m_selection->isTicked(idOf(site))); });
  m_siteGrid->setEmptyPlaceholder(QStringLiteral("暂无网站，请先创建或导入网站。"));
  m_siteGrid->setSource(m_sites);
  right->addWidget(cardScrollArea(m_siteGrid), 1);
  row->addLayout(right, 2);
  contentLayout()->addWidget(content);

  m_count->setObjectName(QStringLiteral("selectedCount"));
  QHBoxLayout *foot = footer({.onSubmit = [this] { submitSiteSelection(); }, .trailing = {m_count}});
  foot->setContentsMargins(0, 14, 0, 0);
  contentLayout()->addLayout(foot);

  connect(m_selection, &SelectionModel::changed, this, &SiteSelectionDialog::refresh);
  connect(m_sites, &RecordList::stateChanged, this, &SiteSelectionDialog::refresh);
  refresh();
}

void SiteSelectionDialog::showEvent(QShowEvent *event)
{
  FormDialog::showEvent(event);
  if (m_loaded)
    return;
  m_loaded = true;
  loadOpening();
}

QWidget *SiteSelectionDialog::buildGroupCard(const Json &group, QWidget *parent)
{
  const qint64 id = idOf(group);
  return siteGroupCard(group, id == m_gid, [this, id] { selectGroup(id); }, parent);
}

QWidget *SiteSelectionDialog::buildSiteCard(const Json &site, QWidget *parent)
{
  const qint64 id = idOf(site);
  return siteTickCard(site, firstSiteDomain(site), m_selection->isTicked(id), [this, id](bool value) { m_selection->setTicked(id, value); },
                      [this, id] { toggleSiteRow(id); }, parent);
}

QString SiteSelectionDialog::countText() const
{
  return m_count->text().remove(QChar(0x200B));
}

void SiteSelectionDialog::refresh()
{
  m_count->setText(QStringLiteral("共选中") + QString::number(countSelectedSites()) + QStringLiteral("个网站"));
  m_selectAll->setValue(m_selection->allTicked());
  m_siteGrid->forEachCard([this](QWidget *card, const Json &site) { showSiteTicked(card, m_selection->isTicked(idOf(site))); });
  m_groupGrid->forEachCard([this](QWidget *card, const Json &group) { showSiteGroupChosen(card, idOf(group) == m_gid); });
}

QCoro::Task<void> SiteSelectionDialog::loadOpening()
{
  QPointer<SiteSelectionDialog> self(this);
  BusyScope spinner;
  QCoro::Task<bool> sites = m_sites->reload();
  QCoro::Task<Json> groups = runBusy(searchSiteGroups());
  co_await sites;
  const Json answer = co_await groups;
  if (!self || !isSuccess(answer))
    co_return;
  Json rows = Json::array({Json{{"id", 0}, {"name", "全部网站"}}});
  for (const Json &group : jsonAt(answer, "group_list"))
    if (group.is_object())
      rows.push_back(group);
  m_groups->setRows(rows);
  refresh();
}

QCoro::Task<void> SiteSelectionDialog::selectGroup(qint64 gid)
{
  m_gid = gid;
  m_keyword.clear();
  m_search->setText({});
  m_siteGrid->setEmptyPlaceholder(QStringLiteral("暂无网站，请先创建或导入网站。"));
  m_selection->clear();
  refresh();
  BusyScope spinner;
  co_await m_sites->reload();
}

QCoro::Task<void> SiteSelectionDialog::runSiteSearch()
{
  const QString typed = m_search->text();
  if (typed.isEmpty()) {
    showNoticeToast(QStringLiteral("请输入网站域名或标题"));
    co_return;
  }
  QPointer<SiteSelectionDialog> self(this);
  const QString before = m_keyword;
  m_keyword = typed;
  BusyScope spinner;
  QCoro::Task<bool> load = m_sites->reload();
  const quint64 generation = m_sites->generation();
  const bool loaded = co_await std::move(load);
  if (!self)
    co_return;
  if (!loaded) {
    // The list still shows the earlier search (unless a later one took over): the selection
    // keeps covering the search that was listed and counted.
    if (m_keyword == typed && m_sites->generation() == generation)
      m_keyword = before;
    co_return;
  }
  // The search field and the select-all box stay, also when nothing is found.
  m_siteGrid->setEmptyPlaceholder(QStringLiteral("没有找到匹配的网站"), QStringLiteral("请换个关键词或选择分组"));
}

void SiteSelectionDialog::changeSelectAll(bool ticked)
{
  m_selection->selectAll(ticked);
}

void SiteSelectionDialog::toggleSiteRow(qint64 id)
{
  m_selection->setTicked(id, !m_selection->isTicked(id));
}

qint64 SiteSelectionDialog::countSelectedSites() const
{
  return m_selection->count(m_sites->total());
}

void SiteSelectionDialog::submitSiteSelection()
{
  if (isDone())
    return;
  const std::optional<Json> result = siteSelectionResult(m_gid, m_keyword, m_selection->snapshot());
  if (!result) {
    showNoticeToast(QStringLiteral("请选择网站"));
    return;
  }
  done(*result);
}

QCoro::Task<std::optional<Json>> showSiteSelectionDialog(std::optional<Json> selection)
{
  auto *dialog = new SiteSelectionDialog(selection.value_or(Json::object()));
  co_return co_await showDialog(dialog);
}

} // namespace tarvik

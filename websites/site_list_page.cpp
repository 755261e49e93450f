/*
 * The website list page. A SiteListState owns the args, filters, tab, selection, group names and
 * the paged sites. The page forwards tab taps and searches to it, and redraws tabs, bottom bar and
 * empty text whenever filtersChanged fires. On first show, sites and groups load together, and
 * then a PageRefresher asks the state to refresh every second. The bottom-bar operations are
 * defined in site_list_bulk.cpp.
 */
#include "websites/site_list_page.h"

#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/selection_model.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/icons.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/segmented_choice.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/page_refresher.h"
#include "core/shell/paged_list.h"
#include "websites/site_import_dialog.h"
#include "websites/site_list_state.h"

#include <QPushButton>

namespace tarvik {

namespace {

constexpr auto kRefreshInterval = std::chrono::seconds(1);

struct Tab {
  const char *tap;
  const char *label;
};
// An index here is what SegmentedChoice reports and what showFilters selects. The tap strings must
// match the state's taps and the comparisons in emptyText and showFilters.
constexpr Tab kTabs[] = {{"installed", "已安装"}, {"tip", "消息"}, {"task", "任务"}};

QString emptyText(const QString &tap)
{
  // Any tap other than installed or task gets the messages text.
  if (tap == u"installed")
    return QStringLiteral("暂无网站，点击右上角 + 开始建站。");
  if (tap == u"task")
    return QStringLiteral("暂无执行任务");
  return QStringLiteral("暂无消息");
}

} // namespace

SiteListPage::SiteListPage(Json args, QWidget *parent)
    : SelectionListPage({.maxCardWidth = 0,
                         .aspect = 0,
                         .cardHeight = SiteRow::kHeight,
                         .spacing = 10,
                         .margins = QMargins(0, 0, 10, pageBottomBarHeight + 10)},
                        parent),
      m_state(new SiteListState(std::move(args), searchSites, this))
{
  setList(m_state->sites());
  // The state refuses select-all on an empty list itself.
  setSelection(m_state->selection(), QString());
  const Json &mapArgs = m_state->args();
  const QString title = jsonText(jsonAt(mapArgs, "title"));
  // A group page pushes its group name as the title. Without one, the page reads "全部网站".
  frame()->setTitle(title.isEmpty() ? QStringLiteral("全部网站") : title);
  frame()->setHideBackButton(jsonBool(jsonAt(mapArgs, "hide_back_button")));
  frame()->setActions(buildActions());
  grid()->setCardFactory([this](const Json &record, QWidget *parent) { return makeRow(record, parent); });
  // The cast holds because the factory above only ever makes SiteRow cards.
  grid()->setCardUpdater(
      [this](QWidget *card, const Json &record) { updateRow(static_cast<SiteRow *>(card), record); });
  setTabsAndCount(buildTabs(), [](const RecordList &sites) {
    // With 30 sites loaded out of 120, the label reads "共发现 30/120 个网站".
    return QStringLiteral("共发现 %1/%2 个网站").arg(sites.size()).arg(sites.total());
  });
  buildBottomBar();

  // The QPointer lets a tick that outlives the page do nothing. The refresher only starts in
  // start(), after the first loads.
  m_refresher = new PageRefresher(this, kRefreshInterval, [self = QPointer<SiteListPage>(this)]() -> QCoro::Task<void> {
    if (self)
      co_await self->m_state->refresh();
  });

  // Ticks are redrawn on the existing cards without rebuilding them.
  connect(selection(), &SelectionModel::changed, this, &SiteListPage::updateTicks);
  connect(m_state, &SiteListState::filtersChanged, this, &SiteListPage::showFilters);
  // Group names arrive separately from the sites, so every row is redrawn once they change to show
  // its group's name.
  connect(m_state, &SiteListState::groupsChanged, this, [this] {
    grid()->forEachCard([this](QWidget *card, const Json &record) { updateRow(static_cast<SiteRow *>(card), record); });
  });
  // Runs once at construction so tabs, bar and empty text match the args before anything loads.
  showFilters();
}

QList<QWidget *> SiteListPage::buildActions()
{
  QList<QWidget *> actions{makeSearchField(QStringLiteral("搜索网站域名、标题..."), [this] { pressSearch(); })};
  QWidget *importSites = iconTextButton(
      iconLabel(Icon{Icons::import, 20, {}}), [this] { showSiteImportDialog(this); },
      plainText(QStringLiteral("导入"), Colors::accent, 14), QMargins(6, 4, 6, 4), QStringLiteral("导入网站"), 4);
  importSites->setObjectName(QStringLiteral("importSites"));
  actions << importSites;
  QPushButton *build = accentPillButton(Icons::add, QStringLiteral("建站"), 14);
  build->setObjectName(QStringLiteral("startBuilding"));
  build->setToolTip(QStringLiteral("开始建站"));
  connect(build, &QPushButton::clicked, this, &SiteListPage::startBuilding);
  actions << build;
  return actions;
}

QWidget *SiteListPage::buildTabs()
{
  QStringList labels;
  for (const Tab &tab : kTabs)
    labels << QString::fromUtf8(tab.label);
  m_tabs = new SegmentedChoice(labels, 0);
  m_tabs->setSelectsOnTap(false); // the tab shown is the state's, set once it switched
  connect(m_tabs, &SegmentedChoice::picked, this,
          [this](int index) { pressTab(QString::fromLatin1(kTabs[index].tap)); });
  return m_tabs;
}

void SiteListPage::buildBottomBar()
{
  // Tight enough that all nine entries keep their whole labels at a 1024 px window.
  SelectionListPage::buildBottomBar({.spacing = 6, .selectAllOnTaskBar = false});
  // Each entry goes on the selection bar. The widget is returned so the clear-messages entry can
  // be shown and hidden later.
  const auto button = [this](uint icon, const QString &label, const QString &tooltip, std::function<void()> onTap) {
    return addBarButton(Bar::Selection, icon, label, tooltip, std::move(onTap));
  };
  button(0xE872, QStringLiteral("删除"), QString(), [this] { deleteSelection(); });
  button(0xE2C7, QStringLiteral("分组"), QStringLiteral("批量分组"), [this] { groupSelection(); });
  button(0xE8A0, QStringLiteral("设置TDK"), QStringLiteral("设置TDK"),
         [this] { openRunner(QStringLiteral("/site/web_run_tdk")); });
  button(0xE1DB, QStringLiteral("执行SQL"), QStringLiteral("批量执行sql"),
         [this] { openRunner(QStringLiteral("/site/web_run_sql")); });
  button(0xE86F, QStringLiteral("广告代码"), QStringLiteral("插入广告或代码"), [this] { insertAdCodeIntoSelection(); });
  button(0xE157, QStringLiteral("内链外链"), QStringLiteral("插入内外链"), [this] { insertLinkGroupIntoSelection(); });
  button(0xE897, QStringLiteral("SSL证书"), QStringLiteral("开通https访问"), [this] { applySslToSelection(); });
  // Kept so showFilters can show it only on the tip tab.
  m_clearTips = button(0xE0B8, QStringLiteral("清除消息"), QString(), [this] { clearTipsOfSelection(); });
  // This action sits on the task bar, which showFilters shows only on the task tab.
  addBarAction(Bar::Tasks, QStringLiteral("全部停止"), QString(), [this] { stopAllTasks(); });
}

SiteRow *SiteListPage::makeRow(const Json &record, QWidget *parent)
{
  auto *row = new SiteRow(parent);
  // A toggle only updates the selection model. The model's changed signal then redraws every row's
  // tick through updateTicks.
  connect(row, &SiteRow::tickToggled, this,
          [this](qint64 id, bool ticked) { m_state->selection()->setTicked(id, ticked); });
  connect(row, &SiteRow::actionRequested, this, &SiteListPage::runRowAction);
  updateRow(row, record);
  return row;
}

void SiteListPage::updateRow(SiteRow *row, const Json &record)
{
  const qint64 id = jsonInt(jsonAt(record, "id"));
  // The group name comes from the state's groups by gid, and the tick from the selection. Both
  // rows and group lists can arrive in either order.
  row->setRecord(record, m_state->groupName(jsonInt(jsonAt(record, "gid"))), m_state->selection()->isTicked(id));
}

void SiteListPage::updateTicks()
{
  const SelectionModel *selection = m_state->selection();
  // Each row's tick is looked up by its own site id, not by the record passed in.
  grid()->forEachCard([selection](QWidget *card, const Json &) {
    auto *row = static_cast<SiteRow *>(card);
    row->setTicked(selection->isTicked(row->siteId()));
  });
}

// The tabs, the bottom bar and the empty text follow the filters in force.
void SiteListPage::showFilters()
{
  // When the tap matches no tab, the tab shown stays as it was.
  const QString tap = m_state->tap();
  for (int i = 0; i < int(std::size(kTabs)); ++i)
    if (tap == QLatin1String(kTabs[i].tap))
      m_tabs->setSelected(i);
  showTaskBar(tap == u"task");
  m_clearTips->setVisible(tap == u"tip");
  grid()->setEmptyPlaceholder(emptyText(tap));
}

SiteRow *SiteListPage::rowFor(qint64 id) const
{
  // Cards are keyed by the site id wrapped as Json.
  return static_cast<SiteRow *>(grid()->cardFor(Json(id)));
}

void SiteListPage::firstShown()
{
  start();
}

QCoro::Task<void> SiteListPage::start()
{
  QPointer<SiteListPage> self(this);
  // Both loads run side by side under the spinner; the refresh starts once both are in.
  QCoro::Task<bool> sites = m_state->reload();
  QCoro::Task<void> groups = loadGroups();
  co_await sites;
  co_await groups;
  if (self)
    self->m_refresher->start();
}

QCoro::Task<void> SiteListPage::loadGroups()
{
  QPointer<SiteListPage> self(this);
  // A failed request leaves the group names as they were.
  const Json answer = co_await runBusy(searchSiteGroups());
  if (self && isSuccess(answer))
    self->m_state->setGroups(jsonAt(answer, "group_list"));
}

QCoro::Task<void> SiteListPage::pressTab(QString tap)
{
  co_await m_state->showTab(tap);
}

QCoro::Task<void> SiteListPage::pressSearch()
{
  const QString typed = typedSearch();
  // An empty search is refused with a notice and leaves the state and the list untouched.
  if (typed.isEmpty()) {
    showNoticeToast(QStringLiteral("请输入网站域名或标题"));
    co_return;
  }
  co_await m_state->search(typed);
}

void SiteListPage::startBuilding()
{
  selectedMenuSection = 0;
  selectedMenuEntry = 0;
  Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/"));
}

} // namespace tarvik

/*
 * The article list page: a selection grid of ArticleRow cards fed by ArticleListState, which holds
 * the args, the tab, the filters, the selection and the paged rows. The constructor wires the
 * grid, the tab chips, the count text, the bottom bar and a two-second PageRefresher, and the
 * state's signals drive showFilters and updateTicks. The refresher is stopped while the operator
 * ticks rows with the box or moves to the task tab, and it starts again once the selection is
 * empty or a tab switch is applied. Opening a row goes through Navigator, and pageAboveClosed
 * hands the editor's result back to the state.
 */
#include "articles/article_list_page.h"

#include "articles/article_list_dialogs.h"
#include "articles/article_list_state.h"
#include "articles/article_row.h"
#include "core/base/selection_model.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/segmented_choice.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/page_refresher.h"
#include "core/shell/paged_list.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <utility>

namespace tarvik {

namespace {

constexpr uint kImportIcon = 0xE2C6; // upload
constexpr uint kWriteIcon = 0xE3C9;  // edit
constexpr auto kRefreshInterval = std::chrono::seconds(2);

} // namespace

ArticleListPage::ArticleListPage(Json args, QWidget *parent)
    : SelectionListPage({.maxCardWidth = 800,
                         .aspect = 0,
                         .cardHeight = ArticleRow::kHeight,
                         .spacing = 10,
                         .margins = QMargins(0, 5, 10, 50)},
                        parent),
      m_state(new ArticleListState(std::move(args), this))
{
  setList(m_state->articles());
  setSelection(m_state->selection(), QStringLiteral("暂无文章，不支持全选。"));
  const QString title = jsonText(jsonAt(m_state->args(), "title"));
  // An empty or missing title falls back to "全部文章".
  frame()->setTitle(title.isEmpty() ? QStringLiteral("全部文章") : title);
  frame()->setHideBackButton(jsonBool(jsonAt(m_state->args(), "hide_back_button")));
  frame()->setActions(buildActions());
  grid()->setCardFactory([this](const Json &record, QWidget *parent) { return makeRow(record, parent); });
  // The updater applies the new record together with its current tick state from the selection
  // model.
  grid()->setCardUpdater([this](QWidget *card, const Json &record) {
    auto *row = static_cast<ArticleRow *>(card);
    row->setRecord(record, m_state->selection()->isTicked(jsonInt(jsonAt(record, "id"))));
  });
  grid()->setEmptyPlaceholder(QStringLiteral("暂无文章，点击右上角写文章。"));
  // For example, 20 loaded of 135 on a drafts tab reads "共发现 20/135 篇文章"; on the Tasks tab the
  // suffix is " 个任务".
  setTabsAndCount(buildTabs(), [this](const RecordList &rows) {
    return QStringLiteral("共发现 %1/%2%3")
        .arg(rows.size())
        .arg(rows.total())
        .arg(m_state->tab() == ArticleListState::Tasks ? QStringLiteral(" 个任务") : QStringLiteral(" 篇文章"));
  });
  followCount(m_state->tasks());
  buildBottomBar();

  // The callback holds a QPointer, so a tick after the page is gone does nothing.
  m_refresher =
      new PageRefresher(this, kRefreshInterval, [self = QPointer<ArticleListPage>(this)]() -> QCoro::Task<void> {
        if (self)
          co_await self->m_state->refresh();
      });

  // Every selection change redraws the ticks and may resume a refresh that ticking paused.
  connect(m_state->selection(), &SelectionModel::changed, this, [this] {
    updateTicks();
    resumeRefresh();
  });
  connect(m_state, &ArticleListState::filtersChanged, this, &ArticleListPage::showFilters);
  showFilters();
}

QList<QWidget *> ArticleListPage::buildActions()
{
  TextInputField *search = makeSearchField(QStringLiteral("搜索文章关键词..."), [this] { pressSearch(); },
                                           {.padding = QMargins(12, 12, 12, 12), .iconSize = 16});
  search->setOnChanged([this](const QString &text) { m_state->setSearchText(text); });

  QWidget *importButton = iconTextButton(
      iconLabel(Icon{kImportIcon, 20, Colors::accent}), [this] { importArticles(); },
      plainText(QStringLiteral("导入"), Colors::accent, 14), QMargins(6, 4, 6, 4), QStringLiteral("导入文章"), 4);
  importButton->setObjectName(QStringLiteral("importArticles"));

  QPushButton *write = accentPillButton(kWriteIcon, QStringLiteral("写文章"), 13);
  write->setObjectName(QStringLiteral("writeArticles"));
  connect(write, &QPushButton::clicked, this, [this] { writeArticles(); });

  // 40 px from the search box to 导入, 15 px from 导入 to 写文章.
  auto *group = new QWidget;
  auto *row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(search);
  row->addSpacing(40);
  row->addWidget(importButton);
  row->addSpacing(15);
  row->addWidget(write);
  return {group};
}

QWidget *ArticleListPage::buildTabs()
{
  m_tabs = new SegmentedChoice({QStringLiteral("草稿"), QStringLiteral("已发布"), QStringLiteral("任务")},
                               m_state->tab(), SegmentedChoice::Look::Chips);
  m_tabs->setSelectsOnTap(false); // the tab shown is the state's, set once it switched
  connect(m_tabs, &SegmentedChoice::picked, this, [this](int tab) { pressTab(tab); });
  return m_tabs;
}

void ArticleListPage::buildBottomBar()
{
  SelectionListPage::buildBottomBar({.spacing = 25});
  const auto addButton = [this](Bar bar, uint icon, const QString &label, std::function<void()> onTap) {
    addBarButton(bar, icon, label, QString(), std::move(onTap));
  };
  addButton(Bar::Selection, 0xE872, QStringLiteral("删除"), [this] { deleteSelection(); });
  addButton(Bar::Selection, 0xE80D, QStringLiteral("发布到网站"), [this] { publishSelection(); });
  addButton(Bar::Selection, 0xE2C4, QStringLiteral("导出"), [this] { exportSelection(); });
  addButton(Bar::Selection, 0xE892, QStringLiteral("分类"), [this] { setCategory(); });
  addButton(Bar::Selection, 0xE3C9, QStringLiteral("改写"), [this] { addRewriteTask(); });
  addButton(Bar::Selection, 0xE3F4, QStringLiteral("配图"), [this] { addImageTask(); });
  addButton(Bar::Selection, 0xE86F, QStringLiteral("代码"), [this] { insertCode(); });
  addButton(Bar::Tasks, 0xE047, QStringLiteral("停止任务"), [this] { stopTasks(); });
}

ArticleRow *ArticleListPage::makeRow(const Json &record, QWidget *parent)
{
  auto *row = new ArticleRow(parent);
  row->setTickHandler([this](qint64 id, bool ticked, bool fromBox) { return tickRow(id, ticked, fromBox); });
  connect(row, &ArticleRow::openRequested, this, [this](qint64 id) { openRow(id); });
  row->setRecord(record, m_state->selection()->isTicked(jsonInt(jsonAt(record, "id"))));
  return row;
}

// Returns false to refuse a tick, and unticking is always allowed. Outside the Tasks tab, a row
// with a non-empty "msg" is busy and cannot be ticked; updateTicks then redraws so its box shows
// unticked again.
bool ArticleListPage::tickRow(qint64 id, bool ticked, bool fromBox)
{
  SelectionModel *selection = m_state->selection();
  if (!ticked) {
    selection->untick(id);
    return true;
  }
  const Json &record = m_state->rows()->recordFor(Json(id));
  if (m_state->tab() != ArticleListState::Tasks && !jsonText(jsonAt(record, "msg")).isEmpty()) {
    showNoticeToast(QStringLiteral("正在执行任务"));
    updateTicks();
    return false;
  }
  // Ticking with the box holds the rows still while the operator chooses.
  if (fromBox && m_refresher->isActive()) {
    m_refresher->stop();
    m_pausedByTick = true;
  }
  selection->tick(id);
  return true;
}

void ArticleListPage::resumeRefresh()
{
  // The refresher restarts only if ticking paused it and nothing is ticked any more.
  if (m_pausedByTick && m_state->selection()->isEmpty()) {
    m_pausedByTick = false;
    m_refresher->start();
  }
}

void ArticleListPage::updateTicks()
{
  const SelectionModel *selection = m_state->selection();
  grid()->forEachCard([selection](QWidget *card, const Json &) {
    auto *row = static_cast<ArticleRow *>(card);
    row->setTicked(selection->isTicked(row->articleId()));
  });
}

void ArticleListPage::countUpdated()
{
  const PagedList *rows = m_state->rows();
  const bool tasks = m_state->tab() == ArticleListState::Tasks;
  // The task list shows at most 1000 rows: the footer says how many run in all.
  const QString footer = tasks && rows->size() < rows->total()
                             ? QStringLiteral("最多显示1000个任务 共有 %1 个任务正在执行").arg(rows->total())
                             : QString();
  // The trailing tiles are rebuilt only when the text changes, not on every count update.
  if (footer != m_footer) {
    m_footer = footer;
    QList<QWidget *> tiles;
    if (!footer.isEmpty()) {
      TextLabel *text = smallText(footer);
      tiles << new SelectableCard(text, 0.5, false, QMargins(10, 10, 10, 10));
    }
    grid()->setTrailingTiles(tiles);
  }
}

// The tab chips, the bottom bar and the grid's rows follow the tab in force.
void ArticleListPage::showFilters()
{
  const int tab = m_state->tab();
  m_tabs->setSelected(tab);
  showTaskBar(tab == ArticleListState::Tasks);
  // The source is set only when the state hands a different PagedList, for example after a tab
  // switch, so an unchanged list is not reattached.
  if (grid()->source() != m_state->rows())
    grid()->setSource(m_state->rows());
  updateCount();
  updateTicks();
}

ArticleRow *ArticleListPage::rowFor(qint64 id) const
{
  return static_cast<ArticleRow *>(grid()->cardFor(Json(id)));
}

QString ArticleListPage::footerText() const
{
  return m_footer;
}

void ArticleListPage::firstShown()
{
  start();
}

QCoro::Task<void> ArticleListPage::start()
{
  QPointer<ArticleListPage> self(this);
  // The current tab is loaded before the refresher starts, so no tick runs ahead of the first
  // load.
  co_await m_state->showTab(m_state->tab());
  if (self)
    self->m_refresher->start();
}

QCoro::Task<void> ArticleListPage::pressTab(int tab)
{
  QPointer<ArticleListPage> self(this);
  // Going to Tasks stops the refresher for the switch and drops the pause flag. It restarts only
  // if the switch was applied and nothing is ticked, and otherwise stays stopped.
  if (tab == ArticleListState::Tasks) {
    m_refresher->stop();
    m_pausedByTick = false;
  }
  const bool applied = co_await m_state->showTab(tab);
  if (self && applied && !self->m_refresher->isActive() && self->m_state->selection()->isEmpty())
    self->m_refresher->start();
}

QCoro::Task<void> ArticleListPage::pressSearch()
{
  // The search text was already given to the state by the field's change handler; this reloads the
  // current tab with it.
  co_await m_state->showTab(m_state->tab());
}

QCoro::Task<void> ArticleListPage::importArticles()
{
  QPointer<ArticleListPage> self(this);
  const bool imported = co_await articleListDialogs().importArticles();
  // After an import the rows reload, since new articles may belong anywhere in the list.
  if (self && imported)
    co_await self->m_state->rows()->reloadQuietly();
}

QCoro::Task<void> ArticleListPage::writeArticles()
{
  QPointer<ArticleListPage> self(this);
  const std::optional<Json> queued = co_await articleListDialogs().aiWrite();
  if (self && queued)
    self->m_state->addWritten(*queued);
}

QCoro::Task<void> ArticleListPage::openRow(qint64 id)
{
  QPointer<ArticleListPage> self(this);
  // The id is remembered so pageAboveClosed knows which article the editor had. It is cleared
  // after the push only if no later openRow has replaced it.
  m_editedId = id;
  co_await Navigator::instance()->push(QStringLiteral("/article/edit"), Json{{"article_id", id}});
  if (self && self->m_editedId == id)
    self->m_editedId = 0;
}

void ArticleListPage::pageAboveClosed(const QString &route, const Json &result)
{
  // std::exchange reads and clears the id in one step, so it is cleared even when the result is
  // ignored, and a later close cannot reuse it.
  const qint64 edited = std::exchange(m_editedId, 0);
  // Only a non-empty object returned from the editor route is passed to the state.
  if (route != QLatin1String("/article/edit") || !result.is_object() || result.empty())
    return;
  m_state->followEditor(result, edited);
}

} // namespace tarvik

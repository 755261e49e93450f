#include "articles/article_list_page.h"

#include "articles/article_list_dialogs.h"
#include "articles/article_list_state.h"
#include "articles/article_row.h"
#include "core/base/selection_model.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/search_field.h"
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
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr uint kImportIcon = 0xE2C6; // upload
constexpr uint kWriteIcon = 0xE3C9;  // edit
constexpr auto kRefreshInterval = std::chrono::seconds(2);

const char *const kTabLabels[] = {"草稿", "已发布", "任务"};

void styleTab(QPushButton *button, bool active)
{
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; font-size: 13px; border: none;"
                                       " border-radius: 3px; padding: 5px 10px; }")
                          .arg(active ? Colors::primary.name() : QStringLiteral("white"),
                               active ? QStringLiteral("white") : colorCss(Colors::black87)));
}

} // namespace

ArticleListPage::ArticleListPage(Json args, QWidget *parent)
    : QWidget(parent), m_state(new ArticleListState(std::move(args), this)), m_frame(new PageFrame(this))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
  const QString title = jsonText(jsonAt(m_state->args(), "title"));
  m_frame->setTitle(title.isEmpty() ? QStringLiteral("全部文章") : title);
  m_frame->setHideBackButton(jsonBool(jsonAt(m_state->args(), "hide_back_button")));
  m_frame->setActions(buildActions());
  m_frame->setBody(buildBody());
  m_frame->setBottomBar(buildBottomBar());

  m_refresher = new PageRefresher(this, kRefreshInterval, [self = QPointer<ArticleListPage>(this)]() -> QCoro::Task<void> {
    if (self)
      co_await self->m_state->refresh();
  });

  connect(m_state->selection(), &SelectionModel::changed, this, [this] {
    updateTicks();
    resumeRefresh();
  });
  connect(m_state, &ArticleListState::filtersChanged, this, &ArticleListPage::showFilters);
  for (PagedList *list : {m_state->articles(), m_state->tasks()}) {
    for (auto signal : {&RecordList::rowsReset, &RecordList::stateChanged})
      connect(list, signal, this, &ArticleListPage::updateCount);
    connect(list, &RecordList::rowsInserted, this, &ArticleListPage::updateCount);
    connect(list, &RecordList::rowRemoved, this, &ArticleListPage::updateCount);
  }
  showFilters();
}

QList<QWidget *> ArticleListPage::buildActions()
{
  m_searchField = tarvik::searchField(new TextInputField(QStringLiteral("搜索文章关键词...")), [this] { pressSearch(); },
                                      {.padding = QMargins(12, 12, 12, 12), .iconSize = 16});
  m_searchField->setOnChanged([this](const QString &text) { m_state->setSearchText(text); });

  QWidget *importButton = iconTextButton(iconLabel(Icon{kImportIcon, 20, Colors::accent}), [this] { importArticles(); },
                                         plainText(QStringLiteral("导入"), Colors::accent, 14), QMargins(6, 4, 6, 4),
                                         QStringLiteral("导入文章"), 4);
  importButton->setObjectName(QStringLiteral("importArticles"));

  QPushButton *write = accentPillButton(kWriteIcon, QStringLiteral("写文章"), 13);
  write->setObjectName(QStringLiteral("writeArticles"));
  connect(write, &QPushButton::clicked, this, [this] { writeArticles(); });

  // 40 px from the search box to 导入, 15 px from 导入 to 写文章.
  auto *group = new QWidget;
  auto *row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(m_searchField);
  row->addSpacing(40);
  row->addWidget(importButton);
  row->addSpacing(15);
  row->addWidget(write);
  return {group};
}

QWidget *ArticleListPage::buildHeader()
{
  auto *chips = new QWidget;
  chips->setObjectName(QStringLiteral("articleTabs"));
  chips->setAttribute(Qt::WA_StyledBackground);
  chips->setStyleSheet(QStringLiteral("#articleTabs { background: white; border: 1px solid #E0E0E0; border-radius: 4px; }"));
  auto *chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(3, 3, 3, 3);
  chipRow->setSpacing(2);
  for (int tab = 0; tab < 3; ++tab) {
    auto *button = new QPushButton(QString::fromUtf8(kTabLabels[tab]));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [this, tab] { pressTab(tab); });
    chipRow->addWidget(button);
    m_tabs.append(button);
  }
  return listHeaderRow(chips, QStringLiteral("articleCount"), &m_count);
}

QWidget *ArticleListPage::buildBody()
{
  CardGridView::Geometry geometry;
  geometry.maxCardWidth = 800;
  geometry.cardHeight = ArticleRow::kHeight;
  geometry.spacing = 10;
  geometry.margins = QMargins(0, 5, 10, 50);
  m_grid = new CardGridView(geometry);
  m_grid->setCardFactory([this](const Json &record, QWidget *parent) { return makeRow(record, parent); });
  m_grid->setCardUpdater([this](QWidget *card, const Json &record) {
    auto *row = static_cast<ArticleRow *>(card);
    row->setRecord(record, m_state->selection()->isTicked(jsonInt(jsonAt(record, "id"))));
  });
  m_grid->setEmptyPlaceholder(QStringLiteral("暂无文章，点击右上角写文章。"));
  return listBody(buildHeader(), m_grid);
}

QWidget *ArticleListPage::buildBottomBar()
{
  QHBoxLayout *row = nullptr;
  QWidget *bar = pageBottomBar(QStringLiteral("articleListBar"), &row);
  row->setSpacing(25);

  m_selectAll = tarvik::selectAllBox(m_state->selection());
  row->addWidget(m_selectAll);

  const auto addButton = [this](QHBoxLayout *into, uint icon, const QString &label, std::function<void()> onTap) {
    QWidget *widget = bottomBarButton(icon, label, QString(), std::move(onTap));
    into->addWidget(widget);
    m_barButtons.append(widget);
  };
  m_selectionBar = new QWidget;
  auto *bulk = new QHBoxLayout(m_selectionBar);
  bulk->setContentsMargins(0, 0, 0, 0);
  bulk->setSpacing(25);
  addButton(bulk, 0xE872, QStringLiteral("删除"), [this] { deleteSelection(); });
  addButton(bulk, 0xE80D, QStringLiteral("发布到网站"), [this] { publishSelection(); });
  addButton(bulk, 0xE2C4, QStringLiteral("导出"), [this] { exportSelection(); });
  addButton(bulk, 0xE892, QStringLiteral("分类"), [this] { setCategory(); });
  addButton(bulk, 0xE3C9, QStringLiteral("改写"), [this] { addRewriteTask(); });
  addButton(bulk, 0xE3F4, QStringLiteral("配图"), [this] { addImageTask(); });
  addButton(bulk, 0xE86F, QStringLiteral("代码"), [this] { insertCode(); });
  row->addWidget(m_selectionBar);

  m_taskBar = new QWidget;
  auto *tasks = new QHBoxLayout(m_taskBar);
  tasks->setContentsMargins(0, 0, 0, 0);
  addButton(tasks, 0xE047, QStringLiteral("停止任务"), [this] { stopTasks(); });
  row->addWidget(m_taskBar);
  row->addStretch(1);
  return bar;
}

ArticleRow *ArticleListPage::makeRow(const Json &record, QWidget *parent)
{
  auto *row = new ArticleRow(parent);
  row->setTickHandler([this](qint64 id, bool ticked, bool fromBox) { return tickRow(id, ticked, fromBox); });
  connect(row, &ArticleRow::openRequested, this, [this](qint64 id) { openRow(id); });
  row->setRecord(record, m_state->selection()->isTicked(jsonInt(jsonAt(record, "id"))));
  return row;
}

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
  if (m_pausedByTick && m_state->selection()->isEmpty()) {
    m_pausedByTick = false;
    m_refresher->start();
  }
}

void ArticleListPage::updateTicks()
{
  const SelectionModel *selection = m_state->selection();
  m_grid->forEachCard([selection](QWidget *card, const Json &) {
    auto *row = static_cast<ArticleRow *>(card);
    row->setTicked(selection->isTicked(row->articleId()));
  });
  m_selectAll->setValue(selection->allTicked());
}

void ArticleListPage::updateCount()
{
  const PagedList *rows = m_state->rows();
  const bool tasks = m_state->tab() == ArticleListState::Tasks;
  m_count->setText(QStringLiteral("共发现 %1/%2%3")
                     .arg(rows->size())
                     .arg(rows->total())
                     .arg(tasks ? QStringLiteral(" 个任务") : QStringLiteral(" 篇文章")));
  // The task list shows at most 1000 rows: the footer says how many run in all.
  const QString footer = tasks && rows->size() < rows->total()
                           ? QStringLiteral("最多显示1000个任务 共有 %1 个任务正在执行").arg(rows->total())
                           : QString();
  if (footer != m_footer) {
    m_footer = footer;
    QList<QWidget *> tiles;
    if (!footer.isEmpty()) {
      TextLabel *text = smallText(footer);
      tiles << new SelectableCard(text, 0.5, false, QMargins(10, 10, 10, 10));
    }
    m_grid->setTrailingTiles(tiles);
  }
}

// The tab chips, the bottom bar and the grid's rows follow the tab in force.
void ArticleListPage::showFilters()
{
  const int tab = m_state->tab();
  for (int i = 0; i < m_tabs.size(); ++i)
    styleTab(m_tabs[i], i == tab);
  const bool tasks = tab == ArticleListState::Tasks;
  m_selectionBar->setVisible(!tasks);
  m_taskBar->setVisible(tasks);
  if (m_grid->source() != m_state->rows())
    m_grid->setSource(m_state->rows());
  updateCount();
  updateTicks();
}

ArticleRow *ArticleListPage::rowFor(qint64 id) const
{
  return static_cast<ArticleRow *>(m_grid->cardFor(Json(id)));
}

QString ArticleListPage::countText() const
{
  return m_count->text();
}

QString ArticleListPage::footerText() const
{
  return m_footer;
}

QWidget *ArticleListPage::barButton(const QString &label) const
{
  for (QWidget *button : m_barButtons)
    if (button->objectName() == label && button->isVisibleTo(m_frame->bottomBar()))
      return button;
  return nullptr;
}

void ArticleListPage::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  if (!m_started) {
    m_started = true;
    start();
  }
}

QCoro::Task<void> ArticleListPage::start()
{
  QPointer<ArticleListPage> self(this);
  co_await m_state->showTab(m_state->tab());
  if (self)
    self->m_refresher->start();
}

QCoro::Task<void> ArticleListPage::pressTab(int tab)
{
  QPointer<ArticleListPage> self(this);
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
  co_await m_state->showTab(m_state->tab());
}

QCoro::Task<void> ArticleListPage::importArticles()
{
  QPointer<ArticleListPage> self(this);
  const bool imported = co_await articleListDialogs().importArticles();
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
  const Json result = co_await Navigator::instance()->push(QStringLiteral("/article/edit"), Json{{"article_id", id}});
  if (!self || !result.is_object() || result.empty())
    co_return;
  ArticleListState *state = self->m_state;
  bool emptied = false;
  if (jsonInt(jsonAt(result, "status")) == 1 && state->tab() == ArticleListState::Published) {
    // A draft saved from the 已发布 tab: the page goes over to the drafts.
    state->showTab(ArticleListState::Drafts);
    emptied = true;
  }
  if (jsonInt(jsonAt(result, "id")) == id && !result.contains("is_delete")) {
    if (!emptied)
      state->replaceRow(result);
  } else if (!result.contains("is_delete")) {
    state->insertRow(0, result);
  } else {
    state->removeRow(id);
  }
}

} // namespace tarvik

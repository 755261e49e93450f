/*
 * Shows one SEO push task's log lines in two tabs over a single PagedList whose fetch reads the
 * current tab each time it runs. fetchLines turns each text line of the answer into a row record,
 * lineRow draws it in two columns, and the grid pulls rows from the list as it scrolls. Switching
 * tabs clears the list before reloading. updateHeader follows the list's signals to refresh the
 * count and to choose between the lines and the empty notice. The first load waits until the page
 * is first shown.
 */
#include "servers/seo_push_log_page.h"

#include "core/base/api_client.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/segmented_choice.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "servers/seo_logic.h"
#include "servers/seo_requests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr qint64 kNominalPageSize = 20; // the backend's; only a short page without a total ends paging
const QString logTab = QStringLiteral("日志");
const QString bingTab = QStringLiteral("必应");
const CardGridView::Geometry kLineGeometry{
    .maxCardWidth = 0, .aspect = 0, .cardHeight = 20, .spacing = 2, .margins = QMargins(12, 10, 12, 10)};

// One page of lines as rows of the list ({"line": text}); the rest of the answer as it came.
QCoro::Task<Json> fetchLines(qint64 seoId, QString tab, qint64 page)
{
  // `tab` is taken by value, so the coroutine keeps its own copy across the suspension.
  Json answer = co_await searchSeoPushLogs(seoId, std::move(tab), page);
  Json rows = Json::array();
  for (const Json &line : jsonAt(answer, "log_list"))
    rows.push_back(Json{{"line", toStd(jsonText(line))}});
  // The rows go under `line_rows`, the list's key, while the rest of the answer stays as it came.
  answer["line_rows"] = rows;
  co_return answer;
}

QWidget *lineRow(const Json &row, QWidget *parent)
{
  const SeoLogLine line = parseSeoLogLine(jsonText(jsonAt(row, "line")));
  // Warnings are drawn red and the other lines grey.
  const QColor color = line.warning ? Colors::red : Colors::grey;
  auto *widget = new QWidget(parent);
  auto *layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  QLabel *first = selectableText(line.first, color, 1);
  // The fixed width lines up the first fields of all rows as a column, and the rest takes the
  // remaining width.
  first->setFixedWidth(130);
  first->setFont(textFont(12));
  layout->addWidget(first);
  QLabel *rest = selectableText(line.rest, color, 1);
  rest->setFont(textFont(12));
  layout->addWidget(rest, 1);
  return widget;
}

} // namespace

SeoPushLogPage::SeoPushLogPage(const Json &task, QWidget *parent)
    : FramedPage(parent), m_task(task.is_object() ? task : Json::object()),
      m_lines(new PagedList(
          this, PagedList::Options{.listKey = "line_rows", .pageSize = kNominalPageSize, .idKey = {}},
          [this](qint64 page, qint64) { return fetchLines(jsonInt(jsonAt(m_task, "id")), m_tab, page); })),
      m_grid(new CardGridView(kLineGeometry)), m_count(smallText({})),
      m_empty(bodyText(QStringLiteral("暂无日志"), {.color = Colors::grey, .maxLines = 1, .onTap = {}})),
      m_tabs(new SegmentedChoice({QStringLiteral("执行日志"), QStringLiteral("必应URL")}, 0))
{
  // Index 0 is 执行日志 (the "日志" tab); any other index picks "必应".
  connect(m_tabs, &SegmentedChoice::picked, this, [this](int index) { showTab(index == 0 ? logTab : bingTab); });
  setObjectName(QStringLiteral("seoPushLogPage"));
  frame()->setTitle(jsonText(jsonAt(m_task, "name")) + QStringLiteral("-任务日志"));
  TextLabel *refreshText = plainText(QStringLiteral("刷新"), Colors::accent, 14);
  QWidget *refreshButton = iconTextButton(
      iconLabel(Icon{Icons::refresh, 16, Colors::accent}), [this] { refresh(); }, refreshText, QMargins(0, 0, 15, 0),
      QStringLiteral("刷新目录"), 3);
  refreshButton->setObjectName(QStringLiteral("refreshLog"));
  frame()->setActions({refreshButton});

  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 10, 20, 20);
  column->setSpacing(10);
  auto *bar = new QHBoxLayout;
  bar->setSpacing(0);
  bar->addWidget(m_tabs);
  bar->addStretch(1);
  m_count->setObjectName(QStringLiteral("logCount"));
  m_count->setInnerMargin(QMargins(10, 4, 10, 4));
  m_count->setAttribute(Qt::WA_StyledBackground, true);
  m_count->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 0.06); border-radius: 4px;"));
  bar->addWidget(m_count);
  column->addLayout(bar);

  auto *panel = new QWidget;
  panel->setObjectName(QStringLiteral("logPanel"));
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setStyleSheet(QStringLiteral("#logPanel { background: black; border-radius: 4px; }"));
  auto *stack = new QStackedLayout(panel);
  m_grid->setObjectName(QStringLiteral("logLines"));
  m_grid->setCardFactory(lineRow);
  m_grid->setSource(m_lines);
  QScrollArea *area = cardScrollArea(m_grid);
  setScrollAreaColor(area, QColor(Qt::black));
  stack->addWidget(area);
  m_empty->setAlignment(Qt::AlignCenter);
  stack->addWidget(m_empty);
  column->addWidget(panel, 1);
  frame()->setBody(body);

  // Both signals refresh the header; the call below sets it once before any answer has come.
  connect(m_lines, &RecordList::stateChanged, this, &SeoPushLogPage::updateHeader);
  connect(m_lines, &RecordList::rowsReset, this, &SeoPushLogPage::updateHeader);
  updateHeader();
}

void SeoPushLogPage::firstShown()
{
  // The first load waits until the page is shown, not at construction.
  refresh();
}

QString SeoPushLogPage::countText() const
{
  // Zero-width spaces (U+200B) are dropped, leaving the text as written.
  return m_count->text().remove(QChar(0x200B));
}

void SeoPushLogPage::updateHeader()
{
  m_count->setText(QStringLiteral("共发现 ") + QString::number(m_lines->total()) + QStringLiteral(" 条记录"));
  // m_empty sits in the panel whose layout is the stack, so its parent's layout is that stack.
  auto *stack = static_cast<QStackedLayout *>(m_empty->parentWidget()->layout());
  // The empty notice shows only after a load ended with no rows; before the first answer, the line
  // area stays in place.
  stack->setCurrentWidget(m_lines->isEmpty() && m_lines->hasLoaded() ? static_cast<QWidget *>(m_empty)
                                                                     : stack->widget(0));
}

QCoro::Task<void> SeoPushLogPage::showTab(QString tab)
{
  // The tab is set before the reload, since the list's fetch reads it.
  m_tab = tab;
  // This keeps the segmented control in step when the tab is chosen by a call rather than a tap.
  m_tabs->setSelected(tab == bingTab ? 1 : 0);
  // The other tab's lines never stand under this one, not even after a failed load.
  m_lines->clear();
  co_await m_lines->reload();
}

QCoro::Task<void> SeoPushLogPage::refresh()
{
  co_await m_lines->reload();
}

} // namespace tarvik

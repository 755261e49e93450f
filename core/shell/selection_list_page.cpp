/*
 * Extends CardListPage with a selection model, an optional search field, a header of tabs with a
 * live row count, and a bottom bar. The bar holds a select-all box and two button rows, the
 * selection row and the task row, and showTaskBar shows one of them at a time. Each button added
 * to either row is remembered so barButton can find it by object name. buildBottomBar reads the
 * selection that setSelection stored and builds the rows that the bar-adding methods need. The
 * count is recomputed from the grid's source whenever the followed list resets, changes state,
 * gains rows or loses one.
 */
#include "core/shell/selection_list_page.h"

#include "core/base/record_list.h"
#include "core/base/selection_model.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/shell/page_frame.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tarvik {

SelectionListPage::SelectionListPage(PagedList::Options options, PagedList::Fetch fetch,
                                     CardGridView::Geometry geometry, QWidget *parent)
    : CardListPage(std::move(options), std::move(fetch), geometry, parent)
{
}

SelectionListPage::SelectionListPage(CardGridView::Geometry geometry, QWidget *parent) : CardListPage(geometry, parent)
{
}

void SelectionListPage::setSelection(SelectionModel *selection, const QString &emptyNotice)
{
  m_selection = selection;
  if (!emptyNotice.isEmpty()) {
    // The refusal captures the grid, not the page, and refuses select-all while the grid has no
    // source or an empty one; with no notice, no refusal is added.
    selection->addSelectAllRefusal([grid = grid()] { return !grid->source() || grid->source()->isEmpty(); },
                                   emptyNotice);
  }
  // Keeps the select-all box's tick in step with every selection change.
  connect(selection, &SelectionModel::changed, this, &SelectionListPage::showSelectAll);
}

TextInputField *SelectionListPage::makeSearchField(const QString &hint, std::function<void()> onSearch,
                                                   const SearchFieldLook &look)
{
  // Kept so typedSearch can read it; a second call replaces the pointer.
  m_searchField = tarvik::searchField(new TextInputField(hint), std::move(onSearch), look);
  return m_searchField;
}

QString SelectionListPage::typedSearch() const
{
  // Empty until a search field was made.
  return m_searchField ? m_searchField->text() : QString();
}

void SelectionListPage::setTabsAndCount(QWidget *tabs, CountText count, const QColor &countColor)
{
  m_countText = std::move(count);
  // listHeaderRow hands back the count label through m_count.
  setHeader(listHeaderRow(tabs, QStringLiteral("listCount"), &m_count, countColor));
  followCount(list());
  // Run once at once, so the count shows before any list signal arrives.
  updateCount();
}

void SelectionListPage::followCount(RecordList *list)
{
  if (!list)
    return;
  for (auto signal : {&RecordList::rowsReset, &RecordList::stateChanged})
    connect(list, signal, this, &SelectionListPage::updateCount);
  // These two are connected one by one because their parameter lists differ from each other and
  // from the two above, so the initializer list above cannot hold them.
  connect(list, &RecordList::rowsInserted, this, &SelectionListPage::updateCount);
  connect(list, &RecordList::rowRemoved, this, &SelectionListPage::updateCount);
}

void SelectionListPage::updateCount()
{
  // The text is set only when the label, the formatter and a source all exist, yet countUpdated is
  // signalled every time.
  if (m_count && m_countText && grid()->source())
    m_count->setText(m_countText(*grid()->source()));
  countUpdated();
}

QString SelectionListPage::countText() const
{
  // Without a header label, the grid's own count text stands in.
  return m_count ? m_count->text() : grid()->countText();
}

void SelectionListPage::buildBottomBar(BarLook look)
{
  m_barLook = look;
  QHBoxLayout *row = nullptr;
  // pageBottomBar hands back its row layout through the out-parameter.
  QWidget *bar = pageBottomBar(QStringLiteral("selectionListBar"), &row);
  bar->setFixedHeight(look.height);
  row->setSpacing(look.spacing);
  m_selectAll = tarvik::selectAllBox(m_selection, {.boldLabel = look.boldSelectAll});
  row->addWidget(m_selectAll);
  // Both parts get zero margins and the bar's spacing, so their buttons line up with the
  // select-all box.
  for (QWidget **part : {&m_selectionBar, &m_taskBar}) {
    *part = new QWidget;
    auto *partRow = new QHBoxLayout(*part);
    partRow->setContentsMargins(0, 0, 0, 0);
    partRow->setSpacing(look.spacing);
    row->addWidget(*part);
  }
  row->addStretch(1);
  // The selection row is the one shown at first.
  m_taskBar->hide();
  frame()->setBottomBar(bar);
  // Sets the box's initial tick from the current selection.
  showSelectAll();
}

QHBoxLayout *SelectionListPage::barRow(Bar bar) const
{
  // The cast relies on buildBottomBar having given both parts a QHBoxLayout.
  return static_cast<QHBoxLayout *>((bar == Bar::Tasks ? m_taskBar : m_selectionBar)->layout());
}

QWidget *SelectionListPage::addBarButton(Bar bar, uint icon, const QString &label, const QString &tooltip,
                                         std::function<void()> onTap)
{
  return addBarWidget(bar, bottomBarButton(icon, label, tooltip, std::move(onTap)));
}

QPushButton *SelectionListPage::addBarAction(Bar bar, const QString &label, const QString &tooltip,
                                             std::function<void()> onTap)
{
  QPushButton *button = actionButton(label, std::move(onTap));
  // The label becomes the object name, which barButton matches on.
  button->setObjectName(label);
  button->setToolTip(tooltip);
  addBarWidget(bar, button);
  return button;
}

QWidget *SelectionListPage::addBarWidget(Bar bar, QWidget *widget)
{
  barRow(bar)->addWidget(widget);
  m_barButtons.append(widget);
  return widget;
}

void SelectionListPage::showTaskBar(bool shown)
{
  m_selectionBar->setVisible(!shown);
  m_taskBar->setVisible(shown);
  // The select-all box stays on the task row only when the bar look asks for it.
  m_selectAll->setVisible(!shown || m_barLook.selectAllOnTaskBar);
}

QWidget *SelectionListPage::barButton(const QString &label) const
{
  for (QWidget *button : m_barButtons)
    if (button->objectName() == label && button->isVisibleTo(frame()->bottomBar()))
      return button;
  return nullptr;
}

void SelectionListPage::showSelectAll()
{
  // Nothing to update before setSelection and buildBottomBar have both run.
  if (m_selectAll && m_selection)
    m_selectAll->setValue(m_selection->allTicked());
}

} // namespace tarvik

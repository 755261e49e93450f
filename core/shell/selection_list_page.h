#pragma once

#include "core/controls/page_parts.h"
#include "core/controls/search_field.h"
#include "core/shell/card_list_page.h"

#include <QColor>
#include <QList>
#include <QString>
#include <functional>

class QHBoxLayout;
class QPushButton;

namespace tarvik {

class LabeledCheckbox;
class RecordList;
class SelectionModel;
class TextInputField;
class TextLabel;

// The page of a list whose rows are ticked and then acted on together (websites, articles,
// servers, keywords, products, publish tasks): a CardListPage with
// - in the title row, the search box the page puts among its actions; it keeps what is typed
//   until the page searches with it;
// - above the grid, the list's tabs on the left and its count on the right;
// - the bottom bar: the 全选 box bound to the selection, refused with a notice while one of the
//   selection's conditions holds (a list without rows always refuses), then the bulk buttons;
//   and the task bar, whose buttons take the bulk buttons' place while the page shows its tasks.
// The page builds these in its constructor and keeps its rows' ticks up to date; the skeleton
// keeps the 全选 box and the count up to date.
class SelectionListPage : public CardListPage {
  Q_OBJECT
public:
  // Which row of the bottom bar a button belongs to.
  enum class Bar { Selection, Tasks };
  struct BarLook {
    int height = pageBottomBarHeight;
    int spacing = 12; // between 全选 and the buttons, and between the buttons
    bool boldSelectAll = false;
    bool selectAllOnTaskBar = true; // whether 全选 stays while the task bar shows
  };

  // A list of the page's own.
  SelectionListPage(PagedList::Options options, PagedList::Fetch fetch, CardGridView::Geometry geometry,
                    QWidget *parent = nullptr);
  // A list the page's state holds, handed over with setList().
  explicit SelectionListPage(CardGridView::Geometry geometry, QWidget *parent = nullptr);

  SelectionModel *selection() const { return m_selection; }
  LabeledCheckbox *selectAllBox() const { return m_selectAll; }
  TextInputField *searchField() const { return m_searchField; }
  QString countText() const;
  // The bottom bar's button named `label`, while the bar shows it (nullptr otherwise).
  QWidget *barButton(const QString &label) const;

protected:
  // The selection the rows and the bar act on: the page's own or its state's. With
  // `emptyNotice`, select-all on a list that shows no rows is refused with that notice.
  void setSelection(SelectionModel *selection, const QString &emptyNotice);

  // The title row's search box (the page places it among its actions): the search button or
  // Enter runs `onSearch`; typing only keeps the text, read with typedSearch().
  TextInputField *makeSearchField(const QString &hint, std::function<void()> onSearch,
                                  const SearchFieldLook &look = {});
  QString typedSearch() const;

  // The line above the grid: `tabs` on the left, on the right the count `count` gives for the
  // list the grid shows, kept up to date as its rows come and go (updateCount() for the rest).
  using CountText = std::function<QString(const RecordList &list)>;
  void setTabsAndCount(QWidget *tabs, CountText count, const QColor &countColor = QColor::fromRgb(0x75, 0x75, 0x75));
  // Another list whose rows the count follows (a page that shows one of two).
  void followCount(RecordList *list);
  void updateCount();
  // Called after the count was written (the page may show more about its rows).
  virtual void countUpdated() {}

  // The bottom bar, with 全选 on the left; the buttons follow in the order they are added.
  void buildBottomBar(BarLook look);
  // A bulk button: an accent icon and label.
  QWidget *addBarButton(Bar bar, uint icon, const QString &label, const QString &tooltip, std::function<void()> onTap);
  // A raised text button.
  QPushButton *addBarAction(Bar bar, const QString &label, const QString &tooltip, std::function<void()> onTap);
  // A control of the page's own look; barButton finds it by its object name.
  QWidget *addBarWidget(Bar bar, QWidget *widget);
  void showTaskBar(bool shown);

private:
  QHBoxLayout *barRow(Bar bar) const;
  void showSelectAll();

  SelectionModel *m_selection = nullptr;
  TextInputField *m_searchField = nullptr;
  TextLabel *m_count = nullptr;
  CountText m_countText;
  LabeledCheckbox *m_selectAll = nullptr;
  QWidget *m_selectionBar = nullptr;
  QWidget *m_taskBar = nullptr;
  QList<QWidget *> m_barButtons;
  BarLook m_barLook;
};

} // namespace tarvik

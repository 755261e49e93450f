#pragma once

#include "core/base/json.h"
#include "core/base/selection_model.h"
#include "core/controls/labeled_checkbox.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace tarvik {

class CardGridView;
class PagedList;
class RecordList;
class TextInputField;

// The websites side of a dialog that chooses websites: the site groups on the left; the search
// field and 全选 over the ticked website rows on the right (one third to two thirds). The group
// and the search that count are those the list shows: text typed but not searched neither filters
// the list nor reaches the choice, and a search that fails leaves the earlier one in force.
class SitePicker : public QWidget {
  Q_OBJECT
public:
  struct Options {
    qint64 gid = 0;
    QString keyword;
    SelectionSnapshot ticks;
    // Choosing another group drops the ticks made in the one before.
    bool clearTicksOnGroup = false;
    // The search field and 全选 show only over a list that has rows or was searched.
    bool hideHeaderWhileEmpty = false;
    // The grey line under a website's title; the first domain when not given.
    std::function<QString(const Json &site)> subtitle;
    // Asked before 全选 changes the ticks; anything but nothing refuses the change.
    LabeledCheckbox::AsyncCheck selectAllCheck;
  };
  explicit SitePicker(Options options, QWidget *parent = nullptr);

  // Groups and the first page of websites side by side, under the spinner.
  QCoro::Task<void> loadOpening();
  QCoro::Task<void> selectGroup(qint64 gid);
  QCoro::Task<void> runSiteSearch();
  void toggleSiteRow(qint64 id);
  // The websites the ticks stand for, counted against the whole list.
  qint64 countSelectedSites() const;

  qint64 groupId() const { return m_gid; }
  QString appliedKeyword() const { return m_keyword; }
  PagedList *sites() const { return m_sites; }
  RecordList *groups() const { return m_groups; }
  SelectionModel *selection() const { return m_selection; }
  TextInputField *searchField() const { return m_search; }
  LabeledCheckbox *selectAllBox() const { return m_selectAll; }
  CardGridView *groupGrid() const { return m_groupGrid; }

signals:
  // The ticks, the group or the search in force changed.
  void changed();

private:
  QWidget *buildSiteCard(const Json &site, QWidget *parent);
  QWidget *buildSiteColumn();
  void refresh();

  Options m_options;
  qint64 m_gid = 0;
  QString m_keyword; // the search applied to the list, apart from what the field shows
  SelectionModel *m_selection;
  PagedList *m_sites;
  RecordList *m_groups;
  CardGridView *m_groupGrid;
  CardGridView *m_siteGrid;
  QWidget *m_siteHeader = nullptr;
  TextInputField *m_search;
  LabeledCheckbox *m_selectAll = nullptr;
};

} // namespace tarvik

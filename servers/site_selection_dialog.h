#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace tarvik {

class CardGridView;
class LabeledCheckbox;
class PagedList;
class RecordList;
class SelectionModel;
class TextInputField;
class TextLabel;

// "请选择网站": websites chosen by group, by search and by ticking single sites, or every site of
// the group and search except some. Hands back the selection map (`gid`, `keyword`, `check_all`,
// `check_ids`, `uncheck_ids`). The search that counts is the one last run: text typed but not
// searched neither filters the list nor reaches the result.
class SiteSelectionDialog : public FormDialog {
  Q_OBJECT
public:
  // `selection`: the map to start from (nothing or empty: nothing chosen); never changed.
  explicit SiteSelectionDialog(const Json &selection, QWidget *parent = nullptr);

  // Groups and the first page of sites, side by side; once, when first shown.
  QCoro::Task<void> loadOpening();
  QCoro::Task<void> selectGroup(qint64 gid);
  QCoro::Task<void> runSiteSearch();
  void changeSelectAll(bool ticked);
  void toggleSiteRow(qint64 id);
  qint64 countSelectedSites() const;
  void submitSiteSelection();

  qint64 groupId() const { return m_gid; }
  QString appliedKeyword() const { return m_keyword; }
  // Tests.
  PagedList *sites() const { return m_sites; }
  RecordList *groups() const { return m_groups; }
  SelectionModel *selection() const { return m_selection; }
  TextInputField *searchField() const { return m_search; }
  LabeledCheckbox *selectAllBox() const { return m_selectAll; }
  CardGridView *siteGrid() const { return m_siteGrid; }
  CardGridView *groupGrid() const { return m_groupGrid; }
  QString countText() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  QWidget *buildGroupCard(const Json &group, QWidget *parent);
  QWidget *buildSiteCard(const Json &site, QWidget *parent);
  void refresh();

  qint64 m_gid = 0;
  QString m_keyword; // the search applied to the list, apart from what the field shows
  SelectionModel *m_selection;
  PagedList *m_sites;
  RecordList *m_groups;
  CardGridView *m_groupGrid;
  CardGridView *m_siteGrid;
  TextInputField *m_search;
  LabeledCheckbox *m_selectAll;
  TextLabel *m_count;
  bool m_loaded = false;
};

// Opens the dialog over the current page: the chosen selection map, or nothing when it was closed
// without 提交.
QCoro::Task<std::optional<Json>> showSiteSelectionDialog(std::optional<Json> selection);

} // namespace tarvik

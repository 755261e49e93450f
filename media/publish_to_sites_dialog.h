#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>

class QPushButton;

namespace tarvik {

class AlertBox;
class CardGridView;
class LabeledCheckbox;
class NumberInputField;
class PagedList;
class RecordList;
class SelectionModel;
class TextInputField;
class TextLabel;

// "发布到网站": builds a publish setting (media/publish_setting.h): the websites (a group, a
// search, single ticks or 全选), the publish mode, the additions (去重, 翻译, 插入图片, 插入代码)
// and the daily schedule; then the task name, the AI publishing statement, and the setting goes
// back to the opener and is remembered. It works on its own copy of the setting: closing it leaves
// nothing changed anywhere.
//
// The list of websites is the one last asked for: a new group or search supersedes a page still
// on its way, and the setting's group and search are always those the list shows.
class PublishToSitesDialog : public FormDialog {
  Q_OBJECT
public:
  PublishToSitesDialog(Json setting, bool scheduleRequired, QWidget *parent = nullptr);

  // Groups and the first page of websites side by side, under the spinner; once, when first shown.
  QCoro::Task<void> loadOpening();
  QCoro::Task<void> selectGroup(qint64 gid);
  QCoro::Task<void> runSiteSearch();
  void toggleSiteRow(qint64 id);
  qint64 countSelectedSites() const;
  void setOneToMore(bool toEvery);
  QCoro::Task<void> toggleDeduplication();
  QCoro::Task<void> toggleAddition(QString key);
  void setScheduleOpen(bool open);
  void editStartTime(const QString &text);
  void editEndTime(const QString &text);
  void editInterval(double minutes);
  void editDailyMaximum(const QString &text);
  QCoro::Task<void> submitPublishSetting();

  // Tests.
  const Json &setting() const { return m_setting; }
  PagedList *sites() const { return m_sites; }
  RecordList *groups() const { return m_groups; }
  SelectionModel *selection() const { return m_selection; }
  CardGridView *siteGrid() const { return m_siteGrid; }
  CardGridView *groupGrid() const { return m_groupGrid; }
  TextInputField *searchField() const { return m_search; }
  LabeledCheckbox *selectAllBox() const { return m_selectAll; }
  LabeledCheckbox *scheduleBox() const { return m_scheduleOpen; }
  TextInputField *startField() const { return m_start; }
  TextInputField *endField() const { return m_end; }
  NumberInputField *intervalField() const { return m_interval; }
  TextInputField *maximumField() const { return m_maximum; }
  QPushButton *additionButton(const QString &label) const;
  QString countText() const;

protected:
  void showEvent(QShowEvent *event) override;

private:
  QWidget *buildSiteCard(const Json &site, QWidget *parent);
  QWidget *buildSiteColumn();
  QWidget *buildSettingsColumn();
  QCoro::Task<std::optional<Json>> changeSelectAll(bool ticked);
  void selectionChanged();
  void refresh();
  static QCoro::Task<void> confirmTask(QPointer<PublishToSitesDialog> self, AlertBox *alert);

  Json m_setting;
  bool m_scheduleRequired;
  SelectionModel *m_selection;
  PagedList *m_sites;
  RecordList *m_groups;
  CardGridView *m_groupGrid;
  CardGridView *m_siteGrid;
  QWidget *m_siteHeader;
  TextInputField *m_search;
  LabeledCheckbox *m_selectAll;
  QList<QPushButton *> m_modeButtons;
  QList<QPushButton *> m_additionButtons;
  LabeledCheckbox *m_scheduleOpen;
  QList<TextLabel *> m_scheduleLabels;
  TextInputField *m_start;
  TextInputField *m_end;
  NumberInputField *m_interval;
  TextInputField *m_maximum;
  TextLabel *m_count;
  bool m_loaded = false;
};

} // namespace tarvik

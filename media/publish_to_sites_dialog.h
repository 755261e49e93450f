#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>

class QPushButton;

namespace tarvik {

class AlertBox;
class LabeledCheckbox;
class NumberInputField;
class SitePicker;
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
  SitePicker *picker() const { return m_picker; }
  LabeledCheckbox *scheduleBox() const { return m_scheduleOpen; }
  TextInputField *startField() const { return m_start; }
  TextInputField *endField() const { return m_end; }
  NumberInputField *intervalField() const { return m_interval; }
  TextInputField *maximumField() const { return m_maximum; }
  QString countText() const;

private:
  QWidget *buildSettingsColumn();
  QCoro::Task<std::optional<Json>> changeSelectAll(bool ticked);
  void pickerChanged();
  void refresh();
  static QCoro::Task<void> confirmTask(QPointer<PublishToSitesDialog> self, AlertBox *alert);

  Json m_setting;
  bool m_scheduleRequired;
  SitePicker *m_picker;
  QList<QPushButton *> m_modeButtons;
  QList<QPushButton *> m_additionButtons;
  LabeledCheckbox *m_scheduleOpen;
  QList<TextLabel *> m_scheduleLabels;
  TextInputField *m_start;
  TextInputField *m_end;
  NumberInputField *m_interval;
  TextInputField *m_maximum;
  TextLabel *m_count;
};

} // namespace tarvik

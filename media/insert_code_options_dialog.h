#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class CardGridView;
class NumberInputField;
class RecordList;

// "插入代码": from which snippet groups code goes into articles, and how densely. Starts from the
// defaults at every opening and closes at 插入 with {"group_ids", "every", "max"}: the groups in
// the order they were ticked (at least one), one snippet per `every` characters (at least 1), at
// most `max` per article (at least 1).
class InsertCodeOptionsDialog : public FormDialog {
  Q_OBJECT
public:
  explicit InsertCodeOptionsDialog(QWidget *parent = nullptr);

  // The snippet groups, under the spinner.
  QCoro::Task<void> load();
  void toggleGroup(qint64 id);
  void setGroupTicked(qint64 id, bool ticked);
  void insert();

  // Tests.
  const Json &options() const { return record(); }
  RecordList *groups() const { return m_groups; }
  CardGridView *groupGrid() const { return m_grid; }
  NumberInputField *everyField() const { return m_every; }
  NumberInputField *maxField() const { return m_max; }

private:
  void showTicks();

  RecordList *m_groups;
  CardGridView *m_grid;
  NumberInputField *m_every;
  NumberInputField *m_max;
};

} // namespace tarvik

#pragma once

#include "core/base/json.h"
#include "media/publish_task_status.h"

#include <QWidget>

class QHBoxLayout;

namespace tarvik {

class LabeledCheckbox;
class SelectableCard;
class TextLabel;

// One publish task: its tick, the article and the job's name, where and when it publishes, and
// the status line with the actions of a failed task.
class PublishTaskRow : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHeight = 96;

  enum class Action { Retry, Draft, Delete, CopyError, OpenJob, OpenArticle };

  explicit PublishTaskRow(QWidget *parent = nullptr);

  // The row as the task now stands (`line` worked out by the page).
  void show(const Json &row, const PublishStatusLine &line, bool ticked);
  void setTicked(bool ticked);
  qint64 taskId() const { return m_id; }
  QString statusText() const;
  // The action buttons of a failed task, for tests.
  QWidget *actionButton(Action action) const;

signals:
  void tickToggled(qint64 id, bool ticked);
  void actionRequested(qint64 id, Action action);

private:
  void rebuildStatus(const PublishStatusLine &line);

  qint64 m_id = 0;
  SelectableCard *m_card;
  LabeledCheckbox *m_tick;
  TextLabel *m_articleTitle;
  TextLabel *m_jobName;
  TextLabel *m_target;
  QWidget *m_status;
  QHBoxLayout *m_statusRow;
  TextLabel *m_statusText = nullptr;
  QHash<int, QWidget *> m_actions;
};

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QWidget>
#include <functional>

namespace tarvik {

class TextLabel;

// One SEO push task: its name, the log link (red while the backend warns), and 编辑, 指定网站,
// 配置必应 and 开始推送 / 停止推送 along its foot. Actions name the task by its id.
class SeoTaskCard : public QWidget {
  Q_OBJECT
public:
  struct Actions {
    std::function<void(qint64 id)> openLog;
    std::function<void(qint64 id)> edit;
    std::function<void(qint64 id)> chooseSites;
    std::function<void(qint64 id)> configureBing;
    std::function<void(qint64 id)> togglePush;
  };

  SeoTaskCard(const Json &task, Actions actions, QWidget *parent = nullptr);
  void setTask(const Json &task);

  // Tests: a link by its object name ("logLink", "editLink", "sitesLink", "bingLink", "pushLink").
  QWidget *link(const QString &name) const;
  QString pushText() const;

private:
  void rebuild();

  Json m_task;
  Actions m_actions;
  QWidget *m_holder;
};

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QHash>
#include <QWidget>

class QToolButton;

namespace tarvik {

class LabeledCheckbox;
class SitePicture;
class TaskSpinner;
class TextLabel;

// One website of the website list: its tick box, picture with the application logo, title, group,
// server and domains, the action bar, and the layers that a message or a running task lay over the
// row with their corner buttons. A row holds no state of its own: the page hands it the record,
// the group's name and the tick after every change.
class SiteRow : public QWidget {
  Q_OBJECT
public:
  enum class Action {
    Detail,       // the icon beside the title
    ChangeGroup,  // the group name
    Home,         // 首页
    AdminAccount, // 后台
    Ssl,          // SSL
    SitePack,     // 站包
    Panel,        // 面板
    Edit,         // 编辑
    StopTask,     // corner: 停止任务
    ClearTip,     // corner: 清除消息
    PanelCheck,   // corner: 打开宝塔面板
  };
  static constexpr int kHeight = 100;

  explicit SiteRow(QWidget *parent = nullptr);

  void setRecord(const Json &record, const QString &groupName, bool ticked);
  void setTicked(bool ticked);
  qint64 siteId() const { return m_id; }

  // What shows now (tests and screenshots).
  bool showsActionBar() const;
  bool showsMessageLayer() const;
  bool showsTaskLayer() const;
  QWidget *actionControl(Action action) const { return m_controls.value(int(action)); }
  bool isControlShown(Action action) const;
  LabeledCheckbox *checkbox() const { return m_checkbox; }
  SitePicture *picture() const { return m_picture; }
  // The website line a task or message layer shows (empty without a layer).
  QString layerSiteLine() const;
  QString titleLine() const;

signals:
  void tickToggled(qint64 id, bool ticked);
  void actionRequested(qint64 id, tarvik::SiteRow::Action action);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  QWidget *buildTexts();
  QWidget *buildActionBar();
  QWidget *buildMessageLayer();
  QWidget *buildTaskLayer();
  QWidget *barEntry(Action action, uint icon, const QString &label, const QString &tooltip);
  QToolButton *cornerButton(Action action, uint icon, const QColor &background, const QString &tooltip);
  void setSslLook(bool ssl, qint64 sslAuto);
  void placeOverlays();
  void request(Action action);

  qint64 m_id = 0;
  QHash<int, QWidget *> m_controls;
  QWidget *m_card = nullptr;
  LabeledCheckbox *m_checkbox = nullptr;
  SitePicture *m_picture = nullptr;
  QWidget *m_texts = nullptr;
  TextLabel *m_title = nullptr;
  TextLabel *m_groupName = nullptr;
  TextLabel *m_server = nullptr;
  TextLabel *m_domains = nullptr;
  QWidget *m_actionBar = nullptr;
  QWidget *m_messageLayer = nullptr;
  QWidget *m_taskLayer = nullptr;
  QWidget *m_corner = nullptr;
  class QLabel *m_tip = nullptr;
  TextLabel *m_taskMessage = nullptr;
  TextLabel *m_taskSite = nullptr;
  TextLabel *m_tipSite = nullptr;
  TextLabel *m_sslLabel = nullptr;
  QWidget *m_sslIcon = nullptr;
};

} // namespace tarvik

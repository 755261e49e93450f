#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;
class QToolButton;

namespace tarvik {

class SideMenu;
class WindowCaptionBar;

// Every page is a QWidget whose layout holds one PageFrame: rail and sub-menu on the left; on the
// right the caption bar, the title row, the body, the back button and an optional bottom bar.
class PageFrame : public QWidget {
  Q_OBJECT
public:
  explicit PageFrame(QWidget *page); // `page` = the route page that owns this frame
  void setBody(QWidget *body);
  void setTitle(const QString &title);
  void setActions(const QList<QWidget *> &actions);
  void setBottomBar(QWidget *bar);
  void setHideBackButton(bool hide);
  void setBackResult(const Json &result);

  // Rebuilds rail, back button and bottom bar after a change of the selection or configuration.
  void refresh();

  // Tests.
  bool canGoBack() const;
  QString title() const { return m_title; }
  QWidget *backButton() const;
  QWidget *titleRow() const;
  QWidget *bottomBar() const { return m_bottomBar; }
  SideMenu *sideMenu() const { return m_sideMenu; }
  WindowCaptionBar *captionBar() const { return m_captionBar; }
  // The back button: closes the page once it agreed (see FramedPage::hasUnsavedWork).
  QCoro::Task<void> goBack();

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void rebuildTitleRow();
  void placeOverlays();
  QPointer<QWidget> m_page;
  QWidget *m_content = nullptr; // right of the rail
  QVBoxLayout *m_column = nullptr;
  QWidget *m_titleArea = nullptr; // gap + title row + divider
  QWidget *m_titleRow = nullptr;
  QWidget *m_titleGap = nullptr;
  class TextLabel *m_titleLabel = nullptr;
  QHBoxLayout *m_actionsLayout = nullptr;
  QWidget *m_bodyHolder = nullptr;
  QVBoxLayout *m_bodyLayout = nullptr;
  QPointer<QWidget> m_body;
  QPointer<QWidget> m_bottomBar;
  QToolButton *m_backButton = nullptr;
  SideMenu *m_sideMenu = nullptr;
  WindowCaptionBar *m_captionBar = nullptr;
  QString m_title;
  bool m_hasActions = false;
  bool m_hideBackButton = false;
  int m_backLook = -1; // which of the two back button looks is applied
  Json m_backResult = nullptr;
};

} // namespace tarvik

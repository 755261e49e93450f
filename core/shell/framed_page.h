#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarvik {

class PageFrame;

// The base of a route page: one PageFrame filling the page edge to edge, and the page's first
// load, started when the page is first shown rather than when it is built (a page built beneath
// another stays idle until it comes on top).
class FramedPage : public QWidget {
  Q_OBJECT
public:
  explicit FramedPage(QWidget *parent = nullptr);
  PageFrame *frame() const { return m_frame; }

  // Typed work not yet kept: the operator's roads away (the back button, the rail) then ask
  // through askToLeave before the page closes, and leave it open when that yields false.
  // Pages without such work keep the defaults and close at once.
  virtual bool hasUnsavedWork() const { return false; }
  virtual QCoro::Task<bool> askToLeave();

protected:
  // Runs once, at the first showing.
  virtual void firstShown() {}
  void showEvent(QShowEvent *event) override;

private:
  PageFrame *m_frame;
  bool m_shown = false;
};

} // namespace tarvik

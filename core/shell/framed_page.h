#pragma once

#include "core/base/json.h"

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

  // A page opened over this one (the page of `route`; empty for a page pushed as it was built)
  // closed and handed back `result`, not null. It comes whoever opened that page: this page, or
  // one of its dialogs that closed as it opened it, whose result then has no other taker. So a
  // page that follows what the pages above it change hears it on either road. It comes once the
  // closed page has left the stack, before an opener awaiting its push resumes.
  virtual void pageAboveClosed(const QString &route, const Json &result);

protected:
  // Runs once, at the first showing.
  virtual void firstShown() {}
  void showEvent(QShowEvent *event) override;

private:
  PageFrame *m_frame;
  bool m_shown = false;
};

} // namespace tarvik

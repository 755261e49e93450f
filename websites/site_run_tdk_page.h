#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"
#include "websites/site_target.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class PageFrame;
class TextInputField;
class TextLabel;

// "设置TDK": the title, subtitle, keywords and description of the websites ticked in the website
// list, one line per website ("xxx.com||标题||副标题||关键词||描述"). The lines are checked before
// anything is sent, then go in batches of 100; a complete run returns to the list's task tab.
class SiteRunTdkPage : public FramedPage {
  Q_OBJECT
public:
  explicit SiteRunTdkPage(Json args, QWidget *parent = nullptr);

  QCoro::Task<void> prepareTdkLines();
  // The 运行 action: checks the editor, asks, checks every line, then sends the batches.
  QCoro::Task<void> startRun();

  // Tests.
  QString text() const { return m_text; }
  int lineCount() const { return m_lineCount; }
  TextInputField *editor() const { return m_editor; }
  TextLabel *headerText() const { return m_header; }

protected:
  void firstShown() override;

private:
  void updateHeader();

  Json m_args;
  SiteTarget m_target;
  QString m_text;
  int m_lineCount = 0;
  bool m_running = false;
  TextInputField *m_editor = nullptr;
  TextLabel *m_header = nullptr;
};

} // namespace tarvik

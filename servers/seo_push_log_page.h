#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class CardGridView;
class PageFrame;
class PagedList;
class SegmentedChoice;
class TextLabel;

// The page of route "/site/seo_detail": the log of one SEO push task (执行日志) and the addresses
// it pushed to Bing (必应URL), page by page as the operator scrolls. A later answer never lands in
// another tab, nor is a page appended twice.
class SeoPushLogPage : public FramedPage {
  Q_OBJECT
public:
  explicit SeoPushLogPage(const Json &task, QWidget *parent = nullptr);

  // The tab "日志" or "必应", from its first page.
  QCoro::Task<void> showTab(QString tab);
  QCoro::Task<void> refresh();

  QString tab() const { return m_tab; }
  PagedList *lines() const { return m_lines; }
  // Tests.
  QString countText() const;

protected:
  void firstShown() override;

private:
  void updateHeader();

  Json m_task;
  QString m_tab = QStringLiteral("日志");
  PagedList *m_lines;
  CardGridView *m_grid;
  TextLabel *m_count;
  TextLabel *m_empty;
  SegmentedChoice *m_tabs;
};

} // namespace tarvik

/*
 * Serves as the base page: a PageFrame fills it, leaving is allowed by default, and closings above
 * it are ignored. showEvent calls firstShown only once.
 */
#include "core/shell/framed_page.h"

#include "core/shell/page_frame.h"

#include <QVBoxLayout>

namespace tarvik {

FramedPage::FramedPage(QWidget *parent) : QWidget(parent), m_frame(new PageFrame(this))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_frame);
}

QCoro::Task<bool> FramedPage::askToLeave()
{
  co_return true;
}

void FramedPage::pageAboveClosed(const QString &, const Json &) {}

void FramedPage::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  // Later showings, such as coming back on top, do not repeat the first load.
  if (m_shown)
    return;
  m_shown = true;
  firstShown();
}

} // namespace tarvik

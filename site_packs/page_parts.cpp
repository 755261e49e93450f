/*
 * Small builders shared by the site-pack pages. They make a fixed-height white bottom bar whose
 * row layout is returned through an out parameter, a frameless transparent scroll area that only
 * scrolls vertically, a column layout with a 20 px right margin, and an eased one-second scroll of
 * a scroll bar.
 */
#include "site_packs/page_parts.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tarvik {

QWidget *pageBottomBar(const QString &objectName, QHBoxLayout **row)
{
  auto *bar = new QWidget;
  bar->setObjectName(objectName);
  bar->setAttribute(Qt::WA_StyledBackground);
  // The style targets the bar by its object name, so the white background and top border do not
  // cascade into its children.
  bar->setStyleSheet(QStringLiteral("#%1 { background: white; border-top: 1px solid #E3E7EB; }").arg(objectName));
  bar->setFixedHeight(pageBottomBarHeight);
  auto *layout = new QHBoxLayout(bar);
  layout->setContentsMargins(20, 6, 20, 6);
  layout->setSpacing(12);
  *row = layout;
  return bar;
}

QScrollArea *pageScrollArea(QWidget *content)
{
  auto *area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  area->setWidget(content);
  area->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  return area;
}

QVBoxLayout *pageColumn(QWidget *content)
{
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 20, 0);
  column->setSpacing(0);
  return column;
}

void animateScroll(QScrollBar *bar, int target)
{
  // Parented to the bar and deleted when it stops; a second call during a run starts another
  // animation on the same value.
  auto *animation = new QPropertyAnimation(bar, "value", bar);
  animation->setDuration(1000);
  QEasingCurve ease(QEasingCurve::BezierSpline);
  ease.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
  animation->setEasingCurve(ease);
  animation->setStartValue(bar->value());
  // The target is clamped once, at the start; for example, 5000 on a bar whose maximum is 1200
  // ends at 1200.
  animation->setEndValue(qBound(bar->minimum(), target, bar->maximum()));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace tarvik

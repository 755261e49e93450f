#include "core/controls/page_parts.h"

#include "core/controls/button_builders.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLineEdit>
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
  bar->setStyleSheet(QStringLiteral("#%1 { background: white; border-top: 1px solid #E3E7EB; }").arg(objectName));
  bar->setFixedHeight(pageBottomBarHeight);
  auto *layout = new QHBoxLayout(bar);
  layout->setContentsMargins(20, 6, 20, 6);
  layout->setSpacing(12);
  *row = layout;
  return bar;
}

TextInputField *pageSearchField(const QString &hint, const QMargins &padding, int iconSize, std::function<void()> onSearch)
{
  auto *field = new TextInputField(hint);
  field->setFontSize(13);
  field->setContentPadding(padding);
  field->setFixedWidth(270);
  QWidget *search = iconButton(Icon{0xE8B6, iconSize, {}}, std::move(onSearch), std::nullopt, QStringLiteral("搜索"));
  search->setObjectName(QStringLiteral("searchButton"));
  // The text stops before the button.
  if (auto *edit = qobject_cast<QLineEdit *>(field->editor())) {
    edit->setTextMargins(0, 0, search->sizeHint().width() + 4, 0);
    auto *inside = new QHBoxLayout(edit);
    inside->setContentsMargins(0, 0, 6, 0);
    inside->addStretch(1);
    inside->addWidget(search, 0, Qt::AlignVCenter);
  }
  return field;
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

QWidget *addTile(const QString &label, std::function<void()> onTapped)
{
  constexpr uint addIcon = 0xE145; // add
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(15, 15, 15, 15);
  row->setSpacing(6);
  row->addStretch(1);
  row->addWidget(iconLabel(Icon{addIcon, 20, Colors::accent}));
  row->addWidget(plainText(label, Colors::accent, 15, QFont::Bold));
  row->addStretch(1);
  for (QWidget *child : inner->findChildren<QWidget *>())
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto *card = new SelectableCard(inner, 0.5, false);
  card->setCursor(Qt::PointingHandCursor);
  QObject::connect(card, &SelectableCard::clicked, card, [onTapped = std::move(onTapped)] {
    if (onTapped)
      onTapped();
  });
  return card;
}

void animateScroll(QScrollBar *bar, int target)
{
  auto *animation = new QPropertyAnimation(bar, "value", bar);
  animation->setDuration(1000);
  QEasingCurve ease(QEasingCurve::BezierSpline);
  ease.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
  animation->setEasingCurve(ease);
  animation->setStartValue(bar->value());
  animation->setEndValue(qBound(bar->minimum(), target, bar->maximum()));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace tarvik

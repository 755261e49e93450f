/*
 * Builders for common page pieces: a bottom bar whose row comes back through an out-parameter, a
 * transparent scroll area and the column inside it, an add tile, a list header with a count label,
 * a select-all checkbox, a bottom-bar button and an eased scroll. Each builder returns a new
 * widget without a parent for the caller to place. The select-all box sends each change first
 * through an optional asynchronous check and then to the SelectionModel; the coroutine yields
 * nullopt only when both accept, and otherwise the refusal or Json(true).
 */
#include "core/controls/page_parts.h"

#include "core/base/selection_model.h"
#include "core/controls/button_builders.h"
#include "core/controls/form_parts.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPointer>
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
  // The selector names the bar by object name, so its background and top border do not spread to
  // child widgets.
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
  // The content is stretched to the viewport's width and never scrolls sideways.
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  area->setWidget(content);
  // Both backgrounds are left unfilled so the page's own background shows through.
  area->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  return area;
}

void settleScrollArea(QScrollArea *area)
{
  // What the area does on the layout request it queued when its content changed, now: it sizes the
  // content at the viewport's width, shows or hides its bar, and sizes the content again at the
  // width the bar leaves.
  QEvent request(QEvent::LayoutRequest);
  // sendEvent handles it at once instead of waiting for the queued request, so sizes are final on
  // return.
  QCoreApplication::sendEvent(area, &request);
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
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(15, 15, 15, 15);
  row->setSpacing(6);
  row->addStretch(1);
  row->addWidget(iconLabel(Icon{Icons::add, 20, Colors::accent}));
  row->addWidget(plainText(label, Colors::accent, 15, QFont::Bold));
  row->addStretch(1);
  // Only children that exist at this point become transparent, so every click on the label and
  // icon reaches the card.
  for (QWidget *child : inner->findChildren<QWidget *>())
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto *card = new SelectableCard(inner, 0.5, false);
  card->setCursor(Qt::PointingHandCursor);
  // An empty callback is allowed; the click then does nothing.
  QObject::connect(card, &SelectableCard::clicked, card, [onTapped = std::move(onTapped)] {
    if (onTapped)
      onTapped();
  });
  return card;
}

QWidget *counterLine(QWidget *label)
{
  auto *line = new QWidget;
  line->setFixedHeight(32);
  auto *row = new QHBoxLayout(line);
  row->setContentsMargins(2, 0, 0, 0);
  row->addWidget(label, 1, Qt::AlignVCenter);
  return line;
}

QWidget *listHeaderRow(QWidget *left, const QString &countName, TextLabel **count, const QColor &countColor)
{
  auto *header = new QWidget;
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 10, 10);
  row->setSpacing(0);
  row->addWidget(left);
  row->addStretch(1);
  *count = plainText(QString(), countColor, 13);
  (*count)->setObjectName(countName);
  row->addWidget(*count);
  return header;
}

namespace {

// Free, with everything by value: the box and its owner may be gone when `ask` answers.
QCoro::Task<std::optional<Json>> changeSelectAll(QPointer<SelectionModel> selection, LabeledCheckbox::AsyncCheck ask,
                                                 bool value)
{
  // A refusal from the check is passed back unchanged, and the selection is left as it was.
  if (ask) {
    const std::optional<Json> refusal = co_await ask(value);
    if (refusal)
      co_return refusal;
  }
  // The model was deleted while waiting, so nothing changes and Json(true) is yielded.
  if (!selection)
    co_return Json(true);
  // The model's refusal message is shown to the user as a notice toast.
  if (const std::optional<QString> refusal = selection->selectAll(value)) {
    showNoticeToast(*refusal);
    co_return Json(true);
  }
  co_return std::nullopt;
}

} // namespace

LabeledCheckbox *selectAllBox(SelectionModel *selection, SelectAllLook look, LabeledCheckbox::AsyncCheck ask)
{
  auto *box = new LabeledCheckbox(
      false, 18, plainText(QStringLiteral("全选"), Colors::black87, 14, look.boldLabel ? QFont::Bold : QFont::Normal));
  box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (look.labelFirst)
    box->setLabelFirst(8);
  // The QPointer lets the coroutine see, after its await, whether the model still exists.
  box->setOnChangedAsync([selection = QPointer<SelectionModel>(selection), ask = std::move(ask)](bool value) {
    return changeSelectAll(selection, ask, value);
  });
  return box;
}

QWidget *bottomBarButton(uint icon, const QString &label, const QString &tooltip, std::function<void()> onTap)
{
  QWidget *button = iconTextButton(iconLabel(Icon{icon, 18, Colors::accent}), std::move(onTap),
                                   plainText(label, Colors::accent, 14), QMargins(3, 4, 3, 4), tooltip, 2);
  button->setObjectName(label);
  // Pinning the minimum to the hint keeps the bar's layout from squeezing the label.
  button->setMinimumWidth(button->sizeHint().width());
  return button;
}

void animateScroll(QScrollBar *bar, int target)
{
  // Parented to the bar and deleted when it stops, so nothing outlives the scroll bar.
  auto *animation = new QPropertyAnimation(bar, "value", bar);
  animation->setDuration(1000);
  QEasingCurve ease(QEasingCurve::BezierSpline);
  ease.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
  animation->setEasingCurve(ease);
  animation->setStartValue(bar->value());
  // The target is clamped to the bar's range: a target of 5000 on a bar whose maximum is 1200
  // scrolls to 1200.
  animation->setEndValue(qBound(bar->minimum(), target, bar->maximum()));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace tarvik

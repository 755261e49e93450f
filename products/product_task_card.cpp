/*
 * Renders one task record as a fixed-height card: the title, a rule line for publish tasks, and
 * the status message after a spinner, with a close button in the top-right corner. The constructor
 * builds the labels empty and fills them through setRecord. The page also calls setRecord when a
 * refreshed record arrives, so a card is updated in place rather than rebuilt. The close button
 * emits closeRequested with the id of the latest record.
 */
#include "products/product_task_card.h"

#include "core/controls/corner_button.h"
#include "core/controls/form_parts.h"
#include "core/controls/task_spinner.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
// Returns a copy of the text with every U+200B character removed; the label's own text is left
// unchanged.
QString plain(const QString &text)
{
  return QString(text).remove(QChar(0x200B));
}
} // namespace

// The right margin of 34 px keeps the text clear of the corner button that resizeEvent places.
ProductTaskCard::ProductTaskCard(const Json &task, QWidget *parent)
    : SelectableCard(new QWidget, 0.5, false, QMargins(12, 10, 34, 10), parent)
{
  setFixedHeight(Height);
  auto *column = columnOf(child(), 6);
  m_title = titleText({});
  column->addWidget(m_title);
  m_rule = smallText({}, {.color = {}, .maxLines = 2, .onTap = {}});
  column->addWidget(m_rule);
  auto *status = new QWidget;
  auto *statusRow = rowOf(status, 6);
  statusRow->addWidget(new TaskSpinner(14, Colors::accent), 0, Qt::AlignTop);
  m_message = smallText({}, {.color = {}, .maxLines = 2, .onTap = {}});
  statusRow->addWidget(m_message, 1);
  column->addWidget(status);
  column->addStretch();

  m_close = cornerCloseButton(
      QStringLiteral("关闭任务"), [this] { emit closeRequested(m_id); }, this);
  setRecord(task);
}

void ProductTaskCard::setRecord(const Json &task)
{
  m_id = jsonInt(jsonAt(task, "id"));
  m_title->setText(jsonText(jsonAt(task, "title")));
  // Only a publish task has a price rule and a schedule; other tasks leave the line blank.
  if (jsonText(jsonAt(task, "type")) == u"publish") {
    // A task counts as scheduled only when `repeat` is a number above 0. For example, 3600 gives
    // "是", while 0, a text value or no value gives "否".
    const bool scheduled = jsonAt(task, "repeat").is_number() && jsonAt(task, "repeat").get<double>() > 0;
    m_rule->setText(QStringLiteral("原价加：") + jsonText(jsonAt(task, "diff_price")) + QStringLiteral("  原价乘：") +
                    jsonText(jsonAt(task, "rate_price")) + QStringLiteral("  定时执行：") +
                    (scheduled ? QStringLiteral("是") : QStringLiteral("否")));
  } else {
    m_rule->setText({});
  }
  m_message->setText(jsonText(jsonAt(task, "msg")));
}

QString ProductTaskCard::ruleText() const
{
  return plain(m_rule->text());
}

QString ProductTaskCard::message() const
{
  return plain(m_message->text());
}

void ProductTaskCard::resizeEvent(QResizeEvent *event)
{
  SelectableCard::resizeEvent(event);
  // The button is placed again on every resize, 8 px from the top and right edges, because the
  // grid changes the card's width.
  m_close->move(width() - m_close->width() - 8, 8);
}

} // namespace tarvik

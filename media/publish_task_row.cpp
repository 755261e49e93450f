/*
 * Shows one publish task as a clickable card: a tick strip, the article title, the job name,
 * target and time, and a status line. Each taps becomes a signal carrying the row's current task
 * id, so the page handles every action. show() refreshes the texts and rebuilds the status line.
 * Failed tasks get a copyable error text and retry, draft and delete buttons, kept by action so
 * tests can reach them.
 */
#include "media/publish_task_row.h"

#include "core/controls/button_builders.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/selectable_card.h"
#include "core/controls/tap_area.h"
#include "core/controls/task_spinner.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr uint kDoneIcon = 0xE86C;   // check_circle
constexpr uint kErrorIcon = 0xE000;  // error
constexpr uint kRetryIcon = 0xE5D5;  // refresh
constexpr uint kDraftIcon = 0xE254;  // mode_edit
constexpr uint kDeleteIcon = 0xE872; // delete
const QColor kGreen = QColor::fromRgb(0x4C, 0xAF, 0x50);

QWidget *tag(const QString &text)
{
  // WA_StyledBackground lets the style sheet's border and radius paint on this label.
  TextLabel *label = plainText(text, kGreen, 12);
  label->setInnerMargin(QMargins(6, 1, 6, 1));
  label->setAttribute(Qt::WA_StyledBackground);
  label->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 3px;").arg(kGreen.name()));
  return label;
}

} // namespace

PublishTaskRow::PublishTaskRow(QWidget *parent) : QWidget(parent)
{
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 12, 0);
  row->setSpacing(0);

  // The tick sits in a strip of its own: a tap anywhere on the strip toggles it.
  m_tick = new LabeledCheckbox(false, 18);
  // The lambda reads m_id when it fires, so a reused row reports the task it now shows.
  m_tick->setOnChanged([this](bool ticked) { emit tickToggled(m_id, ticked); });
  auto *strip = new TapArea;
  strip->setTransparentHighlight(true);
  // The strip forwards its tap to the box, so the whole strip acts as the checkbox.
  connect(strip, &TapArea::clicked, this, [this] { m_tick->tapBox(); });
  auto *stripLayout = new QHBoxLayout(strip);
  stripLayout->setContentsMargins(14, 0, 12, 0);
  stripLayout->addWidget(m_tick, 0, Qt::AlignVCenter);
  row->addWidget(strip);

  auto *texts = new QVBoxLayout;
  texts->setContentsMargins(0, 10, 0, 10);
  texts->setSpacing(6);
  auto *first = new QHBoxLayout;
  first->setSpacing(8);
  m_articleTitle = titleText(QString());
  first->addWidget(m_articleTitle, 1);
  m_jobName = plainText(QString(), Colors::accent, 12);
  m_jobName->setCursor(Qt::PointingHandCursor);
  // A tap on the job name asks to open the job rather than the article.
  m_jobName->setOnTap([this] { emit actionRequested(m_id, Action::OpenJob); });
  first->addWidget(m_jobName, 0, Qt::AlignVCenter);
  texts->addLayout(first);
  m_target = smallText(QString(), {.color = Colors::black54, .maxLines = 1, .onTap = {}});
  texts->addWidget(m_target);
  m_status = new QWidget;
  m_statusRow = new QHBoxLayout(m_status);
  m_statusRow->setContentsMargins(0, 0, 0, 0);
  m_statusRow->setSpacing(6);
  texts->addWidget(m_status);
  row->addLayout(texts, 1);

  // The card wraps the whole row; a click on any part not taken by the strip or the job name opens
  // the article.
  m_card = new SelectableCard(inner, 0.5, false, {}, this);
  m_card->setCursor(Qt::PointingHandCursor);
  connect(m_card, &SelectableCard::clicked, this, [this] { emit actionRequested(m_id, Action::OpenArticle); });
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_card);
}

void PublishTaskRow::show(const Json &row, const PublishStatusLine &line, bool ticked)
{
  // The id is set first, so any signal from the refreshed widgets names this task.
  m_id = jsonInt(jsonAt(row, "id"));
  m_tick->setValue(ticked);
  m_articleTitle->setText(jsonText(jsonAt(row, "article_title")));
  m_jobName->setText(jsonText(jsonAt(row, "title")));
  m_target->setText(QStringLiteral("发布至：%1    发布时间：%2")
                        .arg(jsonText(jsonAt(row, "web_domain")), jsonText(jsonAt(row, "send_time"))));
  rebuildStatus(line);
}

void PublishTaskRow::setTicked(bool ticked)
{
  m_tick->setValue(ticked);
}

QString PublishTaskRow::statusText() const
{
  return m_statusText ? m_statusText->text().remove(QChar(0x200B)) : QString(); // without the break points
}

QWidget *PublishTaskRow::actionButton(Action action) const
{
  // QHash::value gives nullptr for an action with no button, as on rows that have not failed.
  return m_actions.value(int(action));
}

void PublishTaskRow::rebuildStatus(const PublishStatusLine &line)
{
  // Each old item is taken out and its widget deleted; stretch items have no widget, and deleting
  // a null pointer does nothing.
  while (QLayoutItem *item = m_statusRow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Reset before rebuilding, so statusText and actionButton never reach deleted widgets.
  m_statusText = nullptr;
  m_actions.clear();
  // Without text the line holds only green tags and a stretch: no mark, no actions.
  if (line.text.isEmpty()) {
    for (const QString &name : line.tags)
      m_statusRow->addWidget(tag(name));
    m_statusRow->addStretch(1);
    return;
  }
  switch (line.mark) {
  case PublishStatusLine::Mark::Done:
    m_statusRow->addWidget(iconLabel(Icon{kDoneIcon, 16, kGreen}));
    break;
  case PublishStatusLine::Mark::Error:
    m_statusRow->addWidget(iconLabel(Icon{kErrorIcon, 16, Colors::red}));
    break;
  case PublishStatusLine::Mark::Busy:
    m_statusRow->addWidget(new TaskSpinner(14, Colors::accent));
    break;
  case PublishStatusLine::Mark::None:
    break;
  }
  // A failed line is red; any other is grey and limited to one line.
  m_statusText =
      smallText(line.text, {.color = line.failed ? Colors::red : Colors::black54, .maxLines = 1, .onTap = {}});
  m_statusRow->addWidget(m_statusText, 1);
  // Only failed tasks get the copy tap and the three action buttons.
  if (!line.failed)
    return;
  m_statusText->setCursor(Qt::PointingHandCursor);
  m_statusText->setToolTip(QStringLiteral("点击复制错误信息"));
  m_statusText->setOnTap([this] { emit actionRequested(m_id, Action::CopyError); });
  const auto add = [this](Action action, uint icon, const QString &tooltip) {
    QWidget *button = iconButton(
        Icon{icon, 16, {}}, [this, action] { emit actionRequested(m_id, action); }, 24, tooltip);
    // The tooltip doubles as the object name so tests can find each button by it.
    button->setObjectName(tooltip);
    m_actions.insert(int(action), button);
    m_statusRow->addWidget(button);
  };
  add(Action::Retry, kRetryIcon, QStringLiteral("重试"));
  add(Action::Draft, kDraftIcon, QStringLiteral("放回草稿"));
  add(Action::Delete, kDeleteIcon, QStringLiteral("删除任务"));
}

} // namespace tarvik

/*
 * Builds one tile of the article list. The tick area, picture slot, text column and chevron sit
 * inside a SelectableCard, and the badge floats over the card's top-right corner as a hand-placed
 * child. setRecord refills every part from a record map, then shows the badge while
 * isArticleRunning says so. Every tick change goes through the tick handler, which the box and the
 * padded area around it both ask. A tap elsewhere on the card emits openRequested with the row's
 * id.
 */
#include "articles/article_row.h"

#include "articles/article_list_state.h"
#include "core/controls/button_builders.h"
#include "core/controls/flow_layout.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/remote_picture.h"
#include "core/controls/selectable_card.h"
#include "core/controls/tap_area.h"
#include "core/controls/task_spinner.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr uint kChevronIcon = 0xE5CC;
constexpr int kPictureWidth = 100;
constexpr int kPictureHeight = 75;

} // namespace

ArticleRow::ArticleRow(QWidget *parent) : QWidget(parent)
{
  auto *content = new QWidget;
  auto *row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 10, 0);
  row->setSpacing(0);

  // The box in its padded area: a tap anywhere on the area toggles it too.
  auto *tickArea = new TapArea;
  tickArea->setTransparentHighlight(true);
  auto *tickLayout = new QHBoxLayout(tickArea);
  tickLayout->setContentsMargins(10, 10, 10, 10);
  m_checkbox = new LabeledCheckbox(false, 18);
  // A refused change answers with a value and an accepted one with nothing; without a handler
  // every change is accepted. The QPointer guard stops a change that arrives after the row is gone
  // from touching it.
  m_checkbox->setOnChangedAsync([self = QPointer<ArticleRow>(this)](bool ticked) -> QCoro::Task<std::optional<Json>> {
    if (self && self->m_tickHandler && !self->m_tickHandler(self->m_id, ticked, true))
      co_return Json(true);
    co_return std::nullopt;
  });
  tickLayout->addWidget(m_checkbox);
  // The area asks for the opposite of what the box shows, with fromBox false. Nothing here changes
  // the box, so the tick shows only if the handler sets it.
  connect(tickArea, &TapArea::clicked, this, [this] {
    if (m_tickHandler)
      m_tickHandler(m_id, !isTicked(), false);
  });
  m_tickArea = tickArea;
  row->addWidget(tickArea, 0, Qt::AlignVCenter);

  // Fixed at 100 by 75 so every row keeps the same picture space; setRecord puts the thumbnail or
  // a placeholder into it.
  m_pictureSlot = new QWidget;
  m_pictureSlot->setFixedSize(kPictureWidth, kPictureHeight);
  auto *pictureLayout = new QVBoxLayout(m_pictureSlot);
  pictureLayout->setContentsMargins(0, 0, 0, 0);
  row->addWidget(m_pictureSlot, 0, Qt::AlignVCenter);

  auto *texts = new QWidget;
  auto *column = new QVBoxLayout(texts);
  column->setContentsMargins(10, 6, 10, 0);
  column->setSpacing(0);
  m_title = titleText(QString());
  column->addWidget(m_title);
  column->addSpacing(5);
  m_description = smallText(QString(), {.color = {}, .maxLines = 2, .onTap = {}});
  column->addWidget(m_description);
  column->addSpacing(3);
  // A fixed height of 23, with the flow's top margin of 5, keeps the keyword line at one height
  // however many keywords the record has.
  m_keywordLine = new QWidget;
  m_keywordLine->setFixedHeight(23);
  m_keywords = new FlowLayout(8, 10, m_keywordLine);
  m_keywords->setContentsMargins(0, 5, 0, 0);
  column->addWidget(m_keywordLine);
  column->addStretch(1);
  row->addWidget(texts, 1);
  row->addWidget(iconLabel(Icon{kChevronIcon, 20, Colors::grey}), 0, Qt::AlignVCenter);

  m_card = new SelectableCard(content, 0.5, false, QMargins(), this);
  connect(m_card, &SelectableCard::clicked, this, [this] { emit openRequested(m_id); });
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(m_card);

  // The badge is a child of the row but outside its layout, so placeBadge sizes and positions it
  // by hand over the card.
  auto *badge = new TapArea(this);
  badge->setTransparentHighlight(true);
  badge->setObjectName(QStringLiteral("articleBadge"));
  badge->setAttribute(Qt::WA_StyledBackground);
  badge->setStyleSheet(QStringLiteral("#articleBadge { background: %1; border-top-right-radius: 4px;"
                                      " border-bottom-left-radius: 6px; }")
                           .arg(Colors::accent.name()));
  badge->setToolTip(QStringLiteral("点击复制"));
  auto *badgeRow = new QHBoxLayout(badge);
  badgeRow->setContentsMargins(10, 3, 10, 3);
  badgeRow->setSpacing(5);
  badgeRow->addWidget(new TaskSpinner(14, Qt::white));
  m_badgeText = smallText(QString(), {.color = QColor(Qt::white), .maxLines = 1, .onTap = {}});
  m_badgeText->setAttribute(Qt::WA_TransparentForMouseEvents);
  badgeRow->addWidget(m_badgeText);
  // Copies the message the badge currently shows, not one kept from an earlier record.
  connect(badge, &TapArea::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(m_badgeText->text());
    showSuccessToast(QStringLiteral("已成功复制到粘贴板"));
  });
  m_badge = badge;
  // Hidden until setRecord finds the article running.
  m_badge->hide();
  setFixedHeight(kHeight);
}

void ArticleRow::setRecord(const Json &record, bool ticked)
{
  m_id = jsonInt(jsonAt(record, "id"));
  m_title->setText(jsonText(jsonAt(record, "title")));
  m_description->setText(jsonText(jsonAt(record, "description")));

  const QString thumbnail = jsonText(jsonAt(record, "thumbnail"));
  // The picture widget is replaced only when there is none yet or the thumbnail text changed, so
  // refreshing a row with the same thumbnail keeps its picture. An empty thumbnail gets the
  // placeholder label.
  if (!m_picture || thumbnail != m_thumbnail) {
    delete m_picture;
    m_thumbnail = thumbnail;
    if (thumbnail.isEmpty()) {
      auto *none = new QLabel(QStringLiteral("(>_<)"));
      none->setAlignment(Qt::AlignCenter);
      none->setStyleSheet(QStringLiteral("color: %1; font-size: 24px;").arg(Colors::grey.name()));
      m_picture = none;
    } else {
      m_picture = new RemotePicture(thumbnail, RemotePicture::Fit::Stretch);
    }
    m_pictureSlot->layout()->addWidget(m_picture);
  }

  // Every old keyword label is deleted with its layout item before the new record's keywords are
  // added.
  while (QLayoutItem *item = m_keywords->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const Json &keywords = jsonAt(record, "keywords");
  // Only a non-empty array shows the line: "keywords": ["a", "b"] gives the prefix plus two
  // labels, while [] or a missing key hides the line.
  const bool hasKeywords = keywords.is_array() && !keywords.empty();
  if (hasKeywords) {
    m_keywords->addWidget(smallText(QStringLiteral("关键词：")));
    for (const Json &keyword : keywords)
      m_keywords->addWidget(smallText(jsonText(keyword)));
  }
  m_keywordLine->setVisible(hasKeywords);

  // A row with work in progress carries its message; without a message only writing shows.
  const bool running = isArticleRunning(record);
  m_badgeText->setText(jsonText(jsonAt(record, "msg")));
  m_badge->setVisible(running);
  // Placed after the text is set, because the badge's size follows its message.
  placeBadge();
  setTicked(ticked);
}

void ArticleRow::setTicked(bool ticked)
{
  m_checkbox->setValue(ticked);
}

bool ArticleRow::isTicked() const
{
  return m_checkbox->shownValue();
}

bool ArticleRow::showsBadge() const
{
  // isVisibleTo(this) ignores whether the row itself is on screen, so the answer holds before the
  // row is shown.
  return m_badge->isVisibleTo(this);
}

QString ArticleRow::badgeText() const
{
  return m_badgeText->text();
}

QString ArticleRow::title() const
{
  return m_title->text();
}

void ArticleRow::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  placeBadge();
}

void ArticleRow::placeBadge()
{
  // adjustSize first so the size hint reflects the message just set.
  m_badge->adjustSize();
  // The badge takes at most half the row's width and the row's height: a 600-wide row with a hint
  // of 380 by 22 gets 300 by 22, placed at x 300.
  const QSize size = m_badge->sizeHint().boundedTo(QSize(width() / 2, kHeight));
  m_badge->setGeometry(width() - size.width(), 0, size.width(), size.height());
  // Raised so the card, added to the layout later, never covers it.
  m_badge->raise();
}

} // namespace tarvik

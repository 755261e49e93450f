/*
 * Shows the server records as a virtual list in a scroll area: the content widget is sized for
 * every row, but ServerCards exist only for rows near the visible range. layoutCards runs on each
 * scroll, resize and new record set. It retires cards whose row falls outside a wide keep window
 * and makes missing ones inside a narrower make window through the factory. Cards are keyed by
 * server id, so a card follows its server when the order changes.
 */
#include "servers/server_card_list.h"

#include "servers/server_card.h"

#include <QEvent>
#include <QScrollBar>
#include <QSet>

namespace tarvik {

namespace {
constexpr int Spacing = 12;
// Row pitch: row r starts at r times Stride, e.g. row 3 at 3 × 230 = 690.
constexpr int Stride = ServerCard::Height + Spacing;
// Cards this many rows beyond the view are kept or made ahead of scrolling.
constexpr int MakeAhead = 2;
// The keep window is wider than the make window, so a card made ahead survives small scrolls back
// and forth without being remade.
constexpr int KeepAhead = 6;

// A card may go while one of its own signals is still being delivered: hide it now, free it later.
void retire(ServerCard *card)
{
  card->hide();
  card->deleteLater();
}
} // namespace

ServerCardList::ServerCardList(CardFactory factory, QWidget *parent)
    : QScrollArea(parent), m_factory(std::move(factory)), m_content(new QWidget)
{
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setWidget(m_content);
  verticalScrollBar()->setSingleStep(40);
  viewport()->installEventFilter(this);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ServerCardList::layoutCards);
}

void ServerCardList::setRecords(const Json &records)
{
  // Anything other than an array counts as an empty list, which retires every card.
  m_records = records.is_array() ? records : Json::array();
  QSet<qint64> kept;
  for (const Json &record : m_records)
    kept.insert(jsonInt(jsonAt(record, "id")));
  for (auto it = m_cards.begin(); it != m_cards.end();) {
    if (!kept.contains(it.key())) {
      retire(it.value());
      it = m_cards.erase(it);
    } else {
      ++it;
    }
  }
  for (const Json &record : m_records)
    if (ServerCard *card = m_cards.value(jsonInt(jsonAt(record, "id"))); card && card->record() != record)
      card->setRecord(record);
  layoutCards();
}

void ServerCardList::setScrollable(bool scrollable)
{
  m_scrollable = scrollable;
}

bool ServerCardList::eventFilter(QObject *watched, QEvent *event)
{
  // Swallowing wheel events on the viewport while m_scrollable is false stops the list from
  // scrolling; QScrollArea never sees them.
  if (watched == viewport() && event->type() == QEvent::Wheel && !m_scrollable)
    return true;
  return QScrollArea::eventFilter(watched, event);
}

void ServerCardList::resizeEvent(QResizeEvent *event)
{
  QScrollArea::resizeEvent(event);
  layoutCards();
}

void ServerCardList::layoutCards()
{
  const int count = int(m_records.size());
  const int width = viewport()->width();
  // Content height is count strides minus the last gap, e.g. 3 records give 3 × 230 − 12 = 678;
  // with no records it is 0, not −12.
  m_content->resize(width, std::max(0, count * Stride - Spacing));

  const int top = verticalScrollBar()->value();
  const int firstVisible = top / Stride;
  // With top 500 and a 600-high view, integer division gives visible rows 2 to 4, so rows 0 to 6
  // are made and rows up to 10 are kept.
  const int lastVisible = (top + viewport()->height()) / Stride;
  const int makeFrom = std::max(0, firstVisible - MakeAhead);
  const int makeTo = std::min(count - 1, lastVisible + MakeAhead);
  const int keepFrom = firstVisible - KeepAhead;
  const int keepTo = lastVisible + KeepAhead;

  QHash<qint64, int> rowOf;
  for (int row = 0; row < count; ++row)
    rowOf.insert(jsonInt(jsonAt(m_records[size_t(row)], "id")), row);

  // Cards that stay are moved to their current row, so a reorder from setRecords repositions them.
  for (auto it = m_cards.begin(); it != m_cards.end();) {
    const int row = rowOf.value(it.key(), -1);
    if (row < keepFrom || row > keepTo) {
      retire(it.value());
      it = m_cards.erase(it);
    } else {
      it.value()->setGeometry(0, row * Stride, width, ServerCard::Height);
      ++it;
    }
  }
  // With no records makeTo is −1 and the loop makes nothing.
  for (int row = makeFrom; row <= makeTo; ++row) {
    const Json &record = m_records[size_t(row)];
    const qint64 id = jsonInt(jsonAt(record, "id"));
    if (m_cards.contains(id))
      continue;
    // The factory gets m_content as parent, so the card scrolls with the content.
    ServerCard *card = m_factory(record, m_content);
    m_cards.insert(id, card);
    card->setGeometry(0, row * Stride, width, ServerCard::Height);
    card->show();
  }
}

} // namespace tarvik

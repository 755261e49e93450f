#pragma once

#include "core/base/json.h"

#include <QHash>
#include <QScrollArea>
#include <functional>

namespace tarvik {

class ServerCard;

// The vertical list of server cards, all of one height. Only the cards near the visible part
// exist: a card (with its status connection) is made when it comes near the view and goes when it
// is far from it, so a fleet of hundreds scrolls smoothly.
class ServerCardList : public QScrollArea {
  Q_OBJECT
public:
  using CardFactory = std::function<ServerCard *(const Json &record, QWidget *parent)>;

  explicit ServerCardList(CardFactory factory, QWidget *parent = nullptr);

  // The records in list order; existing cards of kept servers take their new record.
  void setRecords(const Json &records);
  // While false the list does not scroll (the pointer is over a log box).
  void setScrollable(bool scrollable);
  bool isScrollable() const { return m_scrollable; }

  ServerCard *cardFor(qint64 id) const { return m_cards.value(id); }
  QList<ServerCard *> cards() const { return m_cards.values(); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void layoutCards();
  CardFactory m_factory;
  Json m_records = Json::array();
  QWidget *m_content;
  QHash<qint64, ServerCard *> m_cards;
  bool m_scrollable = true;
};

} // namespace tarvik

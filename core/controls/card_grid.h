#pragma once

#include "core/base/json.h"
#include "core/base/record_list.h"

#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>

class QScrollArea;

namespace tarvik {

class EmptyPlaceholder;
class TextLabel;

// The grid of a card page: one card per row of a RecordList (normally a PagedList), in as many
// columns as fit cards of at most `maxCardWidth`, each card of a fixed aspect or a fixed height.
// A one-column grid of fixed height is a list of rows.
//
// Cards are made by the page's factory only when they come near the visible part of the scroll
// area the grid sits in, and dropped when they are far from it, so a list of thousands scrolls
// smoothly; a card whose row is replaced is updated in place by the page's updater (or made anew
// when there is none) and a card whose row keeps its id survives reloads. Fixed tiles (an "add"
// tile, a drop target) may stand before and after the cards.
//
// Around the cards: an optional count line above them; the page's empty placeholder once the
// list loaded empty; a placeholder naming the failure when the list never loaded; and, while the
// list can fetch more, a trailing "loading" row that asks for the next page when it comes into
// view.
class CardGridView : public QWidget {
  Q_OBJECT
public:
  struct Geometry {
    int maxCardWidth = 300; // 0: one column as wide as the grid
    double aspect = 0;      // width / height; 0: every card is `cardHeight` high
    int cardHeight = 100;
    int spacing = 12; // between cards, both ways
    QMargins margins;
  };
  using CardFactory = std::function<QWidget *(const Json &record, QWidget *parent)>;
  using CardUpdater = std::function<void(QWidget *card, const Json &record)>;
  using CardVisitor = std::function<void(QWidget *card, const Json &record)>;

  explicit CardGridView(Geometry geometry, QWidget *parent = nullptr);
  ~CardGridView() override;

  // The rows to show; not owned. A source that goes away leaves the grid empty.
  void setSource(RecordList *source);
  RecordList *source() const { return m_source; }
  void setCardFactory(CardFactory factory);
  void setCardUpdater(CardUpdater updater);
  // Tiles that always stand before and after the cards; the grid takes them over.
  void setLeadingTiles(const QList<QWidget *> &tiles);
  void setTrailingTiles(const QList<QWidget *> &tiles);
  // Shown in place of the grid once the list loaded without rows. A grid with a placeholder also
  // shows why its first load failed, rather than claiming there is nothing.
  void setEmptyPlaceholder(const QString &message, const QString &hint = {});
  // The line above the cards ("共发现 3 台服务器"); shown while there are rows.
  void setCountText(std::function<QString(const RecordList &)> text);
  // While false, the wheel does not scroll the scroll area the grid sits in (a card's own
  // scrolling part is under the pointer).
  void setScrollable(bool scrollable) { m_scrollable = scrollable; }
  bool isScrollable() const { return m_scrollable; }

  // The cards that exist now (only those near the view).
  QWidget *cardFor(const Json &id) const;
  QList<QWidget *> cards() const; // in row order
  int cardCount() const { return int(cards().size()); }
  // For changes that are not the rows' own, such as the selection: every existing card once.
  void forEachCard(const CardVisitor &visit) const;

  // What the grid shows, for pages and tests.
  bool showsEmptyPlaceholder() const;
  bool showsFailurePlaceholder() const;
  QString placeholderMessage() const; // of whichever placeholder shows; empty when none
  QString placeholderHint() const;
  bool showsLoadingRow() const;
  QWidget *loadingRow() const { return m_loadingRow; }
  QString countText() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  enum class Content { Nothing, Empty, Failed, Cells };
  struct Metrics {
    int columns = 1;
    int cellWidth = 1;
    int cellHeight = 1;
    double step = 0; // from one column's left edge to the next
    int top = 0;     // of the first row of cells
  };
  struct Card {
    QPointer<QWidget> widget;
    Json record;
  };
  // What the grid's height for any width follows; a change asks the layout for it again.
  struct HeightInputs {
    Content content = Content::Nothing;
    int cells = -1;
    int countLine = -1;
    int height = -1; // at the grid's own width
    bool operator==(const HeightInputs &) const = default;
  };

  Content content() const;
  bool countShown() const;
  bool loadingShown() const;
  int rowCount() const;
  int cellCount() const;
  Metrics metricsFor(int width) const;
  QRect cellRect(const Metrics &m, int cell) const;
  int contentHeight(int width) const;
  QRect visibleArea() const;
  void attachToScrollArea();
  bool ownsScrollArea() const;

  QString cardKey(int row) const;
  int rowOfKey(const QString &key) const;
  void layoutNow();
  void fitHeight();
  void showPlaceholders(Content shown);
  void placeTiles(const QList<QPointer<QWidget>> &tiles, int firstCell, const Metrics &m, bool shown);
  void placeCards(const Metrics &m, const QRect &visible);
  void retire(const QString &key);
  void retireAll();
  void refreshCard(const QString &key, const Json &record);
  void checkLoadingRow(const QRect &row, const QRect &visible);

  void onRowsReset();
  void onRowsInserted();
  void onRowChanged(int row);
  void onRowRemoved(int row, const QString &key);
  void onStateChanged();

  Geometry m_geometry;
  QPointer<RecordList> m_source;
  CardFactory m_factory;
  CardUpdater m_updater;
  QList<QPointer<QWidget>> m_leading;
  QList<QPointer<QWidget>> m_trailing;
  QHash<QString, Card> m_cards;
  EmptyPlaceholder *m_emptyPlaceholder = nullptr;
  EmptyPlaceholder *m_failurePlaceholder = nullptr;
  QString m_failureShown;
  std::function<QString(const RecordList &)> m_countText;
  TextLabel *m_countLine;
  QWidget *m_loadingRow;
  // The scroll area's parts as plain objects: the area may be half torn down while its viewport
  // still sends events.
  QPointer<QWidget> m_viewport;
  QList<QPointer<QObject>> m_scrollBars;
  bool m_ownsArea = false;       // the grid is the scroll area's content
  bool m_areaAsksHeight = false; // the scroll area sizes its content by height for width
  HeightInputs m_heightInputs;
  bool m_scrollable = true;
  bool m_inLayout = false;
  bool m_layoutAgain = false;
  bool m_fetchArmed = true;
  bool m_fetchQueued = false;
};

// A vertical scroll area whose content is `grid`, for pages whose body is the grid.
QScrollArea *cardScrollArea(CardGridView *grid);

} // namespace tarvik

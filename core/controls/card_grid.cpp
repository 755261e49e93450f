#include "core/controls/card_grid.h"

#include "core/base/record_list.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace tarvik {

namespace {
// Rows of cards made ahead of the view, and kept beyond it before they are dropped.
constexpr int kMakeAhead = 2;
constexpr int kKeepAhead = 6;
constexpr int kCountLineGap = 8;
const QString kKeylessPrefix = QStringLiteral("#");
const QColor kCountColor = QColor::fromRgb(0x75, 0x75, 0x75);

// A card may go while one of its own signals is still being delivered: hide it now, free it later.
void retireWidget(QWidget *widget)
{
  if (!widget)
    return;
  widget->hide();
  widget->deleteLater();
}

int floorDiv(int a, int b)
{
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// `slot` takes `tiles` over; tiles it held before and does not hold now go.
void replaceTiles(QList<QPointer<QWidget>> &slot, const QList<QWidget *> &tiles, QWidget *grid)
{
  for (const QPointer<QWidget> &tile : std::as_const(slot))
    if (!tiles.contains(tile.data()))
      retireWidget(tile);
  slot.clear();
  for (QWidget *tile : tiles) {
    if (!tile)
      continue;
    tile->setParent(grid);
    slot.append(tile);
  }
}

// True when `layout` or one of the layouts nested in it places `widget`.
bool layoutPlaces(const QLayout *layout, const QWidget *widget)
{
  for (int i = 0; layout && i < layout->count(); ++i) {
    QLayoutItem *item = layout->itemAt(i);
    if (item->widget() == widget || layoutPlaces(item->layout(), widget))
      return true;
  }
  return false;
}

// True when layouts alone place `widget` inside `ancestor`, at every level between them: a height
// for width reaches `ancestor`'s layout.
bool laidOutWithin(const QWidget *widget, const QWidget *ancestor)
{
  for (; widget && widget != ancestor; widget = widget->parentWidget())
    if (!widget->parentWidget() || !layoutPlaces(widget->parentWidget()->layout(), widget))
      return false;
  return widget != nullptr;
}
} // namespace

CardGridView::CardGridView(Geometry geometry, QWidget *parent)
    : QWidget(parent), m_geometry(geometry), m_countLine(plainText(QString(), kCountColor, 13))
{
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  m_countLine->setParent(this);
  m_countLine->setObjectName(QStringLiteral("cardGridCount"));
  m_countLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_countLine->setMaxLines(1);
  m_countLine->hide();

  TextLabel *loading = smallText(QStringLiteral("正在努力加载中..."));
  loading->setAlignment(Qt::AlignCenter);
  m_loadingRow = new SelectableCard(loading, 0.5, false, QMargins(10, 10, 10, 10), this);
  m_loadingRow->setObjectName(QStringLiteral("cardGridLoading"));
  m_loadingRow->hide();
}

CardGridView::~CardGridView()
{
  // Cards die with the grid; nothing the source says while they go may reach a half-gone grid.
  if (m_source)
    disconnect(m_source, nullptr, this, nullptr);
  if (m_viewport)
    m_viewport->removeEventFilter(this);
  m_source = nullptr;
  m_cards.clear();
  // Every child goes now (cards, retired cards waiting for their deletion, tiles), while the grid
  // is still whole: what a card tells its grid on its way out (a scroll lock it held, say) reaches
  // a grid, not the remains of one.
  qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void CardGridView::setSource(RecordList *source)
{
  if (m_source)
    disconnect(m_source, nullptr, this, nullptr);
  retireAll();
  m_source = source;
  if (source) {
    connect(source, &RecordList::rowsReset, this, &CardGridView::onRowsReset);
    connect(source, &RecordList::rowsInserted, this, &CardGridView::onRowsInserted);
    connect(source, &RecordList::rowChanged, this, &CardGridView::onRowChanged);
    connect(source, &RecordList::rowRemoved, this, &CardGridView::onRowRemoved);
    connect(source, &RecordList::stateChanged, this, &CardGridView::onStateChanged);
    connect(source, &QObject::destroyed, this, [this] {
      retireAll();
      layoutNow();
    });
  }
  m_fetchArmed = true;
  layoutNow();
}

void CardGridView::setCardFactory(CardFactory factory)
{
  m_factory = std::move(factory);
  retireAll();
  layoutNow();
}

void CardGridView::setCardUpdater(CardUpdater updater)
{
  m_updater = std::move(updater);
}

void CardGridView::setLeadingTiles(const QList<QWidget *> &tiles)
{
  replaceTiles(m_leading, tiles, this);
  layoutNow();
}

void CardGridView::setTrailingTiles(const QList<QWidget *> &tiles)
{
  replaceTiles(m_trailing, tiles, this);
  layoutNow();
}

void CardGridView::setEmptyPlaceholder(const QString &message, const QString &hint)
{
  retireWidget(m_emptyPlaceholder);
  m_emptyPlaceholder = new EmptyPlaceholder(message, hint, this);
  m_emptyPlaceholder->hide();
  layoutNow();
}

void CardGridView::setCountText(std::function<QString(const RecordList &)> text)
{
  m_countText = std::move(text);
  layoutNow();
}

// ---- what shows ----

CardGridView::Content CardGridView::content() const
{
  if (m_source && !m_source->isEmpty())
    return Content::Cells;
  if (!m_emptyPlaceholder)
    return Content::Cells; // fixed tiles, if any, stand alone
  if (!m_source || m_source->hasLoaded())
    return Content::Empty;
  if (m_source->state() == RecordList::State::Failed)
    return Content::Failed;
  return Content::Nothing; // not loaded yet: neither "empty" nor "failed" is true
}

bool CardGridView::countShown() const
{
  return m_countText && m_source && !m_source->isEmpty();
}

bool CardGridView::loadingShown() const
{
  return content() == Content::Cells && m_source && m_source->canFetchMore();
}

bool CardGridView::showsEmptyPlaceholder() const
{
  return m_emptyPlaceholder && m_emptyPlaceholder->isVisibleTo(this);
}

bool CardGridView::showsFailurePlaceholder() const
{
  return m_failurePlaceholder && m_failurePlaceholder->isVisibleTo(this);
}

QString CardGridView::placeholderMessage() const
{
  if (showsFailurePlaceholder())
    return m_failurePlaceholder->message();
  return showsEmptyPlaceholder() ? m_emptyPlaceholder->message() : QString();
}

QString CardGridView::placeholderHint() const
{
  if (showsFailurePlaceholder())
    return m_failurePlaceholder->hint();
  return showsEmptyPlaceholder() ? m_emptyPlaceholder->hint() : QString();
}

bool CardGridView::showsLoadingRow() const
{
  return m_loadingRow->isVisibleTo(this);
}

QString CardGridView::countText() const
{
  return m_countLine->isVisibleTo(this) ? m_countLine->text() : QString();
}

QWidget *CardGridView::cardFor(const Json &id) const
{
  return m_cards.value(RecordList::keyOfId(id)).widget;
}

QList<QWidget *> CardGridView::cards() const
{
  QList<QPair<int, QWidget *>> byRow;
  for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
    if (it->widget)
      byRow.append({rowOfKey(it.key()), it->widget});
  std::sort(byRow.begin(), byRow.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  QList<QWidget *> list;
  for (const auto &entry : byRow)
    list.append(entry.second);
  return list;
}

void CardGridView::forEachCard(const CardVisitor &visit) const
{
  const QHash<QString, Card> cards = m_cards; // a visitor may change the rows
  for (auto it = cards.cbegin(); it != cards.cend(); ++it)
    if (it->widget)
      visit(it->widget, it->record);
}

// ---- geometry ----

int CardGridView::rowCount() const
{
  return m_source ? m_source->size() : 0;
}

int CardGridView::cellCount() const
{
  return int(m_leading.size()) + rowCount() + int(m_trailing.size()) + (loadingShown() ? 1 : 0);
}

CardGridView::Metrics CardGridView::metricsFor(int width) const
{
  const QMargins &margins = m_geometry.margins;
  const int spacing = std::max(0, m_geometry.spacing);
  const int inner = std::max(1, width - margins.left() - margins.right());
  Metrics m;
  if (m_geometry.maxCardWidth > 0)
    m.columns = std::max(1, int(std::ceil(double(inner + spacing) / double(m_geometry.maxCardWidth + spacing))));
  m.cellWidth = std::max(1, (inner - spacing * (m.columns - 1)) / m.columns);
  m.cellHeight = m_geometry.aspect > 0 ? std::max(1, int(std::lround(m.cellWidth / m_geometry.aspect)))
                                       : std::max(1, m_geometry.cardHeight);
  // Spread the columns over the whole width, so the last one ends at the right edge.
  m.step = m.columns > 1 ? double(inner - m.cellWidth) / (m.columns - 1) : 0;
  m.top = margins.top() + (countShown() ? m_countLine->sizeHint().height() + kCountLineGap : 0);
  return m;
}

QRect CardGridView::cellRect(const Metrics &m, int cell) const
{
  const int row = cell / m.columns, column = cell % m.columns;
  const int spacing = std::max(0, m_geometry.spacing);
  return {m_geometry.margins.left() + int(std::lround(column * m.step)), m.top + row * (m.cellHeight + spacing),
          m.cellWidth, m.cellHeight};
}

int CardGridView::contentHeight(int width) const
{
  const QMargins &margins = m_geometry.margins;
  switch (content()) {
  case Content::Nothing:
    return margins.top() + margins.bottom();
  case Content::Empty:
    return margins.top() + margins.bottom() + m_emptyPlaceholder->sizeHint().height();
  case Content::Failed:
    return margins.top() + margins.bottom() +
           (m_failurePlaceholder ? m_failurePlaceholder->sizeHint().height() : m_emptyPlaceholder->sizeHint().height());
  case Content::Cells:
    break;
  }
  const int cells = cellCount();
  if (cells == 0)
    return margins.top() + margins.bottom();
  const Metrics m = metricsFor(width);
  const int rows = (cells + m.columns - 1) / m.columns;
  return m.top + rows * m.cellHeight + (rows - 1) * std::max(0, m_geometry.spacing) + margins.bottom();
}

int CardGridView::heightForWidth(int width) const
{
  return contentHeight(width);
}

QSize CardGridView::sizeHint() const
{
  const int width = m_geometry.maxCardWidth > 0 ? 2 * m_geometry.maxCardWidth + m_geometry.spacing +
                                                      m_geometry.margins.left() + m_geometry.margins.right()
                                                : 400;
  return {width, heightForWidth(width)};
}

// ---- the scroll area around the grid ----

void CardGridView::attachToScrollArea()
{
  // A cast that succeeds means the area is whole (not in the middle of its destruction).
  QAbstractScrollArea *found = nullptr;
  for (QWidget *ancestor = parentWidget(); ancestor && !found; ancestor = ancestor->parentWidget())
    if (auto *area = qobject_cast<QAbstractScrollArea *>(ancestor); area && area->viewport()->isAncestorOf(this))
      found = area;
  const auto *scrollArea = qobject_cast<QScrollArea *>(found);
  m_ownsArea = scrollArea && scrollArea->widget() == this;
  m_areaAsksHeight =
      scrollArea && !m_ownsArea && scrollArea->widgetResizable() && laidOutWithin(this, scrollArea->widget());
  QWidget *viewport = found ? found->viewport() : nullptr;
  if (viewport == m_viewport)
    return;
  if (m_viewport)
    m_viewport->removeEventFilter(this);
  for (const QPointer<QObject> &bar : std::as_const(m_scrollBars))
    if (bar)
      disconnect(bar, nullptr, this, nullptr);
  m_scrollBars.clear();
  m_viewport = viewport;
  if (found) {
    viewport->installEventFilter(this);
    for (QScrollBar *bar : {found->verticalScrollBar(), found->horizontalScrollBar()}) {
      connect(bar, &QScrollBar::valueChanged, this, &CardGridView::layoutNow);
      m_scrollBars.append(bar);
    }
  }
}

bool CardGridView::ownsScrollArea() const
{
  return m_ownsArea && m_viewport;
}

QRect CardGridView::visibleArea() const
{
  if (m_viewport && m_viewport->isAncestorOf(this))
    return {mapFrom(m_viewport, QPoint(0, 0)), m_viewport->size()};
  return rect();
}

bool CardGridView::event(QEvent *event)
{
  const bool handled = QWidget::event(event);
  // A new parent, size or place, or being shown, changes which cells are in view.
  switch (event->type()) {
  case QEvent::ParentChange:
  case QEvent::Resize:
  case QEvent::Move:
  case QEvent::Show:
    layoutNow();
    break;
  default:
    break;
  }
  return handled;
}

bool CardGridView::eventFilter(QObject *watched, QEvent *event)
{
  if (m_viewport && watched == m_viewport) {
    if (event->type() == QEvent::Wheel && !m_scrollable)
      return true;
    if (event->type() == QEvent::Resize)
      layoutNow();
  }
  return QWidget::eventFilter(watched, event);
}

// ---- layout ----

void CardGridView::layoutNow()
{
  // A layout may resize the grid, which asks for a layout again: run those passes here.
  if (m_inLayout) {
    m_layoutAgain = true;
    return;
  }
  m_inLayout = true;
  for (int pass = 0; pass < 4; ++pass) {
    m_layoutAgain = false;
    attachToScrollArea();
    fitHeight();
    const Content shown = content();
    showPlaceholders(shown);

    const Metrics m = metricsFor(width());
    m_countLine->setVisible(countShown());
    if (countShown()) {
      m_countLine->setText(m_countText(*m_source));
      m_countLine->setGeometry(m_geometry.margins.left(), m_geometry.margins.top(),
                               rect().marginsRemoved(m_geometry.margins).width(), m_countLine->sizeHint().height());
    }

    const bool cells = shown == Content::Cells;
    const QRect visible = visibleArea();
    const int afterRows = int(m_leading.size()) + rowCount();
    placeTiles(m_leading, 0, m, cells);
    if (cells)
      placeCards(m, visible);
    else
      retireAll();
    placeTiles(m_trailing, afterRows, m, cells);
    if (loadingShown()) {
      const QRect row = cellRect(m, afterRows + int(m_trailing.size()));
      m_loadingRow->setGeometry(row);
      m_loadingRow->show();
      m_loadingRow->raise();
      checkLoadingRow(row, visible);
    } else {
      m_loadingRow->hide();
      m_fetchArmed = true;
    }
    if (!m_layoutAgain)
      break;
  }
  m_inLayout = false;
}

// As the grid's content of its own scroll area: the viewport's width and at least its height.
// In a column of a scroll area that sizes its content (layouts all the way up): its height for the
// width the layout gives. Elsewhere in a page's column: a minimum height its layout keeps.
void CardGridView::fitHeight()
{
  if (ownsScrollArea()) {
    if (minimumHeight() != 0)
      setMinimumHeight(0);
    const QSize size(m_viewport->width(), std::max(contentHeight(m_viewport->width()), m_viewport->height()));
    if (this->size() != size)
      resize(size);
    return;
  }
  if (m_areaAsksHeight) {
    // The scroll area asks the height for the width it is about to give (narrower once its bar
    // shows), so its first layout is the last. A minimum height would be the height at the width
    // before, kept for a whole pass: the page would be painted once with it, then move.
    if (minimumHeight() != 0)
      setMinimumHeight(0);
    const HeightInputs inputs{content(), cellCount(), countShown() ? m_countLine->sizeHint().height() : -1,
                              contentHeight(width())};
    if (inputs != m_heightInputs) {
      m_heightInputs = inputs;
      updateGeometry();
    }
    return;
  }
  if (const int wanted = contentHeight(width()); minimumHeight() != wanted) {
    setMinimumHeight(wanted);
    updateGeometry();
  }
}

void CardGridView::showPlaceholders(Content shown)
{
  const QRect inner = rect().marginsRemoved(m_geometry.margins);
  if (m_emptyPlaceholder) {
    m_emptyPlaceholder->setVisible(shown == Content::Empty);
    m_emptyPlaceholder->setGeometry(inner);
  }
  if (shown == Content::Failed && (!m_failurePlaceholder || m_failureShown != m_source->failureMessage())) {
    retireWidget(m_failurePlaceholder);
    m_failureShown = m_source->failureMessage();
    m_failurePlaceholder = new EmptyPlaceholder(QStringLiteral("加载失败"), m_failureShown, this);
  }
  if (m_failurePlaceholder) {
    m_failurePlaceholder->setVisible(shown == Content::Failed);
    m_failurePlaceholder->setGeometry(inner);
  }
}

void CardGridView::placeTiles(const QList<QPointer<QWidget>> &tiles, int firstCell, const Metrics &m, bool shown)
{
  for (int i = 0; i < tiles.size(); ++i) {
    if (QWidget *tile = tiles[i]) {
      tile->setGeometry(cellRect(m, firstCell + i));
      tile->setVisible(shown);
    }
  }
}

QString CardGridView::cardKey(int row) const
{
  const QString key = m_source ? m_source->keyAt(row) : QString();
  return key.isEmpty() ? kKeylessPrefix + QString::number(row) : key;
}

int CardGridView::rowOfKey(const QString &key) const
{
  if (!m_source)
    return -1;
  if (key.startsWith(kKeylessPrefix)) {
    bool ok = false;
    const int row = key.mid(kKeylessPrefix.size()).toInt(&ok);
    return ok && row < m_source->size() && m_source->keyAt(row).isEmpty() ? row : -1;
  }
  return m_source->indexOfKey(key);
}

void CardGridView::placeCards(const Metrics &m, const QRect &visible)
{
  const int rows = rowCount();
  if (rows == 0) {
    retireAll();
    return;
  }
  const int leading = int(m_leading.size());
  const int stride = m.cellHeight + std::max(0, m_geometry.spacing);
  const int firstLine = std::max(0, floorDiv(visible.top() - m.top, stride));
  const int lastLine = floorDiv(visible.bottom() - m.top, stride);
  const auto lineOf = [&](int row) { return (leading + row) / m.columns; };

  for (const QString &key : m_cards.keys()) {
    const Card &card = m_cards[key];
    const int row = rowOfKey(key);
    if (!card.widget || row < 0 || lineOf(row) < firstLine - kKeepAhead || lineOf(row) > lastLine + kKeepAhead) {
      retire(key);
      continue;
    }
    card.widget->setGeometry(cellRect(m, leading + row));
  }
  if (!m_factory)
    return;
  const int fromLine = std::max(0, firstLine - kMakeAhead), toLine = lastLine + kMakeAhead;
  if (toLine < fromLine)
    return;
  const int first = std::max(0, fromLine * m.columns - leading);
  const int last = std::min(rows - 1, (toLine + 1) * m.columns - 1 - leading);
  for (int row = first; row <= last; ++row) {
    const QString key = cardKey(row);
    if (m_cards.contains(key))
      continue;
    const Json &record = m_source->at(row);
    QWidget *card = m_factory(record, this);
    if (!card)
      continue;
    if (card->parentWidget() != this)
      card->setParent(this);
    card->setGeometry(cellRect(m, leading + row));
    card->show();
    m_cards.insert(key, Card{card, record});
  }
}

void CardGridView::checkLoadingRow(const QRect &row, const QRect &visible)
{
  if (!row.intersects(visible)) {
    m_fetchArmed = true;
    return;
  }
  // Once per appearance: asked again only after rows came in, or after it left the view.
  if (!m_fetchArmed || m_fetchQueued || !isVisible())
    return;
  m_fetchArmed = false;
  m_fetchQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_fetchQueued = false;
        if (m_source && m_source->canFetchMore())
          m_source->fetchMore();
      },
      Qt::QueuedConnection);
}

void CardGridView::retire(const QString &key)
{
  retireWidget(m_cards.take(key).widget);
}

void CardGridView::retireAll()
{
  for (const Card &card : std::as_const(m_cards))
    retireWidget(card.widget);
  m_cards.clear();
}

void CardGridView::refreshCard(const QString &key, const Json &record)
{
  auto found = m_cards.find(key);
  if (found == m_cards.end() || found->record == record)
    return;
  if (m_updater && found->widget) {
    found->record = record;
    m_updater(found->widget, record);
  } else {
    retire(key); // made anew by the layout
  }
}

// ---- the source's changes ----

void CardGridView::onRowsReset()
{
  for (const QString &key : m_cards.keys()) {
    const int row = rowOfKey(key);
    if (row < 0)
      retire(key);
    else
      refreshCard(key, m_source->at(row));
  }
  m_fetchArmed = true;
  layoutNow();
}

void CardGridView::onRowsInserted()
{
  // Rows without ids are known by their place, which has moved.
  for (const QString &key : m_cards.keys())
    if (key.startsWith(kKeylessPrefix))
      retire(key);
  m_fetchArmed = true;
  layoutNow();
}

void CardGridView::onRowChanged(int row)
{
  refreshCard(cardKey(row), m_source->at(row));
  layoutNow();
}

void CardGridView::onRowRemoved(int, const QString &key)
{
  for (const QString &listed : m_cards.keys())
    if (listed == key || listed.startsWith(kKeylessPrefix))
      retire(listed);
  layoutNow();
}

void CardGridView::onStateChanged()
{
  if (m_source && m_source->state() == RecordList::State::Loaded)
    m_fetchArmed = true;
  layoutNow();
}

QScrollArea *cardScrollArea(CardGridView *grid)
{
  auto *area = new QScrollArea;
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The grid sizes itself to the viewport's width and its own height.
  area->setWidgetResizable(false);
  area->setWidget(grid);
  area->verticalScrollBar()->setSingleStep(40);
  return area;
}

} // namespace tarvik

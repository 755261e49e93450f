#include "core/base/record_list.h"
#include "core/controls/card_grid.h"
#include "core/controls/selectable_card.h"
#include "support/test_main.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace tarvik;

namespace {

Json rows(int first, int last, const char *name = "v")
{
  Json list = Json::array();
  for (int id = first; id <= last; ++id)
    list.push_back({{"id", id}, {"name", name}});
  return list;
}

// Cards are labels showing the record's name; the factory counts what it made and what lives.
struct CardCounter {
  int made = 0;
  int live = 0;

  CardGridView::CardFactory factory()
  {
    return [this](const Json &record, QWidget *parent) {
      auto *card = new QLabel(jsonText(jsonAt(record, "name")), parent);
      ++made;
      ++live;
      QObject::connect(card, &QObject::destroyed, [this] { --live; });
      return card;
    };
  }
};

// A source whose next page the test controls.
class FakeSource : public RecordList {
public:
  bool more = true;
  int asked = 0;
  bool canFetchMore() const override { return more; }
  void fetchMore() override { ++asked; }
};

QString labelText(QWidget *card)
{
  auto *label = qobject_cast<QLabel *>(card);
  return label ? label->text() : QString();
}

void settle()
{
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Shown {
  std::unique_ptr<QScrollArea> area;
  CardGridView *grid;

  // `embedded`: the grid stands in a page's column under a heading, and the page scrolls.
  Shown(CardGridView::Geometry geometry, RecordList *source, QSize size = {400, 300}, bool embedded = false)
      : area(nullptr), grid(new CardGridView(geometry))
  {
    grid->setSource(source);
    if (embedded) {
      area = std::make_unique<QScrollArea>();
      area->setWidgetResizable(true);
      auto *content = new QWidget;
      auto *column = new QVBoxLayout(content);
      column->addSpacing(200);
      column->addWidget(grid);
      column->addStretch(1);
      area->setWidget(content);
    } else {
      area.reset(cardScrollArea(grid));
    }
    area->resize(size);
    area->show();
    settle();
  }

  void scrollTo(int value)
  {
    area->verticalScrollBar()->setValue(value);
    settle();
  }
  int bottom() const { return area->verticalScrollBar()->maximum(); }
};

} // namespace

class CardGridTest : public QObject {
  Q_OBJECT

private slots:
  void makesOnlyCardsNearTheView_data()
  {
    QTest::addColumn<int>("maxCardWidth");
    QTest::addColumn<double>("aspect");
    QTest::addColumn<int>("cardHeight");
    QTest::addColumn<bool>("embedded");

    QTest::newRow("list of rows") << 0 << 0.0 << 60 << false;
    QTest::newRow("square tiles") << 120 << 1.0 << 0 << false;
    QTest::newRow("wide cards") << 300 << 3.0 << 0 << false;
    QTest::newRow("tiles in a scrolling page") << 120 << 1.0 << 0 << true;
  }

  // A fleet of thousands: only the cards near the view exist, wherever it is scrolled.
  void makesOnlyCardsNearTheView()
  {
    QFETCH(int, maxCardWidth);
    QFETCH(double, aspect);
    QFETCH(int, cardHeight);
    QFETCH(bool, embedded);
    RecordList list;
    list.setRows(rows(1, 5000));
    list.markLoaded();
    CardCounter counter;
    Shown shown(
        {.maxCardWidth = maxCardWidth, .aspect = aspect, .cardHeight = cardHeight, .spacing = 12, .margins = {}}, &list,
        {400, 300}, embedded);
    shown.grid->setCardFactory(counter.factory());
    settle();
    constexpr int bound = 120; // a few screens of cards, against 5,000 rows
    QVERIFY(counter.live > 0);
    QVERIFY2(counter.live <= bound, qPrintable(QString::number(counter.live)));
    QVERIFY(shown.grid->cardFor(1));

    for (int step = 1; step <= 10; ++step) {
      shown.scrollTo(shown.bottom() * step / 10);
      QVERIFY2(counter.live <= bound, qPrintable(QString::number(counter.live)));
      QCOMPARE(shown.grid->cardCount(), counter.live);
    }
    QVERIFY(!shown.grid->cardFor(1)); // dropped far from the view
    QVERIFY(shown.grid->cardFor(5000));
    QVERIFY(counter.made < 5000 / 4);
    // The cards sit where their rows are: the last one inside the view at the bottom.
    QWidget *last = shown.grid->cardFor(5000);
    const QRect inView = QRect(last->mapTo(shown.area->viewport(), QPoint(0, 0)), last->size());
    QVERIFY(shown.area->viewport()->rect().contains(inView));
  }

  void placeholders_data()
  {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("withPlaceholder");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("count");

    const QString empty = "您还没有添加服务器", emptyHint = "请点击右上角的\"+\"，添加服务器！";
    QTest::newRow("not loaded yet") << "" << true << ""
                                    << ""
                                    << "";
    QTest::newRow("loading") << "loading" << true << ""
                             << ""
                             << "";
    QTest::newRow("loaded empty") << "loaded" << true << empty << emptyHint << "";
    QTest::newRow("first load failed") << "failed" << true << "加载失败"
                                       << "网络连接失败01:refused"
                                       << "";
    QTest::newRow("failed, then loaded empty") << "failed loaded" << true << empty << emptyHint << "";
    QTest::newRow("empty list, reload failed") << "loaded failed" << true << empty << emptyHint << "";
    QTest::newRow("rows") << "rows loaded" << true << ""
                          << ""
                          << "共发现 3 台服务器";
    QTest::newRow("rows kept by a failed reload") << "rows loaded failed" << true << ""
                                                  << ""
                                                  << "共发现 3 台服务器";
    QTest::newRow("no placeholder asked for") << "failed" << false << ""
                                              << ""
                                              << "";
  }

  void placeholders()
  {
    QFETCH(QString, steps);
    QFETCH(bool, withPlaceholder);
    RecordList list;
    CardCounter counter;
    Shown shown({.maxCardWidth = 0, .aspect = 0, .cardHeight = 60, .spacing = 12, .margins = {}}, &list);
    shown.grid->setCardFactory(counter.factory());
    if (withPlaceholder)
      shown.grid->setEmptyPlaceholder("您还没有添加服务器", "请点击右上角的\"+\"，添加服务器！");
    shown.grid->setCountText([](const RecordList &rows) {
      return QStringLiteral("共发现 ") + QString::number(rows.size()) + QStringLiteral(" 台服务器");
    });
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (step == QLatin1String("loading"))
        list.markLoading();
      else if (step == QLatin1String("loaded"))
        list.markLoaded();
      else if (step == QLatin1String("failed"))
        list.markFailed(QStringLiteral("网络连接失败01:refused"));
      else
        list.setRows(rows(1, 3));
    }
    settle();
    QTEST(shown.grid->placeholderMessage(), "message");
    QTEST(shown.grid->placeholderHint(), "hint");
    QTEST(shown.grid->countText(), "count");
    QCOMPARE(counter.live, list.size());
  }

  // The trailing row asks for the next page once each time it comes into view, and again when
  // rows arrived while it stays in view; never on its own after a failed page.
  void loadingRowAsksOncePerAppearance()
  {
    FakeSource source;
    source.setRows(rows(1, 10));
    source.markLoaded();
    Shown shown({.maxCardWidth = 0, .aspect = 0, .cardHeight = 60, .spacing = 12, .margins = {}}, &source);
    QVERIFY(shown.grid->showsLoadingRow());
    QCOMPARE(source.asked, 0); // below the view

    shown.scrollTo(shown.bottom());
    QCOMPARE(source.asked, 1);
    shown.scrollTo(shown.bottom() - 10);
    QCOMPARE(source.asked, 1); // still in view: no second request
    source.markLoading();
    source.markFailed(QStringLiteral("服务器错误"));
    settle();
    QCOMPARE(source.asked, 1); // a failed page is not asked for again by itself

    shown.scrollTo(0);
    shown.scrollTo(shown.bottom());
    QCOMPARE(source.asked, 2); // in view again

    shown.area->resize(400, 2000); // every row in view, the loading row too
    settle();
    QCOMPARE(source.asked, 2);
    source.appendRecords(rows(11, 11));
    settle();
    QCOMPARE(source.asked, 3); // a row arrived while the loading row stayed in view

    source.more = false;
    source.markLoaded();
    settle();
    QVERIFY(!shown.grid->showsLoadingRow());
    QCOMPARE(source.asked, 3);
  }

  // The group page's shape: a fixed tile first, the cards, an "add" tile last, flowing through
  // the columns; the fixed tiles stay when there are no cards.
  void fixedTilesAroundTheCards()
  {
    RecordList list;
    list.setRows(rows(1, 3));
    list.markLoaded();
    CardCounter counter;
    auto *all = new QLabel("全部站包");
    auto *add = new QLabel("添加分组");
    Shown shown({.maxCardWidth = 100, .aspect = 1.0, .cardHeight = 0, .spacing = 0, .margins = {}}, &list, {300, 300});
    shown.grid->setCardFactory(counter.factory());
    shown.grid->setLeadingTiles({all});
    shown.grid->setTrailingTiles({add});
    settle();
    QCOMPARE(all->geometry(), QRect(0, 0, 100, 100));
    QCOMPARE(shown.grid->cardFor(1)->geometry(), QRect(100, 0, 100, 100));
    QCOMPARE(shown.grid->cardFor(3)->geometry(), QRect(0, 100, 100, 100));
    QCOMPARE(add->geometry(), QRect(100, 100, 100, 100));
    list.setRows(Json::array());
    settle();
    QVERIFY(all->isVisible() && add->isVisible());
    QCOMPARE(add->geometry(), QRect(100, 0, 100, 100));
    QCOMPARE(counter.live, 0);
  }

  void cardsFollowTheirRows_data()
  {
    QTest::addColumn<bool>("withUpdater");
    QTest::newRow("updated in place") << true;
    QTest::newRow("made anew") << false;
  }

  void cardsFollowTheirRows()
  {
    QFETCH(bool, withUpdater);
    RecordList list;
    list.setRows(rows(1, 3));
    list.markLoaded();
    CardCounter counter;
    Shown shown({.maxCardWidth = 0, .aspect = 0, .cardHeight = 60, .spacing = 12, .margins = {}}, &list);
    shown.grid->setCardFactory(counter.factory());
    if (withUpdater)
      shown.grid->setCardUpdater([](QWidget *card, const Json &record) {
        qobject_cast<QLabel *>(card)->setText(jsonText(jsonAt(record, "name")));
      });
    settle();
    QPointer<QWidget> two = shown.grid->cardFor(2);
    QPointer<QWidget> one = shown.grid->cardFor(1);
    QVERIFY(two && one);

    QVERIFY(list.replace(Json{{"id", 2}, {"name", "web2"}}));
    settle();
    QCOMPARE(labelText(shown.grid->cardFor(2)), QString("web2"));
    QCOMPARE(shown.grid->cardFor(2) == two.data(), withUpdater);
    two = shown.grid->cardFor(2);

    list.setRows(Json::array({list.at(2), list.at(1), list.at(0)})); // a reload bringing the same servers
    settle();
    QCOMPARE(shown.grid->cardFor(2), two.data());
    QCOMPARE(shown.grid->cardFor(1), one.data());
    QCOMPARE(shown.grid->cards().first(), shown.grid->cardFor(3)); // in the new order

    list.prepend(Json{{"id", 9}, {"name", "new"}});
    list.remove(2);
    settle();
    QVERIFY(!two);
    QCOMPARE(shown.grid->cardFor(1), one.data());
    QCOMPARE(labelText(shown.grid->cards().first()), QString("new"));
    QCOMPARE(counter.live, 3);
  }

  // Tiles never exceed their width limit, and one column fewer would make them exceed it (the
  // home page's start tiles: at most 170 px, 10 px apart, width / height 0.8).
  void tilesStayWithinTheirWidth_data()
  {
    QTest::addColumn<int>("width");
    for (int width : {120, 170, 171, 540, 800, 1000})
      QTest::addRow("%d px", width) << width;
  }
  void tilesStayWithinTheirWidth()
  {
    QFETCH(int, width);
    RecordList list;
    list.setRows(rows(1, 12));
    list.markLoaded();
    CardCounter counter;
    CardGridView grid({.maxCardWidth = 170, .aspect = 0.8, .cardHeight = 0, .spacing = 10, .margins = {}});
    grid.setSource(&list);
    grid.setCardFactory(counter.factory());
    grid.resize(width, grid.heightForWidth(width));
    grid.show();
    settle();
    QCOMPARE(grid.cardCount(), 12);
    QSet<int> lefts;
    for (QWidget *card : grid.cards()) {
      QVERIFY(card->width() <= 170);
      QVERIFY(qAbs(card->height() - card->width() / 0.8) <= 1);
      lefts.insert(card->x());
    }
    const int columns = int(lefts.size());
    if (columns > 1)
      QVERIFY(double(width - 10 * (columns - 2)) / (columns - 1) > 170);
  }

  // A card that tells its grid something on its way out (a scroll lock it held) finds a whole
  // grid when the grid, or the page around it, is destroyed; retired cards waiting for their
  // deletion included.
  // A card draws its frame from a picture made once per look; at every size, look and pixel ratio
  // it must match the frame stroked directly, and follow its selection both ways.
  void cardFrameMatchesStrokedFrame_data()
  {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("border");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<double>("ratio");
    const QSize sizes[] = {{320, 140}, {41, 27}, {18, 16}};
    for (const QSize &size : sizes)
      for (double border : {0.5, 1.0, 2.0})
        for (bool selected : {false, true})
          for (double ratio : {1.0, 2.0})
            QTest::addRow("%dx%d border %.1f%s x%.0f", size.width(), size.height(), border, selected ? " selected" : "",
                          ratio)
                << size << border << selected << ratio;
  }
  void cardFrameMatchesStrokedFrame()
  {
    QFETCH(QSize, size);
    QFETCH(double, border);
    QFETCH(bool, selected);
    QFETCH(double, ratio);
    const auto blank = [&] {
      QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(ratio);
      image.fill(Qt::transparent);
      return image;
    };
    QImage stroked = blank();
    {
      QPainter p(&stroked);
      paintCardFace(p, QRectF(QPointF(0, 0), QSizeF(size)), border, !selected);
    }
    // Drawn first in the other look, then switched: the picture follows the selection.
    SelectableCard card(nullptr, border, !selected);
    card.resize(size);
    QImage before = blank();
    card.render(&before, {}, {}, QWidget::RenderFlags());
    card.setSelected(selected);
    QImage drawn = blank();
    card.render(&drawn, {}, {}, QWidget::RenderFlags());
    QImage expected = blank();
    {
      QPainter p(&expected);
      paintCardFace(p, QRectF(QPointF(0, 0), QSizeF(size)), border, selected);
    }
    const auto sameImage = [](const QImage &a, const QImage &b) {
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
          const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
          if (std::abs(qRed(pa) - qRed(pb)) > 2 || std::abs(qGreen(pa) - qGreen(pb)) > 2 ||
              std::abs(qBlue(pa) - qBlue(pb)) > 2 || std::abs(qAlpha(pa) - qAlpha(pb)) > 2) {
            qWarning("pixel %d,%d: %08x against %08x", x, y, pa, pb);
            return false;
          }
        }
      return true;
    };
    QVERIFY(sameImage(before, stroked));
    QVERIFY(sameImage(drawn, expected));
  }

  void cardsGoWhileTheGridIsWhole()
  {
    RecordList list;
    list.setRows(rows(1, 3));
    list.markLoaded();
    QList<bool> sawWholeGrid;
    Shown shown({.maxCardWidth = 0, .aspect = 0, .cardHeight = 40, .spacing = 4, .margins = {}}, &list);
    shown.grid->setCardFactory([&sawWholeGrid](const Json &, QWidget *parent) {
      auto *card = new QLabel(parent);
      QObject::connect(card, &QObject::destroyed, [&sawWholeGrid, parent] {
        sawWholeGrid.append(qobject_cast<CardGridView *>(parent) != nullptr);
      });
      return card;
    });
    settle();
    list.remove(1); // retired: deleted later, unless the grid goes first
    shown.area.reset();
    QCOMPARE(sawWholeGrid.size(), 3);
    QVERIFY(!sawWholeGrid.contains(false));
  }
};

TARVIK_TEST_MAIN(CardGridTest)
#include "tst_card_grid.moc"

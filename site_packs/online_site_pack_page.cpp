/*
 * Shows the online site-pack catalogue. A PagedList fetches pack pages through
 * searchOnlineSitePacks, filtered by the ticked category ids, and feeds a card grid; opening a
 * card pushes "/install" with that pack. On first showing, loadCatalogue asks for the categories
 * and the first page together, and the categories then build a checkbox panel that stays hidden
 * while there are none. Toggling a box edits m_selectedCategoryIds and reloads the list. Every
 * page that lands queues a request for the next, so the whole catalogue is fetched.
 */
#include "site_packs/online_site_pack_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "site_packs/site_pack_card.h"
#include "site_packs/site_pack_requests.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Packs are asked for 50 at a time; the page number is passed straight to the search request.
constexpr qint64 catalogPageSize = 50;

} // namespace

OnlineSitePackPage::OnlineSitePackPage(QWidget *parent)
    : FramedPage(parent),
      m_packs(new PagedList(
          this, PagedList::Options{.listKey = "app_list", .pageSize = catalogPageSize, .idKey = "md5"},
          [this](qint64 page, qint64) { return searchOnlineSitePacks(int(page), false, m_selectedCategoryIds); })),
      m_grid(new CardGridView(CardGridView::Geometry{
          .maxCardWidth = 260, .aspect = 1.0, .cardHeight = 0, .spacing = 0, .margins = QMargins(10, 100, 10, 10)})),
      m_panel(new QWidget), m_panelColumn(nullptr)
{
  setObjectName(QStringLiteral("onlineSitePackPage"));

  m_grid->setObjectName(QStringLiteral("catalogGrid"));
  m_grid->setEmptyPlaceholder(QStringLiteral("没有找到站包"));
  m_grid->setCardFactory([](const Json &pack, QWidget *parent) {
    auto *card = new SitePackCard(pack, false, parent);
    // The card is the connection's context, so the link ends with the card; the pack is captured
    // by value and survives the card.
    connect(card, &SitePackCard::opened, card,
            [pack] { Navigator::instance()->push(QStringLiteral("/install"), pack); });
    return card;
  });
  m_grid->setSource(m_packs);
  // The catalogue is held whole: each page that arrives asks for the next until the total is held
  // (an empty page ends it; a failed one stops there), whether or not the grid's end is in view.
  const auto pageOn = [this] {
    // Queued so the next page is asked for only after the current signal's handlers have run, not
    // from inside the list's own emission.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (m_packs->hasMore())
            m_packs->loadMore();
        },
        Qt::QueuedConnection);
  };
  connect(m_packs, &PagedList::reloaded, this, pageOn);
  connect(m_packs, &RecordList::rowsInserted, this, pageOn);

  m_panel->setObjectName(QStringLiteral("categoryPanel"));
  m_panel->setFixedWidth(180);
  m_panel->setAttribute(Qt::WA_StyledBackground, true);
  m_panel->setStyleSheet(QStringLiteral("#categoryPanel { background: %1; }").arg(colorCss(Colors::subMenu)));
  m_panelColumn = new QVBoxLayout(m_panel);
  m_panelColumn->setContentsMargins(16, 16, 16, 16);
  m_panelColumn->setSpacing(0);
  m_panel->hide();

  auto *body = new QWidget;
  auto *row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The grid takes all spare width, and the panel keeps its fixed 180 px.
  row->addWidget(cardScrollArea(m_grid), 1);
  // The panel starts under the window's caption buttons.
  auto *side = new QVBoxLayout;
  side->setContentsMargins(0, 36, 0, 0);
  side->addWidget(m_panel);
  row->addLayout(side);
  frame()->setBody(body);
}

void OnlineSitePackPage::firstShown()
{
  loadCatalogue();
}

QCoro::Task<void> OnlineSitePackPage::loadCatalogue()
{
  // The page can be destroyed while the requests are awaited, so it is checked before any member
  // is touched afterwards.
  QPointer<OnlineSitePackPage> self(this);
  BusyScope spinner;
  // Both requests start before either is awaited, so they run side by side under the spinner.
  QCoro::Task<Json> categories = runBusy(searchOnlineSitePackCategories());
  QCoro::Task<bool> firstPage = m_packs->reload();
  const Json answer = co_await categories;
  co_await firstPage;
  // A failed or malformed category answer leaves the panel hidden; the packs still show.
  if (!self || !isSuccess(answer) || !jsonAt(answer, "cate_list").is_array())
    co_return;
  m_categories = jsonAt(answer, "cate_list");
  buildCategoryPanel();
}

void OnlineSitePackPage::buildCategoryPanel()
{
  // Old boxes and spacers are removed first; spacer items have no widget, and deleting that null
  // pointer does nothing.
  while (QLayoutItem *item = m_panelColumn->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  m_panel->setVisible(!m_categories.empty());
  if (m_categories.empty())
    return;
  m_panelColumn->addWidget(sectionTitle(QStringLiteral("站包分类")));
  m_panelColumn->addSpacing(20);
  for (const Json &category : m_categories) {
    const qint64 id = jsonInt(jsonAt(category, "id"));
    // A box starts ticked when its id is already selected, so a rebuild keeps the user's ticks.
    auto *box = new LabeledCheckbox(m_selectedCategoryIds.contains(id), 18,
                                    plainText(jsonText(jsonAt(category, "name")), Colors::black87, 14));
    box->setObjectName(QStringLiteral("category_%1").arg(id));
    box->setContentsMargins(5, 0, 0, 0);
    box->setOnChanged([this, category](bool ticked) { toggleCategory(category, ticked); });
    m_panelColumn->addWidget(box);
    m_panelColumn->addSpacing(15);
  }
  m_panelColumn->addStretch(1);
}

void OnlineSitePackPage::toggleCategory(const Json &category, bool ticked)
{
  const qint64 id = jsonInt(jsonAt(category, "id"));
  // The duplicate check keeps each id once; unticking removes every copy. The list reloads even
  // when the ids did not change.
  if (ticked && !m_selectedCategoryIds.contains(id))
    m_selectedCategoryIds.append(id);
  else if (!ticked)
    m_selectedCategoryIds.removeAll(id);
  // A new filter supersedes any page still on its way.
  m_packs->reload();
}

} // namespace tarvik

/*
 * Serves as the list page for both ad codes and link groups, with the differences held in Kind:
 * route, keys, texts, label, search call and whether a returned map is kept. Every fetch ignores
 * paging and searches by the stored keyword, which is updated on typing and applied by the search
 * icon. Opening a card pushes the detail route and merges its result back into the list. Adding
 * pushes the detail route without arguments and then replaces this page with a new one of its
 * route.
 */
#include "websites/code_list_page.h"

#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/icons.h"
#include "core/controls/looks.h"
#include "core/controls/search_field.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "websites/website_requests.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tarvik {

CodeListPage::CodeListPage(Kind kind, QWidget *parent)
    : CardListPage(
          {kind.listKey, 0, kind.idKey, true, {}},
          [this, search = kind.search](qint64, qint64) { return search(m_keyword); },
          {300, 3.0, 100, 12, QMargins(0, 0, 0, 12)}, parent),
      m_kind(std::move(kind))
{
  frame()->setTitle(m_kind.title);

  m_search = new TextInputField(QStringLiteral("搜索网站域名、标题..."));
  // Only stores the text; search() applies it when the search icon is used.
  m_search->setOnChanged([this](const QString &text) { m_keyword = text; });
  tarvik::searchField(m_search, [this] { search(); },
                      {.width = 270, .padding = QMargins(10, 6, 10, 6), .iconSize = 23});

  QWidget *add = accentAddButton(QStringLiteral("addCodeEntry"), m_kind.addTooltip, [this] { addEntry(); });
  auto *gap = new QWidget;
  gap->setFixedWidth(40);
  frame()->setActions({m_search, gap, add});

  grid()->setCardFactory([this](const Json &entry, QWidget *) { return buildCard(entry); });
  grid()->setEmptyPlaceholder(m_kind.emptyMessage);
}

QWidget *CodeListPage::buildCard(const Json &entry)
{
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(14, 0, 8, 0);
  row->addWidget(titleText(m_kind.label(entry)), 1);
  row->addWidget(iconLabel(Icon{Icons::chevronRight, 20, Colors::grey}));
  auto *card = new SelectableCard(inner, 0.5, false);
  card->setCursor(Qt::PointingHandCursor);
  // The card captures a copy of its entry, so a click opens the entry as it was when the card was
  // built.
  connect(card, &SelectableCard::clicked, this, [this, entry] { openEntry(entry); });
  return card;
}

QCoro::Task<bool> CodeListPage::search()
{
  co_return co_await list()->reload();
}

QCoro::Task<void> CodeListPage::openEntry(Json entry)
{
  QPointer<CodeListPage> self(this);
  const Json id = jsonAt(entry, m_kind.idKey.c_str());
  Json args = Json::object();
  // The detail page gets the entry's id under Kind.detailKey, for example "code_id" for ad codes.
  args[m_kind.detailKey] = id;
  const Json result = co_await Navigator::instance()->push(m_kind.detailRoute, args);
  // An empty or non-object result, or a page destroyed while the detail page was open, leaves the
  // list untouched.
  if (!self || !result.is_object() || result.empty())
    co_return;
  // The presence of an is_delete key, whatever its value, removes the entry by id.
  if (result.contains("is_delete")) {
    list()->remove(id);
  } else if (m_kind.takeReturnedMap) {
    // The detail page hands back its item; the entry keeps its place and its id.
    Json shown = result;
    // The original id is written over whatever id the returned map holds, so replace finds the
    // same row.
    shown[m_kind.idKey] = id;
    list()->replace(shown);
  }
}

QCoro::Task<void> CodeListPage::addEntry()
{
  QPointer<CodeListPage> self(this);
  // The new item's result is not read. If this page is current again afterwards, it is replaced by
  // a new page of its own route instead.
  co_await Navigator::instance()->push(m_kind.detailRoute);
  if (self && Navigator::instance()->currentPage() == self)
    Navigator::instance()->pushReplacement(m_kind.route);
}

CodeListPage *newAdCodeListPage()
{
  // Ad codes are labelled by name, keyed by "id", and keep the map their detail page returns.
  return new CodeListPage({QStringLiteral("广告和代码"), QStringLiteral("/code/web"),
                           QStringLiteral("/code/web_detail"), "code_id", "code_list", "id", QStringLiteral("新增代码"),
                           QStringLiteral("暂无代码，点击右上角新增代码。"),
                           [](const Json &entry) { return jsonText(jsonAt(entry, "name")); },
                           [](QString keyword) { return searchAdCodes(keyword); }, true});
}

CodeListPage *newLinkGroupListPage()
{
  // Link groups are labelled by their gid number and search with 0 as the first argument. Their
  // returned map is ignored, so only a deletion changes the list.
  return new CodeListPage({QStringLiteral("内链外链"), QStringLiteral("/code/link"),
                           QStringLiteral("/code/link_detail"), "gid", "link_list", "gid", QStringLiteral("新增链接组"),
                           QStringLiteral("暂无链接，点击右上角新增链接。"),
                           [](const Json &entry) { return QString::number(jsonInt(jsonAt(entry, "gid"))); },
                           [](QString keyword) { return searchLinkGroups(0, keyword); }, false});
}

} // namespace tarvik

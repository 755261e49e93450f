/*
 * Shows the websites carrying an item on top of a PagedList that the card grid pages in. The fetch
 * closure reads m_keyword whenever a page is requested, so typing only stores the text and the
 * search icon triggers reload. updateHeader is rerun on every reset, removal and insertion of rows
 * to keep the count and the header's visibility current. Removing from a site confirms, calls the
 * supplied Remove, then edits the local list and total rather than fetching again.
 */
#include "websites/carrier_sites_panel.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/icons.h"
#include "core/controls/search_field.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/paged_list.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr qint64 kSitesPerPage = 30; // as the backend pages them; only compared with `total`
} // namespace

CarrierSitesPanel::CarrierSitesPanel(Texts texts, Fetch fetch, Remove remove, QWidget *parent)
    : QWidget(parent), m_texts(std::move(texts)), m_remove(std::move(remove))
{
  // The page-size argument handed in by PagedList is ignored; only the keyword current at fetch
  // time and the page number reach the backend.
  m_sites = new PagedList(this, {"web_list", kSitesPerPage, "id", false, {}},
                          [this, fetch](qint64 page, qint64) { return fetch(m_keyword, page); });
  setAttribute(Qt::WA_StyledBackground, true);
  setObjectName(QStringLiteral("carrierSites"));
  setStyleSheet(QStringLiteral("#carrierSites { background: #F5F6F8; }"));

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);

  m_header = new QWidget;
  auto *headerColumn = new QVBoxLayout(m_header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(8);
  m_count = smallText(QString(), {.color = Colors::black54, .maxLines = 1, .onTap = {}});
  headerColumn->addWidget(m_count);
  m_search = new TextInputField(QStringLiteral("搜索已插入网站"));
  // Only stores the text; no request is sent until search() runs.
  m_search->setOnChanged([this](const QString &text) { m_keyword = text; });
  headerColumn->addWidget(tarvik::searchField(m_search, [this] { search(); },
                                              {.width = 0, .padding = QMargins(10, 6, 10, 6), .iconSize = 23}));
  column->addWidget(m_header);

  m_grid = new CardGridView({400, 0, 75, 10, QMargins(0, 0, 0, 0)});
  m_grid->setSource(m_sites);
  m_grid->setCardFactory([this](const Json &site, QWidget *) { return buildTile(site); });
  m_grid->setEmptyPlaceholder(m_texts.emptyMessage, m_texts.emptyHint);
  column->addWidget(cardScrollArea(m_grid), 1);

  // All three row signals feed the header, so the count follows reloads, paging and local removals
  // alike.
  connect(m_sites, &RecordList::rowsReset, this, &CarrierSitesPanel::updateHeader);
  connect(m_sites, &RecordList::rowRemoved, this, &CarrierSitesPanel::updateHeader);
  connect(m_sites, &RecordList::rowsInserted, this, &CarrierSitesPanel::updateHeader);
  updateHeader();
}

void CarrierSitesPanel::updateHeader()
{
  m_count->setText(m_texts.countPrefix + QString::number(m_sites->total()) + QStringLiteral("个网站"));
  // The search stays while a search is narrowing the list, so it can be widened again.
  m_header->setVisible(!m_sites->isEmpty() || !m_keyword.isEmpty());
}

void CarrierSitesPanel::showNone()
{
  // Filling an empty, loaded list with total 0 shows the empty placeholder without any request.
  m_sites->setRows(Json::array());
  m_sites->setTotal(0);
  m_sites->markLoaded();
  updateHeader();
}

QCoro::Task<bool> CarrierSitesPanel::reload()
{
  // The panel may be destroyed while the reload is awaited; the QPointer keeps updateHeader from
  // running on a deleted widget.
  QPointer<CarrierSitesPanel> self(this);
  const bool applied = co_await m_sites->reload();
  if (self)
    updateHeader();
  co_return applied;
}

QCoro::Task<void> CarrierSitesPanel::search()
{
  QPointer<CarrierSitesPanel> self(this);
  // Holds the busy state until the reload has finished.
  BusyScope busy;
  co_await reload();
}

QWidget *CarrierSitesPanel::buildTile(const Json &site)
{
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(12, 8, 8, 8);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(4);
  QStringList domains;
  // A site's domains are joined with ";" on one line of the tile.
  for (const Json &domain : jsonAt(site, "domain"))
    domains.append(jsonText(domain));
  texts->addWidget(titleText(jsonText(jsonAt(site, "title"))));
  texts->addWidget(smallText(domains.join(u';'), {.color = Colors::grey, .maxLines = 1, .onTap = {}}));
  row->addLayout(texts, 1);
  const qint64 webId = jsonInt(jsonAt(site, "id"));
  QToolButton *remove = iconButton(
      Icon{Icons::removeCircle, 14, Colors::grey}, [this, webId] { removeFromSite(webId); }, 22, m_texts.removeTooltip);
  remove->setObjectName(QStringLiteral("removeFromSite"));
  row->addWidget(remove);
  return new SelectableCard(inner, 0.5, false);
}

QCoro::Task<void> CarrierSitesPanel::removeFromSite(qint64 webId)
{
  QPointer<CarrierSitesPanel> self(this);
  ConfirmAlertOptions options;
  options.title = m_texts.removeTitle;
  options.description = m_texts.removeDescription;
  const bool confirmed = co_await Alerts::askConfirm(options);
  // A declined confirmation or a panel gone during the dialog ends here without any request.
  if (!self || !confirmed)
    co_return;
  // A failed request shows a notice toast and leaves the list unchanged.
  const Json answer = co_await runBusy(m_remove(webId), QString(), FailureToast::Notice);
  if (!self || !isSuccess(answer))
    co_return;
  // The total is read before the removal and clamped at zero afterwards; a total of 1 becomes 0,
  // and the header then hides unless a search is active.
  const qint64 total = m_sites->total();
  m_sites->remove(Json(webId));
  m_sites->setTotal(std::max<qint64>(0, total - 1));
  updateHeader();
}

} // namespace tarvik

/*
 * Shows the stored site pack groups as a grid of tickable tiles, with a leading tile for all local
 * packs and a trailing tile that adds a group. Group ticks live in a SelectionModel attached to
 * the paged group list, while the all-packs choice is a separate flag. Ticking a group clears that
 * flag, and the all-packs box clears the group ticks, so the two choices exclude each other.
 * refreshTicks pushes this state into the boxes and counts after selection or row changes, loading
 * and each dialog. "下一步" pushes "/install" with a random-pack map of the chosen group ids.
 */
#include "site_packs/site_pack_group_page.h"

#include "core/base/api_client.h"
#include "core/base/selection_model.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/icons.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/page_parts.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "site_packs/file_store.h"
#include "site_packs/site_pack_group_dialog.h"
#include "site_packs/site_pack_requests.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

qint64 groupId(const Json &group)
{
  return jsonInt(jsonAt(group, "id"));
}

QString packCountText(qint64 count)
{
  return QString::number(count) + QStringLiteral("个站包");
}

// A tile of the grid: a box and a name on the left, the pack count in the bottom-right corner
// and, for groups, an edit button in the top-right corner.
struct TileParts {
  QWidget *tile;
  LabeledCheckbox *box;
  TextLabel *count;
};

// Column 0 holds the box across all three rows. Column 1 puts the optional edit button in row 0
// and the count in row 2, and stretching row 1 pushes them into the top and bottom corners.
TileParts groupTile(const QString &name, bool ticked, qint64 count, QToolButton *edit, QWidget *parent)
{
  auto *inner = new QWidget;
  auto *grid = new QGridLayout(inner);
  grid->setContentsMargins(10, 3, 3, 3);
  grid->setSpacing(0);
  auto *box = new LabeledCheckbox(ticked, 18, titleText(name));
  grid->addWidget(box, 0, 0, 3, 1, Qt::AlignVCenter | Qt::AlignLeft);
  if (edit)
    grid->addWidget(edit, 0, 1, Qt::AlignTop | Qt::AlignRight);
  TextLabel *countLabel = smallText(packCountText(count), {.color = Colors::black54, .maxLines = 1, .onTap = {}});
  countLabel->setObjectName(QStringLiteral("packCount"));
  grid->addWidget(countLabel, 2, 1, Qt::AlignBottom | Qt::AlignRight);
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(1, 1);
  auto *card = new SelectableCard(inner, 0.5, false, QMargins(5, 5, 5, 5), parent);
  return {card, box, countLabel};
}

} // namespace

// The "base" of "Rand" is what the install page checks to treat this as the random pack and skip
// the pack file lookup. For groups 3 and 5 holding 4 and 3 packs this gives "total" 7 and "gids"
// [3, 5], or [0] while all local packs are chosen.
Json randomPackMap(qint64 total, const QList<qint64> &groupIds)
{
  Json gids = Json::array();
  for (qint64 id : groupIds)
    gids.push_back(id);
  return Json{{"md5", ""},
              {"name", "随机站包"},
              {"base", "Rand"},
              {"version", "25.07.09"},
              {"desc", "将从站包分组里面随机抽取安装相应的主题站包"},
              {"image", toStd(randomPackPictureUrl())},
              {"total", total},
              {"gids", std::move(gids)}};
}

SitePackGroupPage::SitePackGroupPage(QWidget *parent)
    : FramedPage(parent),
      m_groups(new PagedList(this, PagedList::Options{.listKey = "group_list", .pageSize = 0, .spinnerOnReload = false},
                             [](qint64, qint64) { return searchSitePackGroups(); })),
      m_ticked(new SelectionModel(this)),
      m_grid(new CardGridView(CardGridView::Geometry{
          .maxCardWidth = 300, .aspect = 3.0, .cardHeight = 0, .spacing = 0, .margins = QMargins(0, 5, 0, 0)})),
      m_count(plainText(QString(), Colors::grey, 13))
{
  setObjectName(QStringLiteral("sitePackGroupPage"));
  // A group that leaves the list leaves the ticks too.
  m_groups->attachSelection(m_ticked, false);
  connect(m_ticked, &SelectionModel::changed, this, &SitePackGroupPage::refreshTicks);
  // A row change such as an edited total alters the pack count, so it refreshes too.
  connect(m_groups, &RecordList::rowChanged, this, &SitePackGroupPage::refreshTicks);

  m_grid->setObjectName(QStringLiteral("groupGrid"));
  m_grid->setCardFactory([this](const Json &group, QWidget *parent) { return buildGroupTile(group, parent); });
  // This tile is built while m_localPacks is still empty, so it shows 0 packs until loadGroups
  // calls refreshTicks with the loaded list.
  m_grid->setLeadingTiles({buildAllPacksTile()});
  m_grid->setTrailingTiles({buildAddTile()});
  m_grid->setSource(m_groups);

  auto *content = new QWidget;
  QVBoxLayout *column = pageColumn(content);
  column->addSpacing(60);
  column->addWidget(sectionTitle(QStringLiteral("站包分组")));
  column->addWidget(m_grid);
  column->addSpacing(pageBottomBarHeight + 20);
  column->addStretch(1);
  frame()->setBody(pageScrollArea(content));

  QHBoxLayout *row = nullptr;
  QWidget *bar = pageBottomBar(QStringLiteral("groupBar"), &row);
  QPushButton *next = actionButton(QStringLiteral("下一步"), [this] { installRandomPack(); });
  next->setObjectName(QStringLiteral("nextButton"));
  row->addWidget(next);
  m_count->setObjectName(QStringLiteral("selectedCount"));
  row->addWidget(m_count);
  row->addStretch(1);
  frame()->setBottomBar(bar);
  refreshTicks();
}

void SitePackGroupPage::firstShown()
{
  loadGroups();
}

// Both requests start before either is awaited, so they run together. A failed or malformed local
// pack answer keeps the previous list.
QCoro::Task<void> SitePackGroupPage::loadGroups()
{
  QPointer<SitePackGroupPage> self(this);
  BusyScope spinner;
  QCoro::Task<bool> groups = m_groups->reload();
  QCoro::Task<Json> packs = runBusy(searchLocalSitePacks());
  co_await groups;
  const Json answer = co_await packs;
  if (!self || !isSuccess(answer) || !jsonAt(answer, "app_pack_list").is_array())
    co_return;
  m_localPacks = jsonAt(answer, "app_pack_list");
  refreshTicks();
}

QList<qint64> SitePackGroupPage::tickedGroupIds() const
{
  return m_allPacks ? QList<qint64>{0} : m_ticked->checkIds();
}

// Sums each ticked group's "total" as the current list row holds it, so groups of 4 and 3 packs
// give 7. In all-packs mode the count is the size of the local pack list instead.
qint64 SitePackGroupPage::selectedPackCount() const
{
  if (m_allPacks)
    return qint64(m_localPacks.size());
  qint64 count = 0;
  for (qint64 id : m_ticked->checkIds())
    count += jsonInt(jsonAt(m_groups->recordFor(Json(id)), "total"));
  return count;
}

QString SitePackGroupPage::countText() const
{
  return m_count->text();
}

void SitePackGroupPage::toggleAllPacks(bool ticked)
{
  m_allPacks = ticked;
  // The group ticks are cleared whichever way the all-packs box goes, so unticking it leaves
  // nothing chosen.
  m_ticked->clear();
  refreshTicks();
}

void SitePackGroupPage::toggleGroup(const Json &group, bool ticked)
{
  // Ticking or unticking a group ends the choice of every local pack.
  m_allPacks = false;
  m_ticked->setTicked(groupId(group), ticked);
  refreshTicks();
}

void SitePackGroupPage::refreshTicks()
{
  if (m_allBox)
    m_allBox->setValue(m_allPacks);
  if (m_allCount)
    m_allCount->setText(packCountText(qint64(m_localPacks.size())));
  // Only cards that already exist are touched: each card's first LabeledCheckbox is set from the
  // selection, without rebuilding any tile.
  m_grid->forEachCard([this](QWidget *card, const Json &group) {
    if (auto *box = card->findChild<LabeledCheckbox *>())
      box->setValue(m_ticked->isTicked(groupId(group)));
  });
  m_count->setText(QStringLiteral("(已选中 ") + QString::number(selectedPackCount()) + QStringLiteral(" 个站包)"));
}

QWidget *SitePackGroupPage::buildAllPacksTile()
{
  TileParts parts = groupTile(QStringLiteral("全部站包"), m_allPacks, qint64(m_localPacks.size()), nullptr, nullptr);
  parts.tile->setObjectName(QStringLiteral("allPacksTile"));
  parts.box->setOnChanged([this](bool ticked) { toggleAllPacks(ticked); });
  m_allBox = parts.box;
  m_allCount = parts.count;
  return parts.tile;
}

QWidget *SitePackGroupPage::buildGroupTile(const Json &group, QWidget *parent)
{
  // The edit button captures this list row, and openGroupDialog fetches the full group by its id.
  QToolButton *edit = iconButton(
      Icon{Icons::edit, 14, Qt::white}, [this, group] { openGroupDialog(group); }, 18, QStringLiteral("修改分组"));
  edit->setObjectName(QStringLiteral("editGroup"));
  edit->setFixedSize(18, 18);
  edit->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 5px; border: none; }")
                          .arg(colorCss(Colors::black45)));
  TileParts parts = groupTile(jsonText(jsonAt(group, "name")), m_ticked->isTicked(groupId(group)),
                              jsonInt(jsonAt(group, "total")), edit, parent);
  parts.tile->setObjectName(QStringLiteral("groupTile"));
  parts.box->setOnChanged([this, group](bool ticked) { toggleGroup(group, ticked); });
  return parts.tile;
}

QWidget *SitePackGroupPage::buildAddTile()
{
  QWidget *tile = addTile(QStringLiteral("添加分组"), [this] { openGroupDialog(std::nullopt); });
  tile->setObjectName(QStringLiteral("addGroupTile"));
  return tile;
}

void SitePackGroupPage::installRandomPack()
{
  const qint64 count = selectedPackCount();
  // A zero count blocks the step, for example ticked groups whose totals are all 0, or all-packs
  // mode with no local packs.
  if (count < 1) {
    showNoticeToast(QStringLiteral("请先勾选站包分组"));
    return;
  }
  Navigator::instance()->push(QStringLiteral("/install"), randomPackMap(count, tickedGroupIds()));
}

QCoro::Task<void> SitePackGroupPage::openGroupDialog(std::optional<Json> group)
{
  QPointer<SitePackGroupPage> self(this);
  Json edited = newSitePackGroup();
  // An existing group is fetched by id before the dialog opens, and a failed fetch opens no
  // dialog.
  if (group) {
    const Json answer = co_await runBusy(getSitePackGroup(groupId(*group)), QString(), FailureToast::Notice);
    if (!isSuccess(answer) || !self)
      co_return;
    edited = jsonAt(answer, "group");
  }
  // The delete question names the group as the list shows it, not as it was fetched.
  const QString listedName = group ? jsonText(jsonAt(*group, "name")) : QString();
  auto *dialog = new SitePackGroupDialog(edited, m_localPacks, !group, listedName);
  const std::optional<Json> result = co_await showDialog(dialog);
  // A cancelled dialog, a closed page or a non-object answer changes nothing.
  if (!self || !result || !result->is_object())
    co_return;
  if (result->contains("is_del")) {
    // Only an existing group can be removed, by the id of its list row.
    if (group)
      m_groups->remove(jsonAt(*group, "id"));
  } else {
    // Only id, name and total are kept. An edited group replaces its row; a new group, or an
    // edited one that replace cannot find, is appended.
    const Json saved{
        {"id", jsonAt(*result, "id")}, {"name", jsonAt(*result, "name")}, {"total", jsonAt(*result, "total")}};
    if (!group || !m_groups->replace(saved))
      m_groups->append(saved);
  }
  // Totals may have changed, so the selected count is computed again.
  refreshTicks();
}

} // namespace tarvik

/*
 * Shows the website groups as a grid of cards, all fetched by one searchSiteGroups request, read
 * under "group_list" with page size 0. buildCard makes a card for each new record, and updateCard
 * rewrites its name and count in place, finding them by object name. Tapping a card pushes
 * "/site/web" with the group's id and name. The add button and the edit link go through
 * CardListPage's addNamed and editNamed, using the NamedRecord from namedGroup.
 */
#include "websites/site_group_page.h"

#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/icons.h"
#include "core/controls/looks.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_label.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "websites/site_tool_requests.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Used both when a card is built and when it is updated, so both show the same wording, e.g.
// total_web 12 gives "站点数： 12".
QString countText(const Json &group)
{
  return QStringLiteral("站点数： ") + QString::number(jsonInt(jsonAt(group, "total_web")));
}

} // namespace

// Fetched once; coming back from a group's websites shows the grid as it was.
SiteGroupPage::SiteGroupPage(QWidget *parent)
    : CardListPage(
          PagedList::Options{.listKey = "group_list", .pageSize = 0}, [](qint64, qint64) { return searchSiteGroups(); },
          CardGridView::Geometry{.maxCardWidth = 300, .aspect = 0, .cardHeight = 80, .spacing = 0}, parent)
{
  frame()->setTitle(QStringLiteral("网站分组"));

  QWidget *add = accentAddButton(QStringLiteral("addSiteGroup"), {}, [this] { addSiteGroup(); });
  frame()->setActions({add});

  // The factory runs for records that have no card yet, and the updater for cards that already
  // exist. Both must agree on the object names "groupName" and "groupCount".
  grid()->setCardFactory([this](const Json &group, QWidget *parent) { return buildCard(group, parent); });
  grid()->setCardUpdater([this](QWidget *card, const Json &group) { updateCard(card, group); });
}

QWidget *SiteGroupPage::buildCard(const Json &group, QWidget *parent)
{
  auto *inner = new QWidget;
  auto *row = new QHBoxLayout(inner);
  row->setContentsMargins(15, 0, 15, 0);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(8);
  texts->addStretch(1);
  TextLabel *name = titleText(jsonText(jsonAt(group, "name")));
  // updateCard finds this label by its object name, so renaming it here stops the card from
  // updating.
  name->setObjectName(QStringLiteral("groupName"));
  texts->addWidget(name);
  TextLabel *count = smallText(countText(group), {.color = Colors::grey, .maxLines = 1, .onTap = {}});
  count->setObjectName(QStringLiteral("groupCount"));
  texts->addWidget(count);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  // Only the id is captured by the handlers below. Each handler looks the record up again through
  // recordFor, so it acts on the latest name rather than the one the card was built with.
  const qint64 id = jsonInt(jsonAt(group, "id"));
  // The default group (and anything below it) keeps its name and cannot be deleted.
  if (id > 1) {
    QWidget *edit = iconLabelLink(
        Icon{Icons::edit, 14, {}}, [this, id] { editSiteGroup(list()->recordFor(Json(id))); }, QStringLiteral("编辑"),
        Colors::accent, 2, true);
    edit->setObjectName(QStringLiteral("editSiteGroup"));
    edit->setToolTip(QStringLiteral("修改分组名称"));
    row->addWidget(edit, 0, Qt::AlignVCenter);
  }
  // 0.5 is the unselected border width, the same value the import dialog gives its server cards
  // that are not chosen.
  auto *card = new SelectableCard(inner, 0.5, false, {}, parent);
  connect(card, &SelectableCard::clicked, this, [this, id] { openGroupSites(list()->recordFor(Json(id))); });
  return card;
}

void SiteGroupPage::updateCard(QWidget *card, const Json &group)
{
  if (auto *name = card->findChild<TextLabel *>(QStringLiteral("groupName")))
    name->setText(jsonText(jsonAt(group, "name")));
  if (auto *count = card->findChild<TextLabel *>(QStringLiteral("groupCount")))
    count->setText(countText(group));
}

// A lookup that yields anything but an object opens nothing.
void SiteGroupPage::openGroupSites(const Json &group)
{
  if (!group.is_object())
    return;
  // SiteListPage takes "title" from these args as its page title, and "gid" as the group filter.
  Navigator::instance()->push(QStringLiteral("/site/web"), Json{{"gid", jsonInt(jsonAt(group, "id"))},
                                                                {"title", toStd(jsonText(jsonAt(group, "name")))}});
}

CardListPage::NamedRecord SiteGroupPage::namedGroup()
{
  // The same save function serves adding and renaming. When no id is given, as when adding, it
  // sends 0 in place of a group id.
  return {.kind = QStringLiteral("分组"),
          .save = [](QString name, std::optional<qint64> id) { return saveSiteGroup(std::move(name), id.value_or(0)); },
          .remove = [](qint64 id) { return deleteSiteGroup(id); },
          .recordKey = "group"};
}

QCoro::Task<void> SiteGroupPage::addSiteGroup()
{
  return addNamed(namedGroup());
}

QCoro::Task<void> SiteGroupPage::editSiteGroup(Json group)
{
  // Only the id is read from the record; editNamed works from that id.
  return editNamed(jsonInt(jsonAt(group, "id")), namedGroup());
}

} // namespace tarvik

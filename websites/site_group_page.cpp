#include "websites/site_group_page.h"

#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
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

constexpr uint kAddIcon = 0xE145;
constexpr uint kEditIcon = 0xE3C9;

QString countText(const Json &group)
{
  return QStringLiteral("站点数： ") + QString::number(jsonInt(jsonAt(group, "total_web")));
}

} // namespace

SiteGroupPage::SiteGroupPage(QWidget *parent) : QWidget(parent), m_frame(new PageFrame(this))
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
  m_frame->setTitle(QStringLiteral("网站分组"));

  QWidget *add = iconTextButton(plainText(QStringLiteral("新增"), Qt::white, 13, QFont::Bold), [this] { addSiteGroup(); },
                                iconLabel(Icon{kAddIcon, 16, Qt::white}), QMargins(12, 6, 10, 6), {}, 4);
  add->setObjectName(QStringLiteral("addSiteGroup"));
  add->setStyleSheet(QStringLiteral("#addSiteGroup { background: %1; border-radius: 4px; }").arg(colorCss(Colors::accent)));
  add->setAttribute(Qt::WA_StyledBackground, true);
  m_frame->setActions({add});

  m_groups = new PagedList(this, PagedList::Options{"group_list", 0, "id", true, {}},
                           [](qint64, qint64) { return searchSiteGroups(); });
  m_grid = new CardGridView(CardGridView::Geometry{300, 0, 80, 0, {}});
  m_grid->setSource(m_groups);
  m_grid->setCardFactory([this](const Json &group, QWidget *parent) { return buildCard(group, parent); });
  m_grid->setCardUpdater([this](QWidget *card, const Json &group) { updateCard(card, group); });
  m_frame->setBody(cardScrollArea(m_grid));
}

void SiteGroupPage::showEvent(QShowEvent *event)
{
  QWidget::showEvent(event);
  // Fetched once; coming back from a group's websites shows the grid as it was.
  if (!m_loaded) {
    m_loaded = true;
    m_groups->reload();
  }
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
  name->setObjectName(QStringLiteral("groupName"));
  texts->addWidget(name);
  TextLabel *count = smallText(countText(group), {.color = Colors::grey, .maxLines = 1, .onTap = {}});
  count->setObjectName(QStringLiteral("groupCount"));
  texts->addWidget(count);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  const qint64 id = jsonInt(jsonAt(group, "id"));
  // The default group (and anything below it) keeps its name and cannot be deleted.
  if (id > 1) {
    QWidget *edit = iconLabelLink(Icon{kEditIcon, 14, {}}, [this, id] { editSiteGroup(m_groups->recordFor(Json(id))); },
                                  QStringLiteral("编辑"), Colors::accent, 2, true);
    edit->setObjectName(QStringLiteral("editSiteGroup"));
    edit->setToolTip(QStringLiteral("修改分组名称"));
    row->addWidget(edit, 0, Qt::AlignVCenter);
  }
  auto *card = new SelectableCard(inner, 0.5, false, {}, parent);
  connect(card, &SelectableCard::clicked, this, [this, id] { openGroupSites(m_groups->recordFor(Json(id))); });
  return card;
}

void SiteGroupPage::updateCard(QWidget *card, const Json &group)
{
  if (auto *name = card->findChild<TextLabel *>(QStringLiteral("groupName")))
    name->setText(jsonText(jsonAt(group, "name")));
  if (auto *count = card->findChild<TextLabel *>(QStringLiteral("groupCount")))
    count->setText(countText(group));
}

void SiteGroupPage::openGroupSites(const Json &group)
{
  if (!group.is_object())
    return;
  Navigator::instance()->push(QStringLiteral("/site/web"),
                              Json{{"gid", jsonInt(jsonAt(group, "id"))}, {"title", toStd(jsonText(jsonAt(group, "name")))}});
}

QCoro::Task<void> SiteGroupPage::addSiteGroup()
{
  QPointer<SiteGroupPage> self(this);
  const std::optional<Json> named = co_await DialogLauncher::showNameEditDialog(QStringLiteral("分组"));
  if (!named || !self)
    co_return;
  const std::optional<Json> answer = co_await runAction(saveSiteGroup(jsonText(jsonAt(*named, "value"))));
  if (answer && self)
    self->m_groups->append(jsonAt(*answer, "group"));
}

QCoro::Task<void> SiteGroupPage::editSiteGroup(Json group)
{
  QPointer<SiteGroupPage> self(this);
  const qint64 id = jsonInt(jsonAt(group, "id"));
  const std::optional<Json> named = co_await DialogLauncher::showNameEditDialog(QStringLiteral("分组"), jsonText(jsonAt(group, "name")));
  if (!named || !self)
    co_return;
  if (!named->contains("is_del")) {
    const std::optional<Json> answer = co_await runAction(saveSiteGroup(jsonText(jsonAt(*named, "value")), id));
    if (answer && self)
      self->m_groups->replace(jsonAt(*answer, "group"));
    co_return;
  }
  const std::optional<Json> deleted = co_await runAction(deleteSiteGroup(id));
  if (deleted && self)
    self->m_groups->remove(Json(id));
}

} // namespace tarvik

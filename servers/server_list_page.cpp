/*
 * Builds the servers page on SelectionListPage: a paged list keyed "host_list" whose loader
 * searches with the last submitted keyword, a single-column card grid, a search field with key and
 * add actions, and a bottom bar whose delete action removes the ticked servers. Each card's
 * signals are routed to page methods, and adding or editing goes through the edit dialog, so only
 * the record the dialog returns is prepended to the list or replaces a row. Panel login and
 * brute-force protection first pass passPanelGate, which refetches a server whose panel still
 * reads as installing. Bulk deletion snapshots the selection after confirmation and deletes one
 * server per request.
 */
#include "servers/server_list_page.h"

#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "servers/brute_force_dialog.h"
#include "servers/bt_panel_dialogs.h"
#include "servers/live_status_view.h"
#include "servers/server_card.h"
#include "servers/server_edit_dialog.h"
#include "servers/server_requests.h"

#include <QPointer>
#include <QPushButton>

namespace tarvik {

namespace {
constexpr int BottomBarHeight = 52;
// The box with its search button inside: as wide as the box and the button beside it were.
constexpr int SearchWidth = 255;

// A bt_status of 0 or -1 counts as installing; a record without bt_status reads as 1, so it is
// never taken as installing.
bool isInstalling(const Json &record)
{
  const qint64 status = jsonInt(jsonAt(record, "bt_status"), 1);
  return status == 0 || status == -1;
}

qint64 serverIdOf(const Json &record)
{
  return jsonInt(jsonAt(record, "id"));
}
} // namespace

// The loader ignores its two numeric arguments and always searches with m_keyword, which is empty
// until a search is submitted.
ServerListPage::ServerListPage(QWidget *parent)
    : SelectionListPage(
          PagedList::Options{.listKey = "host_list"}, [this](qint64, qint64) { return searchServers(m_keyword); },
          // One full-width column of cards of one height; the bottom bar lies over
          // the list's end, which leaves room for it.
          CardGridView::Geometry{.maxCardWidth = 0,
                                 .aspect = 0,
                                 .cardHeight = ServerCard::Height,
                                 .spacing = 8,
                                 .margins = QMargins(0, 0, 10, BottomBarHeight)},
          parent)
{
  // Deleted servers leave the selection; a search keeps it, as the operator ticked it.
  setSelection(new SelectionModel(this), QStringLiteral("暂无服务器，不支持全选。"));
  servers()->attachSelection(selection(), false);
  connect(selection(), &SelectionModel::changed, this, &ServerListPage::showSelection);
  // deleteServers emits deletingChanged around its loop, so the delete button stays disabled for
  // the whole bulk deletion.
  connect(this, &CardListPage::deletingChanged, this, [this](bool deleting) { m_deleteButton->setEnabled(!deleting); });

  frame()->setTitle(QStringLiteral("服务器"));
  frame()->setHideBackButton(true);
  frame()->setActions(buildActions());
  buildBottomBar();
  setUpGrid();
}

QList<QWidget *> ServerListPage::buildActions()
{
  TextInputField *search = makeSearchField(QStringLiteral("搜索服务器IP、别名..."), [this] { searchServerList(); },
                                           {.width = SearchWidth, .padding = QMargins(12, 12, 12, 12)});

  const auto labelled = [](uint icon, const QString &text, const QString &tooltip, std::function<void()> onTap) {
    return iconTextButton(iconLabel(Icon{icon, 20, {}}), std::move(onTap), plainText(text, Colors::accent, 14),
                          QMargins(6, 4, 6, 4), tooltip, 4);
  };
  QWidget *keys = labelled(Icons::key, QStringLiteral("密钥"), QStringLiteral("RSA密钥"),
                           [] { Navigator::instance()->push(QStringLiteral("/site/rsa")); });
  QWidget *add = labelled(Icons::add, QStringLiteral("新增"), QStringLiteral("添加服务器"), [this] { addServer(); });
  return {search, keys, add};
}

void ServerListPage::setUpGrid()
{
  grid()->setEmptyPlaceholder(QStringLiteral("您还没有添加服务器"),
                              QStringLiteral("请点击右上角的\"+\"，添加服务器！"));
  grid()->setCountText([](const RecordList &list) {
    return QStringLiteral("共发现 ") + QString::number(list.size()) + QStringLiteral(" 台服务器");
  });
  grid()->setCardFactory([this](const Json &record, QWidget *parent) { return makeCard(record, parent); });
  grid()->setCardUpdater([](QWidget *card, const Json &record) { static_cast<ServerCard *>(card)->setRecord(record); });
}

void ServerListPage::buildBottomBar()
{
  SelectionListPage::buildBottomBar({.height = BottomBarHeight, .spacing = 16});
  m_deleteButton = addBarAction(Bar::Selection, QStringLiteral("删除"), QString(), [this] { deleteSelected(); });
}

QWidget *ServerListPage::makeCard(const Json &record, QWidget *parent)
{
  // The card starts with the tick the selection model holds for its id, so a card made after
  // ticking shows the current state.
  auto *card = new ServerCard(record, selection()->isTicked(serverIdOf(record)), listScrollSwitch(grid()), parent);
  connect(card, &ServerCard::tickChanged, selection(), &SelectionModel::setTicked);
  connect(card, &ServerCard::openSitesRequested, this, &ServerListPage::openServerSites);
  connect(card, &ServerCard::panelRequested, this, [this](qint64 id) { openServerPanel(id); });
  connect(card, &ServerCard::bruteForceRequested, this, [this](qint64 id) { openBruteForceProtection(id); });
  connect(card, &ServerCard::editRequested, this, [this](qint64 id) { editServer(id); });
  connect(card, &ServerCard::deleteRequested, this, [this](qint64 id) { deleteOneServer(id); });
  return card;
}

// Runs on every selection change and re-reads each card's tick from the model, so the cards always
// mirror the model rather than their own state.
void ServerListPage::showSelection()
{
  grid()->forEachCard([this](QWidget *card, const Json &record) {
    static_cast<ServerCard *>(card)->setTicked(selection()->isTicked(serverIdOf(record)));
  });
}

bool ServerListPage::listScrollable() const
{
  return grid()->isScrollable();
}

ServerCard *ServerListPage::cardFor(qint64 id) const
{
  return qobject_cast<ServerCard *>(grid()->cardFor(Json(id)));
}

QCoro::Task<void> ServerListPage::loadServers()
{
  co_await servers()->reload();
}

QCoro::Task<void> ServerListPage::searchServerList()
{
  // An empty box is refused with a toast; m_keyword keeps its previous value and the list is not
  // reloaded.
  if (typedSearch().isEmpty()) {
    showNoticeToast(QStringLiteral("请输入服务器IP或别名"));
    co_return;
  }
  // Set before the reload because the list's loader reads m_keyword to run the search.
  m_keyword = typedSearch();
  co_await servers()->reload();
}

QCoro::Task<void> ServerListPage::addServer()
{
  // Prepend puts a newly added server first in the list.
  return takeSaved(showServerEditDialog(this), Saved::Prepend);
}

QCoro::Task<void> ServerListPage::editServer(qint64 id)
{
  // The dialog edits its own copy; the list changes only with the record the backend saved.
  return editListed(Json(id), [this](const Json &record) { return showServerEditDialog(this, record); });
}

QCoro::Task<bool> ServerListPage::deleteOneServer(qint64 id)
{
  // The confirmation names the server and its sites, e.g. a record shown as "web1" gives
  // "服务器web1及网站", and the deletion itself is deleteServer(id).
  return deleteListed(Json(id), {[](const Json &record) {
                                   return QStringLiteral("服务器") + serverDisplayName(record) +
                                          QStringLiteral("及网站");
                                 },
                                 [id] { return deleteServer(id); }, false});
}

QCoro::Task<void> ServerListPage::deleteSelected()
{
  if (selection()->isEmpty()) {
    showNoticeToast(QStringLiteral("请勾选需要删除的服务器"));
    co_return;
  }
  // The page can be destroyed while the confirmation is open, so it is checked again after the
  // await.
  QPointer<ServerListPage> self(this);
  std::optional<ActionGate::Ticket> deleting =
      co_await confirmDeletion(deletionGate(), QStringLiteral("所选服务器及网站"));
  if (!deleting || !self)
    co_return;
  // What was ticked when the operator confirmed, in list order: ticking meanwhile, or a server
  // added meanwhile, changes nothing about what is deleted.
  const SelectionSnapshot chosen = selection()->snapshot();
  QList<qint64> ids;
  for (const Json &record : servers()->rows())
    if (chosen.selects(serverIdOf(record)))
      ids.append(serverIdOf(record));
  co_await deleteServers(std::move(ids));
}

QCoro::Task<void> ServerListPage::deleteServers(QList<qint64> ids)
{
  // Each request is awaited before the next, so for ids [3, 5, 8] with 5 failing, 3 leaves the
  // list while 5 and 8 stay listed and deletingChanged(false) is still emitted; if the page is
  // gone, it returns without emitting.
  QPointer<ServerListPage> self(this);
  emit deletingChanged(true);
  for (const qint64 id : ids) {
    const std::optional<Json> deleted = co_await runQuietly(deleteServer(id));
    if (!self)
      co_return;
    if (!deleted)
      break; // the servers deleted so far stay deleted
    servers()->remove(Json(id));
  }
  emit deletingChanged(false);
}

// An id not in the list gives nothing; a listed record that is not installing is returned as it
// is, without a request.
QCoro::Task<std::optional<Json>> ServerListPage::passPanelGate(qint64 id)
{
  const Json record = servers()->recordFor(Json(id));
  if (!record.is_object())
    co_return std::nullopt;
  if (!isInstalling(record))
    co_return record;
  QPointer<ServerListPage> self(this);
  const std::optional<Json> answer = co_await runAction(getServer(id));
  if (!self || !answer)
    co_return std::nullopt;
  const Json &host = jsonAt(*answer, "host");
  // The freshly fetched host decides: still installing gives a toast and nothing, otherwise it
  // replaces the listed row and is returned.
  if (isInstalling(host)) {
    showNoticeToast(QStringLiteral("正在安装，请稍等。"));
    co_return std::nullopt;
  }
  servers()->replace(host);
  co_return host;
}

QCoro::Task<void> ServerListPage::openServerPanel(qint64 id)
{
  QPointer<ServerListPage> self(this);
  const std::optional<Json> record = co_await passPanelGate(id);
  if (!self || !record)
    co_return;
  co_await showBtPanelLoginDialog(this, serverIdOf(*record));
}

QCoro::Task<void> ServerListPage::openBruteForceProtection(qint64 id)
{
  QPointer<ServerListPage> self(this);
  const std::optional<Json> record = co_await passPanelGate(id);
  if (!self || !record)
    co_return;
  // Only a dialog result that is present changes the record.
  const std::optional<Json> applied = co_await showBruteForceProtectionDialog(this, *record);
  if (!self || !applied)
    co_return;
  // What the backend accepted becomes the record's settings; a cancelled dialog changes nothing.
  Json updated = servers()->recordFor(Json(id));
  if (!updated.is_object())
    co_return;
  // A missing or non-object config is replaced by an empty object so fail2Ban can be set inside
  // it.
  if (!updated["config"].is_object())
    updated["config"] = Json::object();
  updated["config"]["fail2Ban"] = *applied;
  servers()->replace(updated);
}

void ServerListPage::openServerSites(qint64 id)
{
  // An unlisted id does nothing; otherwise the sites page gets the host id and the server's
  // display name as its title.
  const Json record = servers()->recordFor(Json(id));
  if (!record.is_object())
    return;
  Navigator::instance()->push(QStringLiteral("/site/web"),
                              Json{{"host_id", id}, {"title", toStd(serverDisplayName(record))}});
}

} // namespace tarvik

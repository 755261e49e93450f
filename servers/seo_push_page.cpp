/*
 * Lists SEO push tasks as cards and runs each card's actions. Adding and renaming go through
 * CardListPage's named-record flow; the other actions start or stop pushing, choose sites,
 * configure Bing, or open the log page. Each action finds its task by id in the page's list, and
 * after its awaits checks through a QPointer that the page still exists before using it.
 * Successful saves put the backend's returned `seo` record back into the list, where the card
 * updater refreshes the existing card in place.
 */
#include "servers/seo_push_page.h"

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_host.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "servers/bing_config_dialog.h"
#include "servers/seo_logic.h"
#include "servers/seo_requests.h"
#include "servers/seo_task_card.h"
#include "servers/site_selection_dialog.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

const CardGridView::Geometry kGeometry{
    .maxCardWidth = 400, .aspect = 3.8, .cardHeight = 0, .spacing = 0, .margins = QMargins(0, 5, 10, 50)};

} // namespace

SeoPushPage::SeoPushPage(QWidget *parent)
    : CardListPage(
          PagedList::Options{.listKey = "seo_list", .pageSize = 0}, [](qint64, qint64) { return searchSeoPushTasks(); },
          kGeometry, parent)
{
  setObjectName(QStringLiteral("seoPushPage"));
  frame()->setTitle(QStringLiteral("SEO自动推送"));

  QWidget *add =
      accentAddButton(QStringLiteral("addSeoTask"), QStringLiteral("新增SEO推送任务"), [this] { addSeoPushTask(); });
  frame()->setActions({add});

  // The callbacks capture the page and are copied into each card, which calls them with its own
  // task's id.
  SeoTaskCard::Actions actions;
  actions.openLog = [this](qint64 id) { openSeoPushLog(id); };
  actions.edit = [this](qint64 id) { editSeoPushTask(id); };
  actions.chooseSites = [this](qint64 id) { chooseSeoPushSites(id); };
  actions.configureBing = [this](qint64 id) { configureBing(id); };
  actions.togglePush = [this](qint64 id) { toggleSeoPush(id); };
  grid()->setObjectName(QStringLiteral("seoTaskGrid"));
  grid()->setCardFactory(
      [actions](const Json &task, QWidget *parent) { return new SeoTaskCard(task, actions, parent); });
  // When a record is replaced, its existing card takes the new task instead of being rebuilt; a
  // widget of another type is left as it is.
  grid()->setCardUpdater([](QWidget *card, const Json &task) {
    if (auto *taskCard = qobject_cast<SeoTaskCard *>(card))
      taskCard->setTask(task);
  });
  grid()->setEmptyPlaceholder(QStringLiteral("暂无SEO推送任务，点击右上角新增。"));
}

SeoTaskCard *SeoPushPage::cardFor(qint64 id) const
{
  return qobject_cast<SeoTaskCard *>(grid()->cardFor(Json(id)));
}

Json SeoPushPage::task(qint64 id) const
{
  return list()->recordFor(Json(id));
}

void SeoPushPage::replaceTask(const Json &answer)
{
  // An answer without an object under `seo` leaves the list unchanged.
  const Json &saved = jsonAt(answer, "seo");
  if (saved.is_object())
    list()->replace(saved);
}

CardListPage::NamedRecord SeoPushPage::namedTask() const
{
  return {.kind = QStringLiteral("任务"),
          .save =
              [](QString name, std::optional<qint64> id) {
                // Only the name is sent; a new task goes with id 0.
                return saveSeoPushTask(Json{{"name", toStd(name)}}, id.value_or(0));
              },
          .remove = [](qint64 id) { return deleteSeoPushTask(id); },
          .recordKey = "seo",
          .failureToast = FailureToast::Notice};
}

QCoro::Task<void> SeoPushPage::addSeoPushTask()
{
  return addNamed(namedTask());
}

QCoro::Task<void> SeoPushPage::editSeoPushTask(qint64 id)
{
  return editNamed(id, namedTask());
}

QCoro::Task<void> SeoPushPage::toggleSeoPush(qint64 id)
{
  // The page may be destroyed while the request runs; the pointer turns null then.
  QPointer<SeoPushPage> self(this);
  const Json entry = task(id);
  // The checks run before any request, sites first: a task with neither sites nor a Bing account
  // is asked to choose sites.
  if (!seoTaskHasSites(entry)) {
    showNoticeToast(QStringLiteral("请先指定网站"));
    co_return;
  }
  if (jsonInt(jsonAt(entry, "bing_id")) <= 0) {
    showNoticeToast(QStringLiteral("请先配置必应"));
    co_return;
  }
  const bool running = jsonBool(jsonAt(entry, "auto_push"));
  // The request asks for the opposite of the listed state: "stop" when the task pushes, "start"
  // otherwise.
  Json fields{{"auto_push", running ? "stop" : "start"}};
  const Json answer =
      co_await runBusy(saveSeoPushTask(std::move(fields), id),
                       running ? QStringLiteral("正在停止任务") : QStringLiteral("正在开启任务"), FailureToast::Notice);
  if (self && isSuccess(answer))
    replaceTask(answer);
}

QCoro::Task<void> SeoPushPage::openSeoPushLog(qint64 id)
{
  QPointer<SeoPushPage> self(this);
  // The task record goes to the log page as its route argument.
  co_await Navigator::instance()->push(QStringLiteral("/site/seo_detail"), task(id));
  if (!self)
    co_return;
  // The log was read: the warning goes on screen (the backend decides when to set it again).
  Json entry = task(id);
  if (entry.is_object() && jsonBool(jsonAt(entry, "warn"))) {
    // Only the local copy changes; nothing is sent.
    entry["warn"] = false;
    list()->replace(entry);
  }
}

QCoro::Task<void> SeoPushPage::chooseSeoPushSites(qint64 id)
{
  QPointer<SeoPushPage> self(this);
  const std::optional<Json> chosen = co_await showSiteSelectionDialog(jsonAt(task(id), "web_filter"));
  if (!self || !chosen)
    co_return;
  // The running state is read after the dialog closes, from the list as it is then.
  if (jsonBool(jsonAt(task(id), "auto_push"))) {
    showNoticeToast(QStringLiteral("修改指定网站，请先停止推送任务。"));
    co_return;
  }
  // The chosen map is sent as JSON text, not as a nested object.
  Json fields{{"web_filter", chosen->dump()}};
  const Json answer = co_await runBusy(saveSeoPushTask(std::move(fields), id), {}, FailureToast::Notice);
  if (self && isSuccess(answer))
    replaceTask(answer);
}

QCoro::Task<void> SeoPushPage::configureBing(qint64 id)
{
  QPointer<SeoPushPage> self(this);
  Json entry = task(id);
  QString storedCookies;
  // Only a task with a Bing account (id above 0) looks up its username and stored cookies.
  if (const qint64 account = jsonInt(jsonAt(entry, "bing_id")); account > 0) {
    // A failed lookup opens the form without the account (its message is shown).
    const Json answer = co_await runBusy(getSeoAccount(account));
    if (!self)
      co_return;
    if (isSuccess(answer)) {
      // The task is read again after the await, since the list may have changed meanwhile.
      entry = task(id);
      entry["username"] = jsonAt(jsonAt(answer, "account"), "username");
      storedCookies = jsonText(jsonAt(jsonAt(answer, "account"), "cookies"));
    }
  }
  auto *dialog = new BingConfigDialog(entry, storedCookies);
  const std::optional<Json> saved = co_await showDialog(dialog);
  // The dialog's result replaces the record only when it is an object.
  if (self && saved && saved->is_object())
    list()->replace(*saved);
}

} // namespace tarvik

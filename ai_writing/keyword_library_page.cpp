/*
 * Shows the keyword libraries as a grid of cards fed by searchKeywordGroups and keeps them
 * current. After the first load, a PageRefresher polls getKeywordGroupTasks every 5 seconds and
 * merges each task's msg and day_written into the listed record. The card links open the name
 * form, the writing options, the publish setting and the scheduled-writing switch. Each link works
 * on a copy of the listed record, saves it through saveKeywordGroup, and replaces the listed
 * record from the backend's answer. Publish settings and scheduled writing both need write
 * settings first, and scheduled writing also needs a publish setting.
 */
#include "ai_writing/keyword_library_page.h"

#include "ai_writing/keyword_dialogs.h"
#include "ai_writing/keyword_library_form_dialog.h"
#include "ai_writing/keyword_requests.h"
#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/card_grid.h"
#include "core/controls/form_parts.h"
#include "core/controls/looks.h"
#include "core/controls/overlay.h"
#include "core/controls/search_field.h"
#include "core/controls/selectable_card.h"
#include "core/controls/tap_area.h"
#include "core/controls/task_spinner.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/page_refresher.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr auto kPollInterval = std::chrono::seconds(5);
constexpr uint kEditIcon = 0xE254;
constexpr uint kScriptIcon = 0xE8B8;  // settings
constexpr uint kPublishIcon = 0xE80D; // share
constexpr uint kStartIcon = 0xE037;   // play_arrow
constexpr uint kStopIcon = 0xE047;    // stop
const QColor kGreen = QColor::fromRgb(0x4C, 0xAF, 0x50);

// Settings are stored in the record as JSON text, and this parses one of them. Empty text,
// unparsable text and a non-object all give null, because parse is called with exceptions turned
// off.
Json parsedSetting(const Json &library, const char *key)
{
  const QString text = jsonText(jsonAt(library, key));
  if (text.isEmpty())
    return nullptr;
  Json parsed = Json::parse(text.toStdString(), nullptr, false);
  return parsed.is_object() ? parsed : Json(nullptr);
}

// Only checks that the text is non-empty and does not parse it, so a malformed setting still
// counts as set.
bool hasSetting(const Json &library, const char *key)
{
  return !jsonText(jsonAt(library, key)).isEmpty();
}

QWidget *link(uint icon, const QString &label, const QString &tooltip, const QColor &color, std::function<void()> onTap)
{
  // The label is also the object name, so each link can be found by its visible text.
  QWidget *widget = iconLabelLink(Icon{icon, 14, color}, std::move(onTap), label, color, 3);
  widget->setToolTip(tooltip);
  widget->setObjectName(label);
  return widget;
}

} // namespace

QString KeywordLibraryListPage::writtenLine(const Json &library)
{
  // Example: with auto_write on, a publish cron max of 20 and day_written 3, the line reads
  // "今日已完成3/20个关键词". Without a parsable publish setting, the maximum shows as 0.
  if (!jsonBool(jsonAt(library, "auto_write")))
    return {};
  const Json publish = parsedSetting(library, "publish");
  const qint64 max = publish.is_object() ? jsonInt(jsonAt(jsonAt(publish, "cron"), "max")) : 0;
  return QStringLiteral("今日已完成%1/%2个关键词").arg(jsonInt(jsonAt(library, "day_written"))).arg(max);
}

KeywordLibraryListPage::KeywordLibraryListPage(QWidget *parent)
    : CardListPage(
          {.listKey = "group_list", .pageSize = 0, .idKey = "id"}, [](qint64, qint64) { return searchKeywordGroups(); },
          {.maxCardWidth = 800, .aspect = 0, .cardHeight = 90, .spacing = 12, .margins = QMargins(0, 0, 10, 10)},
          parent)
{
  frame()->setTitle(QStringLiteral("关键词库"));
  frame()->setHideBackButton(true);
  m_searchField = tarvik::searchField(new TextInputField(QStringLiteral("搜索关键词...")), [this] { pressSearch(); });
  // The typed text is kept as it changes, and pressSearch uses the last value.
  m_searchField->setOnChanged([this](const QString &text) { m_searchText = text; });
  QWidget *create = accentAddButton(
      QStringLiteral("createLibrary"), QStringLiteral("创建词库"), [this] { createLibrary(); }, QStringLiteral("创建"));
  frame()->setActions({m_searchField, create});
  grid()->setEmptyPlaceholder(QStringLiteral("暂无关键词库，点击右上角创建词库。"));
  grid()->setCardFactory([this](const Json &library, QWidget *parent) { return buildCard(library, parent); });
  // The QPointer lets a tick that comes after the page is gone run an empty task instead of
  // polling.
  m_refresher = new PageRefresher(this, kPollInterval, [self = QPointer<KeywordLibraryListPage>(this)] {
    return self ? self->pollTasks() : []() -> QCoro::Task<void> { co_return; }();
  });
}

void KeywordLibraryListPage::firstShown()
{
  start(); // the first load starts the poll as well
}

QCoro::Task<void> KeywordLibraryListPage::start()
{
  QPointer<KeywordLibraryListPage> self(this);
  co_await load();
  if (self)
    self->m_refresher->start(); // also after a failed load: a later tick only updates listed libraries
}

QCoro::Task<void> KeywordLibraryListPage::pollTasks()
{
  QPointer<KeywordLibraryListPage> self(this);
  const Json answer = co_await getKeywordGroupTasks();
  if (!self)
    co_return;
  if (!self->m_refresher->takeAnswer(answer)) // a failing poll says so once
    co_return;
  const Json &tasks = jsonAt(answer, "task_list");
  // task_list maps each library's id, as text, to that library's task, for example {"12": {"msg":
  // ..., "day_written": 3}}.
  if (!tasks.is_object())
    co_return;
  PagedList *libraries = self->list();
  // Only libraries already listed are updated; tasks for other ids are ignored.
  for (int i = 0; i < libraries->size(); ++i) {
    Json library = libraries->at(i);
    const std::string key = std::to_string(jsonInt(jsonAt(library, "id")));
    if (!tasks.contains(key))
      continue;
    library["msg"] = jsonAt(tasks[key], "msg");
    library["day_written"] = jsonInt(jsonAt(tasks[key], "day_written"));
    // Replacing only on a real change keeps unchanged records from being replaced on every tick.
    if (library != libraries->at(i))
      libraries->replace(library);
  }
}

QWidget *KeywordLibraryListPage::buildCard(const Json &library, QWidget *parent)
{
  const qint64 id = jsonInt(jsonAt(library, "id"));
  auto *inner = new QWidget;
  auto *column = new QVBoxLayout(inner);
  column->setContentsMargins(14, 10, 10, 8);
  column->setSpacing(4);
  auto *top = new QHBoxLayout;
  top->addWidget(titleText(jsonText(jsonAt(library, "name"))), 1, Qt::AlignTop);
  const QString msg = jsonText(jsonAt(library, "msg"));
  // The badge appears only while msg is non-empty; stopping writing clears msg, which removes the
  // badge.
  if (!msg.isEmpty()) {
    // The running task's badge: a tap copies its text.
    auto *badge = new TapArea;
    badge->setObjectName(QStringLiteral("taskBadge"));
    badge->setBackground(Colors::accent, 6);
    badge->setToolTip(msg);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(6);
    row->addWidget(new TaskSpinner(12, Qt::white));
    row->addWidget(plainText(msg, Qt::white, 12));
    connect(badge, &TapArea::clicked, this, [msg] { copyToClipboard(msg, QStringLiteral("已成功复制到粘贴板")); });
    top->addWidget(badge, 0, Qt::AlignTop | Qt::AlignRight);
  }
  column->addLayout(top);
  const QString written = writtenLine(library);
  if (!written.isEmpty()) {
    TextLabel *line = smallText(written, {.color = Colors::black54, .maxLines = 1, .onTap = {}});
    line->setObjectName(QStringLiteral("writtenLine"));
    column->addWidget(line);
  }
  column->addStretch(1);

  auto *links = new QHBoxLayout;
  links->setSpacing(16);
  // Libraries with an id of 1 or less get no edit link, so they cannot be renamed or deleted from
  // this page.
  if (id > 1)
    links->addWidget(link(kEditIcon, QStringLiteral("编辑"), QStringLiteral("修改分组名称"), Colors::accent,
                          [this, id] { editLibrary(id); }));
  // Accent means the setting text is present; grey means it is not set yet.
  links->addWidget(link(kScriptIcon, QStringLiteral("写作设置"), QStringLiteral("设置GPT指令"),
                        hasSetting(library, "script") ? Colors::accent : Colors::grey,
                        [this, id] { editWriteSettings(id); }));
  links->addWidget(link(kPublishIcon, QStringLiteral("发布设置"), QStringLiteral("自动发布到网站"),
                        hasSetting(library, "publish") ? Colors::accent : Colors::grey,
                        [this, id] { editPublishSettings(id); }));
  // Both variants call the same toggle, and the toggle reads the on-or-off state again from the
  // listed record rather than from this card.
  if (jsonBool(jsonAt(library, "auto_write")))
    links->addWidget(link(kStopIcon, QStringLiteral("停止写发"), QStringLiteral("停止定时写发"), Colors::red,
                          [this, id] { toggleScheduledWriting(id); }));
  else
    links->addWidget(link(kStartIcon, QStringLiteral("定时写发"), QStringLiteral("开启定时写发"), kGreen,
                          [this, id] { toggleScheduledWriting(id); }));
  links->addStretch(1);
  column->addLayout(links);

  auto *card = new SelectableCard(inner, 0.5, false, {}, parent);
  card->setCursor(Qt::PointingHandCursor);
  connect(card, &SelectableCard::clicked, this, [this, id] { openLibrary(id); });
  return card;
}

QWidget *KeywordLibraryListPage::cardFor(qint64 id) const
{
  // Cards are looked up by the record's id as JSON, the same key the list uses as its idKey.
  return grid()->cardFor(Json(id));
}

void KeywordLibraryListPage::pressSearch()
{
  // Only the typed keyword is passed, with no group.
  Navigator::instance()->push(QStringLiteral("/article/keyword/list"), Json{{"keyword", toStd(m_searchText)}});
}

QCoro::Task<void> KeywordLibraryListPage::createLibrary()
{
  return takeSaved(showKeywordLibraryFormDialog(std::nullopt), Saved::Append);
}

QCoro::Task<void> KeywordLibraryListPage::editLibrary(qint64 id)
{
  QPointer<KeywordLibraryListPage> self(this);
  // A library that is no longer listed gives a non-object here, and nothing opens.
  const Json library = list()->recordFor(Json(id));
  if (!library.is_object())
    co_return;
  // The form edits a copy: the card changes only when the save succeeds.
  const std::optional<Json> result = co_await showKeywordLibraryFormDialog(library);
  if (!self || !result)
    co_return;
  // After a delete the form answers {"is_del": true}; after a save it answers with the saved
  // group. Either way the list is updated without a reload.
  if (jsonBool(jsonAt(*result, "is_del")))
    self->list()->remove(Json(id));
  else if (result->is_object())
    self->list()->replace(*result);
}

QCoro::Task<std::optional<Json>> KeywordLibraryListPage::save(Json library, QString status)
{
  QPointer<KeywordLibraryListPage> self(this);
  // A null status saves quietly through runQuietly. Any other string, even an empty one, goes
  // through runAction and is shown as the status.
  const std::optional<Json> answer = status.isNull() ? co_await runQuietly(saveKeywordGroup(library))
                                                     : co_await runAction(saveKeywordGroup(library), status);
  if (!answer)
    co_return std::nullopt;
  Json saved = jsonAt(*answer, "group");
  // The list is updated only while the page exists, but the saved group is returned either way.
  if (self && saved.is_object())
    self->list()->replace(saved);
  co_return saved;
}

QCoro::Task<void> KeywordLibraryListPage::editWriteSettings(qint64 id)
{
  QPointer<KeywordLibraryListPage> self(this);
  Json library = list()->recordFor(Json(id));
  if (!library.is_object())
    co_return;
  // The dialog starts from the current settings; the title "写作设置" selects its mode.
  const std::optional<Json> chosen =
      co_await keywordPageDialogs().writingOptions(QStringLiteral("写作设置"), jsonInt(jsonAt(library, "api_id")),
                                                   jsonAt(library, "cate_keys"), jsonText(jsonAt(library, "script")));
  if (!chosen || !self)
    co_return;
  library["api_id"] = jsonInt(jsonAt(*chosen, "api_id"));
  // A missing or non-array cate_keys is stored as an empty array, so the record always holds an
  // array there.
  library["cate_keys"] = jsonAt(*chosen, "cate_keys").is_array() ? jsonAt(*chosen, "cate_keys") : Json::array();
  library["script"] = jsonAt(*chosen, "script");
  const std::optional<Json> saved = co_await save(std::move(library), QStringLiteral("正在保存设置"));
  if (saved)
    showSuccessToast(QStringLiteral("写作设置成功"));
}

std::optional<Json> KeywordLibraryListPage::libraryWithScript(qint64 id) const
{
  const Json library = list()->recordFor(Json(id));
  if (!library.is_object())
    return std::nullopt;
  // Returns nothing after showing a notice, so the caller stops without opening anything.
  if (!hasSetting(library, "script")) {
    showNoticeToast(QStringLiteral("请先配置写作设置"));
    return std::nullopt;
  }
  return library;
}

QCoro::Task<void> KeywordLibraryListPage::editPublishSettings(qint64 id)
{
  QPointer<KeywordLibraryListPage> self(this);
  std::optional<Json> listed = libraryWithScript(id);
  if (!listed)
    co_return;
  Json library = std::move(*listed);
  const std::optional<Json> setting =
      co_await keywordPageDialogs().publishToSites(parsedSetting(library, "publish"), true);
  if (!setting || !self)
    co_return;
  const Json &cron = jsonAt(*setting, "cron");
  // A setting with cron not open is refused with a notice, and nothing is saved.
  if (!jsonBool(jsonAt(cron, "open"))) {
    showNoticeToast(QStringLiteral("请开启定时发布"));
    co_return;
  }
  // day_total copies the daily cron maximum, and publish is stored as JSON text, the form
  // parsedSetting reads back.
  library["day_total"] = jsonInt(jsonAt(cron, "max"));
  library["publish"] = setting->dump();
  // runBusy gives the raw answer, so the failure message can be inspected below.
  const Json answer = co_await runBusy(saveKeywordGroup(library), QStringLiteral("正在保存设置"));
  if (!self)
    co_return;
  if (!isSuccess(answer)) {
    // The backend resets a publish setting it can no longer use; the card says so too.
    if (answerMessage(answer).contains(QStringLiteral("重置"))) {
      // Clearing the listed publish text turns the link grey, and the next toggle asks for a
      // publish setting again.
      Json reset = self->list()->recordFor(Json(id));
      if (reset.is_object()) {
        reset["publish"] = "";
        self->list()->replace(reset);
      }
    }
    co_return;
  }
  const Json &saved = jsonAt(answer, "group");
  if (saved.is_object())
    self->list()->replace(saved);
  showSuccessToast(QStringLiteral("发布设置成功"));
}

QCoro::Task<void> KeywordLibraryListPage::toggleScheduledWriting(qint64 id)
{
  QPointer<KeywordLibraryListPage> self(this);
  std::optional<Json> listed = libraryWithScript(id);
  if (!listed)
    co_return;
  Json library = std::move(*listed);
  if (!hasSetting(library, "publish")) {
    showNoticeToast(QStringLiteral("请先配置发布设置"));
    co_return;
  }
  // The direction comes from the listed record at the moment of the tap.
  const bool turningOn = !jsonBool(jsonAt(library, "auto_write"));
  std::optional<Json> saved;
  if (turningOn) {
    const bool accepted = co_await Alerts::confirmAiPublishingNotice();
    if (!accepted || !self)
      co_return;
    library["auto_write"] = true;
    // The null status makes the save quiet, since the notice was just confirmed.
    saved = co_await self->save(library, QString());
  } else {
    int choice = 0; // 1: stop and clear today's count, 2: only stop
    ConfirmAlertOptions options;
    options.title = QStringLiteral("停止定时写发");
    options.description = QStringLiteral("清理缓存：将重置今日已写数量。");
    options.cancelText = QStringLiteral("停止并清理缓存");
    options.confirmText = QStringLiteral("仅停止写发");
    options.showCloseButton = true;
    // The cancel button means stop and clear, and the confirm button means stop only. If neither
    // handler runs, choice stays 0 and nothing is saved.
    options.onCancel = [&choice](AlertBox *alert) {
      choice = 1;
      alert->close();
    };
    // Both handlers capture choice by reference, which works because they run while
    // showConfirmAlert is awaited, before choice goes out of scope.
    std::function<QCoro::Task<void>(AlertBox *)> onStop = [&choice](AlertBox *alert) -> QCoro::Task<void> {
      choice = 2;
      alert->close();
      co_return;
    };
    co_await Alerts::showConfirmAlert(std::move(onStop), std::move(options));
    if (choice == 0 || !self)
      co_return;
    library["auto_write"] = false;
    // clear_cache is true only for the stop-and-clear button; as the alert says, it resets today's
    // written count.
    library["clear_cache"] = choice == 1;
    saved = co_await self->save(library, QStringLiteral("正在保存设置"));
  }
  // A failed save changed nothing on the page: the record sent was a copy.
  if (!saved || !self)
    co_return;
  Json shown = *saved;
  // The badge text is set locally: "等待执行任务" until the next poll brings the real msg, and empty
  // once writing is stopped.
  shown["msg"] = turningOn ? "等待执行任务" : "";
  self->list()->replace(shown);
}

QCoro::Task<void> KeywordLibraryListPage::openLibrary(qint64 id)
{
  QPointer<KeywordLibraryListPage> self(this);
  const Json library = list()->recordFor(Json(id));
  if (!library.is_object())
    co_return;
  // The pushed page's result is read as a flag; any value that is not true ends here.
  const Json empty =
      co_await Navigator::instance()->push(QStringLiteral("/article/keyword/list"), Json{{"group", library}});
  if (!self || !jsonBool(empty))
    co_return;
  Json current = self->list()->recordFor(Json(id));
  // Only a library that still has scheduled writing on needs to be stopped.
  if (!current.is_object() || !jsonBool(jsonAt(current, "auto_write")))
    co_return;
  // The library has no keywords left: scheduled writing stops. The backend is told too, so the
  // card and the backend agree.
  current["auto_write"] = false;
  current["msg"] = "";
  const std::optional<Json> saved = co_await self->save(current, QString());
  if (!self)
    co_return;
  // The card is updated even if the save failed, falling back to the local copy with writing off
  // and no badge.
  Json shown = saved && saved->is_object() ? *saved : current;
  shown["msg"] = "";
  shown["auto_write"] = false;
  self->list()->replace(shown);
  showNoticeToast(jsonText(jsonAt(current, "name")) + QStringLiteral(" 关键词库已清空，自动停止定时写发。"));
}

} // namespace tarvik

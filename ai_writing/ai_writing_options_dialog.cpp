/*
 * Builds the job-options form from the title, which picks its rows and its height, and starts from
 * the given script or the remembered writing settings. load() picks the account through the panel,
 * then filters the given category keys against a fresh category search into m_result. Ticking a
 * rewrite box edits m_result's rewrite list, and the publish button replaces m_publish through the
 * linked publish dialog. submitOptions() copies m_result and fills in the account, the settings
 * text and the publish text. It then has the backend check the prompt, saves what it may and
 * closes with that copy.
 */
#include "ai_writing/ai_writing_options_dialog.h"

#include "ai_writing/account_choice.h"
#include "ai_writing/ai_writing_links.h"
#include "ai_writing/ai_writing_settings.h"
#include "ai_writing/writing_settings_panel.h"
#include "core/base/api_client.h"
#include "core/base/app_state.h"
#include "core/base/settings_store.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvik {

namespace {

constexpr int kOptionsBodyWidth = 500;
constexpr int kOptionsLabelWidth = 60;
const QString kRewriteMode = QStringLiteral("智能改写");
const QString kAssistMode = QStringLiteral("智能辅写");
const QString kKeywordMode = QStringLiteral("关键词写文章");

struct RewritePart {
  const char *key;
  const char16_t *label;
};
const RewritePart kRewriteParts[] = {
    {"title", u"标题"}, {"keywords", u"关键词"}, {"description", u"摘要"}, {"content", u"内容"}};

// Fixed body heights by mode: 520 for 智能辅写, 600 for 关键词写文章, and 560 for every other title, 智能改写
// and 写作设置 included.
int bodyHeight(const QString &mode)
{
  if (mode == kAssistMode)
    return 520;
  return mode == kKeywordMode ? 600 : 560;
}

// A script that parses to a JSON object wins. An empty script, or one that gives anything but an
// object, falls back to the stored settings or their defaults.
Json startSettings(const QString &script)
{
  if (!script.isEmpty()) {
    const Json given = parseJson(toStd(script));
    if (given.is_object())
      return given;
  }
  return readAiWritingSettingsOrDefault();
}

// Without a store, or when what is stored is not a map, this gives an empty map.
Json storedOptionsPublishSetting()
{
  SettingsStore *store = GlobalState::settingsStore;
  const Json stored = store ? store->readJson(articlePublishSetupKey, Json::object()) : Json::object();
  return stored.is_object() ? stored : Json::object();
}

// True only when `list` is an array holding the string `text`; a non-array never lists anything.
bool listsText(const Json &list, const std::string &text)
{
  return list.is_array() && std::find(list.begin(), list.end(), Json(text)) != list.end();
}

} // namespace

// m_result starts with all four rewrite parts ticked, no categories and api_id 0. The constructor
// only builds widgets; load() fills in accounts and categories afterwards.
AiWritingOptionsDialog::AiWritingOptionsDialog(QString title, AiWritingOptionsArgs args, QWidget *parent)
    : FormDialog(title, startSettings(args.script), parent), m_mode(title), m_args(std::move(args)),
      m_result(Json{{"api_id", 0},
                    {"script", ""},
                    {"publish", ""},
                    {"rewrite", Json::array({"title", "keywords", "description", "content"})},
                    {"cate_keys", Json::array()},
                    {"cate_list", Json::array()}}),
      m_publish(storedOptionsPublishSetting())
{
  auto *body = new QWidget;
  body->setFixedWidth(kOptionsBodyWidth);
  auto *column = columnOf(body, 10);

  WritingSettingsPanel::Look look;
  look.labelWidth = kOptionsLabelWidth;
  // The last argument is true only when no account id was passed in (apiId 0 or below).
  m_panel = new WritingSettingsPanel(this, look, m_args.apiId <= 0);
  column->addWidget(labeledRow(QStringLiteral("模型"), m_panel->accountSelect(), kOptionsLabelWidth));
  m_panel->accountSelect()->setHint(QStringLiteral("请选择模型"));
  column->addWidget(m_panel);

  if (m_mode == kRewriteMode) {
    auto *parts = new QWidget;
    auto *row = rowOf(parts, 16);
    for (const RewritePart &part : kRewriteParts) {
      auto *box = new LabeledCheckbox(true, 18, plainText(QString::fromUtf16(part.label), Colors::black87, 14));
      box->setObjectName(QString::fromLatin1(part.key));
      const QString key = QString::fromLatin1(part.key);
      // The box's own state is ignored: toggleRewrite flips the key in m_result, then sets every
      // box from the list.
      box->setOnChanged([this, key](bool) { toggleRewrite(key); });
      row->addWidget(box);
      m_rewriteBoxes << box;
    }
    row->addStretch(1);
    column->addWidget(labeledRow(QStringLiteral("改写项"), parts, kOptionsLabelWidth));
  }
  if (showsCategories()) {
    m_categoryChips = new CategoryChips;
    column->addWidget(labeledRow(QStringLiteral("分类"), m_categoryChips, kOptionsLabelWidth));
  }
  if (m_mode == kKeywordMode) {
    m_publishBox = publishChoiceBox([this] { choosePublishing(); });
    auto *holder = new QWidget;
    auto *row = rowOf(holder, 0);
    row->addWidget(m_publishBox);
    row->addStretch(1);
    column->addWidget(labeledRow(QStringLiteral("发布"), holder, kOptionsLabelWidth));
    // The box starts on or off from the publish setting read at construction.
    setPublishChoiceOn(m_publishBox, isPublishSettingOn(m_publish));
  }
  column->addLayout(footer({.onSubmit = [this] { submitOptions(); }, .cancel = false}));
  // The job's height where the window has room for it; a lower window takes the space from here.
  const int room = bodyHeight(m_mode) - body->sizeHint().height();
  // The spacer goes just before the footer, the last item, so spare height lands between the
  // fields and the buttons. For example, mode height 560 with a 400px body gives 160px; a body
  // taller than 560 gives 0.
  column->insertSpacerItem(column->count() - 1,
                           new QSpacerItem(0, std::max(room, 0), QSizePolicy::Minimum, QSizePolicy::Expanding));
  contentLayout()->addWidget(body);
}

// Categories show for 关键词写文章, 写作设置 and any other title but the two excluded here.
bool AiWritingOptionsDialog::showsCategories() const
{
  return m_mode != kAssistMode && m_mode != kRewriteMode;
}

// Finds a box by the part key kept as its object name. It gives null for an unknown part, or in
// modes that have no rewrite boxes.
LabeledCheckbox *AiWritingOptionsDialog::rewriteBox(const QString &part) const
{
  for (LabeledCheckbox *box : m_rewriteBoxes)
    if (box->objectName() == part)
      return box;
  return nullptr;
}

QCoro::Task<void> AiWritingOptionsDialog::load()
{
  // The guard catches the dialog being destroyed while the account load is awaited.
  QPointer<AiWritingOptionsDialog> self(this);
  // An explicit account id wins; otherwise the id of the remembered text account choice is wanted.
  const qint64 wanted = m_args.apiId > 0
                            ? m_args.apiId
                            : jsonInt(jsonAt(rememberedAccountChoice(textAccountChoiceKey, Json::object()), "id"));
  // The keys are copied before the first await, so they no longer depend on the dialog.
  const Json keys = m_args.cateKeys;
  co_await m_panel->loadAccounts(wanted);
  // Categories load only when a non-empty key array was given, and only if the dialog still
  // exists.
  if (self && keys.is_array() && !keys.empty())
    co_await self->loadCategories(keys);
}

QCoro::Task<void> AiWritingOptionsDialog::loadCategories(Json keys)
{
  QPointer<AiWritingOptionsDialog> self(this);
  const Json answer = co_await searchArticleCategories();
  // The answer is checked before self, so a failed search still toasts after the dialog is gone.
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return;
  }
  if (!self)
    co_return;
  // Categories deleted meanwhile drop out.
  Json cateKeys = Json::array();
  Json cateList = Json::array();
  const Json &list = jsonAt(answer, "cate_list");
  if (list.is_array()) {
    for (const Json &category : list) {
      const Json &key = jsonAt(category, "uni_key");
      // Skips entries without a string uni_key, keys not asked for, and keys already taken. The
      // order follows the search answer and each key appears once: asking [b, a] against an answer
      // a, b, b gives [a, b].
      if (!key.is_string() || !listsText(keys, key.get<std::string>()) || listsText(cateKeys, key.get<std::string>()))
        continue;
      cateKeys.push_back(key);
      cateList.push_back(category);
    }
  }
  // Both lists are replaced even when empty, so if every asked key was deleted, no categories
  // remain.
  self->m_result["cate_keys"] = cateKeys;
  self->m_result["cate_list"] = cateList;
  // The chips exist only in modes that show categories.
  if (self->m_categoryChips)
    self->m_categoryChips->setChoice(self->m_result);
}

// A part that is added again goes to the end, so the list follows the clicks: unticking then
// reticking title gives [keywords, description, content, title].
void AiWritingOptionsDialog::toggleRewrite(const QString &part)
{
  Json &rewrite = m_result["rewrite"];
  const std::string key = toStd(part);
  const auto it = std::find(rewrite.begin(), rewrite.end(), Json(key));
  if (it != rewrite.end())
    rewrite.erase(it);
  else
    rewrite.push_back(key);
  // Every box is reset from the list, which keeps boxes and list in step whatever a box reported.
  for (LabeledCheckbox *box : m_rewriteBoxes)
    box->setValue(listsText(rewrite, toStd(box->objectName())));
}

QCoro::Task<void> AiWritingOptionsDialog::choosePublishing()
{
  // With no action from beginAction the click is dropped; the action held here lasts until the
  // task ends.
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  QPointer<AiWritingOptionsDialog> self(this);
  const std::optional<Json> setting = co_await aiWritingLinks().publishToSites(m_publish);
  if (!self)
    co_return;
  // Cancelling the publish dialog turns automatic publishing off.
  self->m_publish = setting && setting->is_object() ? *setting : Json::object();
  // The box is repainted from the resulting setting, the emptied one included.
  setPublishChoiceOn(self->m_publishBox, isPublishSettingOn(self->m_publish));
}

QCoro::Task<void> AiWritingOptionsDialog::submitOptions()
{
  // The checks run in this order: no running action, a valid form, a chosen account, at least one
  // rewrite part. The last two toast, and every failure leaves the dialog open.
  if (isActionRunning() || !validateForm())
    co_return;
  if (m_panel->selectedAccountId() == 0) {
    showNoticeToast(QStringLiteral("请选择GPT模型"));
    co_return;
  }
  // Outside 智能改写 the list keeps its four defaults, so this can only stop the rewrite job.
  if (jsonAt(m_result, "rewrite").empty()) {
    showNoticeToast(QStringLiteral("改写项请至少选择一项"));
    co_return;
  }
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  // The settings map serves three uses: the script text of the result, the prompt for the backend
  // check, and the saved and history entry.
  const Json settings = record();
  // Only the keyword job offers publishing; every other job hands back none.
  const Json publish = m_mode == kKeywordMode ? m_publish : Json::object();
  Json result = m_result;
  // The categories come from the chips and not from m_result, so changes made in the chips after
  // loading count.
  if (m_categoryChips) {
    result["cate_keys"] = m_categoryChips->choice()["cate_keys"];
    result["cate_list"] = m_categoryChips->choice()["cate_list"];
  }
  // The values go into the copy, so m_result keeps its earlier values if the submit stops later.
  result["api_id"] = m_panel->selectedAccountId();
  result["script"] = settings.dump();
  // publish travels as JSON text; for jobs other than 关键词写文章 it is the text of an empty map.
  result["publish"] = publish.dump();
  // A dialog opened with its own script does not overwrite the remembered settings.
  const bool ownScript = !m_args.script.isEmpty();
  {
    BusyScope spinner;
    // A rejected prompt toasts the backend's message and stops before anything is saved.
    const Json checked = co_await checkAiPrompt(mapDisplayText(settings));
    if (!isSuccess(checked)) {
      showNoticeToast(answerMessage(checked));
      co_return;
    }
  }
  // Only an active publish setting asks for confirmation; declining keeps the dialog open with
  // nothing saved.
  if (isPublishSettingOn(publish)) {
    const bool accepted = co_await Alerts::confirmAiPublishingNotice();
    if (!accepted)
      co_return;
  }
  if (!ownScript)
    saveAiWritingSettings(settings);
  // A submit without active publishing removes the stored publish setup, so the next options
  // dialog starts with publishing off.
  if (!isPublishSettingOn(publish) && GlobalState::settingsStore)
    GlobalState::settingsStore->remove(articlePublishSetupKey);
  {
    BusyScope spinner;
    // The settings join the script history under the same key as the remembered settings, before
    // the dialog closes.
    co_await addScriptHistory(aiWritingSettingsKey, settings);
  }
  action->close(result);
}

QCoro::Task<std::optional<Json>> showAiWritingOptionsDialog(QString title, AiWritingOptionsArgs args)
{
  auto *dialog = new AiWritingOptionsDialog(std::move(title), std::move(args));
  // The dialog is shown with load() as its loading step. The result is whatever the dialog closed
  // with, or nothing.
  const std::optional<Json> result = co_await showLoadingDialog(dialog, [dialog] { dialog->load(); });
  co_return result;
}

} // namespace tarvik

/*
 * Builds the writing settings panel inside a FormDialog: an account dropdown, mode boxes, a
 * language dropdown and text fields bound to the dialog's record, which holds the settings map.
 * loadAccounts fills the account list and then loadLanguages asks for the selected account's
 * languages. Choosing a model may first run the account editor, and applyEditedAccount folds the
 * editor's result back into the list. showSettings copies the record into every control, and
 * setSettings replaces the record, as picking from the command history does. The category chips
 * widget and the publish choice button helpers sit beside it.
 */
#include "ai_writing/writing_settings_panel.h"

#include "ai_writing/account_choice.h"
#include "ai_writing/account_display.h"
#include "ai_writing/ai_writing_fields.h"
#include "ai_writing/ai_writing_links.h"
#include "ai_writing/ai_writing_requests.h"
#include "ai_writing/ai_writing_settings.h"
#include "ai_writing/api_account_edit_dialog.h"
#include "core/base/api_client.h"
#include "core/base/shared_requests.h"
#include "core/controls/busy.h"
#include "core/controls/button_builders.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/empty_placeholder.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/overlay.h"
#include "core/controls/text_builders.h"
#include "core/controls/text_input_field.h"
#include "core/controls/theme.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/dialogs/form_dialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// A two-line label ("章节\n数量") on one line where the label column has room for it, so that it
// reads like the one-line labels above it.
QString rowLabel(QString twoLines, int labelWidth)
{
  const QString oneLine = QString(twoLines).remove(u'\n');
  // The text is measured in textFont(14); the label keeps its line break only when the joined text
  // is wider than labelWidth.
  return QFontMetrics(textFont(14)).horizontalAdvance(oneLine) <= labelWidth ? oneLine : twoLines;
}

constexpr uint kHistoryIcon = 0xE889;
constexpr uint kInfoIcon = 0xE88E;
const QString kPlaceholderName = QStringLiteral("请选择GPT模型");

bool isUsableChoice(const Json &account)
{
  // Only status 1 lets an account be selected or remembered; choosing any other account opens the
  // editor.
  return jsonInt(jsonAt(account, "status")) == 1;
}

LabeledCheckbox *modeBox(const QString &label)
{
  return new LabeledCheckbox(false, 18, plainText(label, Colors::black87, 14));
}

TextInputField *settingsField(const QString &hint)
{
  auto *field = new TextInputField(hint);
  field->setContentPadding(QMargins(10, 8, 10, 8));
  return field;
}

// The language entry whose name is `name`, null when none is.
Json languageNamed(const Json &languages, const QString &name)
{
  // Matching is by name because the record keeps the language name, not its id; the first match
  // wins.
  for (const Json &language : languages)
    if (jsonText(jsonAt(language, "name")) == name)
      return language;
  return Json();
}

QCoro::Task<bool> deleteHistoryEntry(QString key)
{
  // The history key is sent as a number, and a key that is not numeric converts to 0.
  const Json answer = co_await runBusy(deleteScriptHistory(key.toLongLong()), QString(), FailureToast::Notice);
  co_return isSuccess(answer);
}

} // namespace

WritingSettingsPanel::WritingSettingsPanel(FormDialog *dialog, Look look, bool rememberChoice)
    : m_dialog(dialog), m_look(std::move(look)), m_rememberChoice(rememberChoice), m_selected(placeholder())
{
  // The dropdown starts on id "0", the placeholder entry that showAccounts always puts first.
  m_account = new DropdownSelect(kPlaceholderName, QStringLiteral("0"), Json::array());
  m_account->setObjectName(QStringLiteral("gptModel"));
  m_account->setOnChanged([this](const QString &id) { chooseModel(id); });
  showAccounts();

  auto *column = columnOf(this, 10);
  auto *modes = new QWidget;
  auto *modeRow = rowOf(modes, 16);
  m_simple = modeBox(QStringLiteral("简单"));
  m_professional = modeBox(QStringLiteral("专业"));
  // The helpers turn a toggle into the mode to switch to; chooseMode then sets both boxes from
  // that mode.
  m_simple->setOnChanged([this](bool ticked) { chooseMode(modeAfterSimpleToggled(ticked)); });
  m_professional->setOnChanged([this](bool ticked) { chooseMode(modeAfterProfessionalToggled(ticked)); });
  modeRow->addWidget(m_simple);
  modeRow->addWidget(m_professional);
  modeRow->addStretch(1);
  column->addWidget(labeledRow(QStringLiteral("模式"), modes, m_look.labelWidth));

  m_language = new DropdownSelect(QString(), QString(), Json::array());
  m_language->setObjectName(QStringLiteral("gptLanguage"));
  m_language->setOnChanged([this](const QString &id) { chooseLanguage(id); });
  column->addWidget(labeledRow(QStringLiteral("语种"), m_language, m_look.labelWidth));

  FormBinding &form = dialog->form();
  m_role = settingsField(QStringLiteral("你非常善于写推广文案"));
  m_style = settingsField(QStringLiteral("专业、精简、客观"));
  // 角色 before 风格: a map from the default gains the two keys in that order.
  form.bindText(m_role, "role", {}, trimmedTextValue());
  form.bindText(m_style, "style", {}, trimmedTextValue());
  column->addWidget(labeledRow(QStringLiteral("角色"), m_role, m_look.labelWidth));
  column->addWidget(labeledRow(QStringLiteral("风格"), m_style, m_look.labelWidth));

  m_command = settingsField(QStringLiteral("自定义GPT指令：\n多条指令请换行。"));
  m_command->setMultiLine(true, m_look.commandHeight);
  form.bindText(m_command, "command", {}, commandsValue());
  column->addWidget(labeledRow(QStringLiteral("指令"), commandRow(), m_look.labelWidth));

  m_sectionRows = new QWidget;
  auto *sections = columnOf(m_sectionRows, 10);
  m_section = settingsField(QStringLiteral("分成几个章节撰写，比如 3"));
  form.bindText(m_section, "section", lengthCheck("section"), lengthValue());
  sections->addWidget(
      labeledRow(rowLabel(QStringLiteral("章节\n数量"), m_look.labelWidth), m_section, m_look.labelWidth));
  m_sectionWords =
      settingsField(m_look.sectionWordsInfo ? QStringLiteral("控制章节内容长度") : m_look.sectionWordsHint);
  form.bindText(m_sectionWords, "section_words", lengthCheck("section_words"), lengthValue());
  QWidget *sectionWords = m_sectionWords;
  // With sectionWordsInfo, the hint moves to an info icon's tooltip and the field shows a short
  // fixed hint instead.
  if (m_look.sectionWordsInfo) {
    sectionWords = new QWidget;
    auto *row = rowOf(sectionWords, 6);
    row->addWidget(m_sectionWords, 1);
    QWidget *info = iconLabel(Icon{kInfoIcon, 18, Colors::grey});
    info->setToolTip(m_look.sectionWordsHint);
    row->addWidget(info);
  }
  sections->addWidget(
      labeledRow(rowLabel(QStringLiteral("章节\n长度"), m_look.labelWidth), sectionWords, m_look.labelWidth));
  column->addWidget(m_sectionRows);

  m_words = settingsField(QStringLiteral("通篇大约多少个字"));
  form.bindText(m_words, "words", lengthCheck("words"), lengthValue());
  m_wordsRow = labeledRow(QStringLiteral("字数"), m_words, m_look.labelWidth);
  column->addWidget(m_wordsRow);
  // The controls are all built before this call, so showSettings can fill every one of them from
  // the record.
  showSettings();
}

Json WritingSettingsPanel::placeholder() const
{
  return Json{{"id", 0}, {"name", toStd(kPlaceholderName)}};
}

QWidget *WritingSettingsPanel::commandRow()
{
  auto *holder = new QWidget;
  auto *grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(m_command, 0, 0);
  QToolButton *history = iconButton(
      Icon{kHistoryIcon, 16, Colors::grey}, [this] { pickFromHistory(); }, 20, QStringLiteral("历史指令"));
  history->setObjectName(QStringLiteral("commandHistory"));
  // Reached by the pointer only: a Tab stop here would show no focus.
  history->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(history, 0, 0, Qt::AlignRight | Qt::AlignTop);
  return holder;
}

Json &WritingSettingsPanel::settings()
{
  return m_dialog->record();
}

void WritingSettingsPanel::setSettings(Json settings)
{
  // A non-object leaves the record untouched.
  if (!settings.is_object())
    return;
  m_dialog->record() = std::move(settings);
  showSettings();
}

qint64 WritingSettingsPanel::selectedAccountId() const
{
  return jsonInt(jsonAt(m_selected, "id"));
}

TextInputField *WritingSettingsPanel::field(const char *key) const
{
  const std::string k(key);
  if (k == "role")
    return m_role;
  if (k == "style")
    return m_style;
  if (k == "command")
    return m_command;
  if (k == "words")
    return m_words;
  if (k == "section")
    return m_section;
  return k == "section_words" ? m_sectionWords : nullptr;
}

void WritingSettingsPanel::showSettings()
{
  const Json &map = m_dialog->record();
  // Any mode other than the two known ones leaves both boxes unticked and shows the section rows.
  const bool simple = jsonText(jsonAt(map, "mode")) == simpleMode;
  m_simple->setValue(simple);
  m_professional->setValue(jsonText(jsonAt(map, "mode")) == professionalMode);
  m_wordsRow->setVisible(simple);
  m_sectionRows->setVisible(!simple);
  m_role->setText(jsonText(jsonAt(map, "role")));
  m_style->setText(jsonText(jsonAt(map, "style")));
  m_command->setText(commandsText(jsonAt(map, "command")));
  m_words->setText(lengthText(jsonAt(map, "words")));
  m_section->setText(lengthText(jsonAt(map, "section")));
  m_sectionWords->setText(lengthText(jsonAt(map, "section_words")));
  showLanguages();
}

void WritingSettingsPanel::showAccounts()
{
  Json items = Json::array();
  items.push_back(placeholder());
  for (const Json &account : m_accounts)
    items.push_back(account);
  m_account->setItems(items);
  // The selection is made by id text; the placeholder's 0 matches when nothing usable is selected.
  m_account->setSelectedId(QString::number(selectedAccountId()));
}

void WritingSettingsPanel::showLanguages()
{
  m_language->setItems(m_languages);
  // Ids below 1 clear the selection, since 0 marks no language.
  m_language->setSelectedId(m_languageId >= 1 ? QString::number(m_languageId) : QString());
  // The hint names the settings' language, also when no entry is chosen.
  m_language->setHint(QStringLiteral("指定语种 ") + jsonText(jsonAt(m_dialog->record(), "language")));
}

void WritingSettingsPanel::applyAccounts(const Json &list, qint64 wantedId)
{
  // Every account gets a display title. The wanted id is selected only when it is positive and the
  // account is usable; otherwise the placeholder stays.
  m_accounts = Json::array();
  m_selected = placeholder();
  for (Json account : list) {
    account["title"] = toStd(accountDisplayName(account));
    m_accounts.push_back(account);
    if (wantedId > 0 && jsonInt(jsonAt(account, "id")) == wantedId && isUsableChoice(account))
      m_selected = account;
  }
  showAccounts();
}

QCoro::Task<void> WritingSettingsPanel::loadAccounts(qint64 wantedId)
{
  QPointer<WritingSettingsPanel> self(this);
  BusyScope spinner;
  const Json answer = co_await searchApiAccounts(QStringLiteral("text"));
  if (!self)
    co_return;
  if (!isSuccess(answer)) {
    showErrorToast(answerMessage(answer));
    co_return;
  }
  const Json &list = jsonAt(answer, "account_list");
  // A missing account_list counts as empty. The languages are then loaded for whatever is
  // selected, the placeholder included.
  self->applyAccounts(list.is_array() ? list : Json::array(), wantedId);
  co_await self->loadLanguages();
}

QCoro::Task<void> WritingSettingsPanel::loadLanguages()
{
  QPointer<WritingSettingsPanel> self(this);
  BusyScope spinner;
  const Json answer = co_await searchLanguages(jsonText(jsonAt(m_selected, "name")));
  if (!self)
    co_return;
  if (!isSuccess(answer)) {
    showNoticeToast(answerMessage(answer));
    co_return;
  }
  const Json &list = jsonAt(answer, "lan_list");
  self->m_languages = list.is_array() ? list : Json::array();
  Json &map = self->m_dialog->record();
  // A stored language that the new list lacks is cleared to the empty text, and its id to 0.
  const Json kept = languageNamed(self->m_languages, jsonText(jsonAt(map, "language")));
  map["language"] = kept.is_null() ? "" : jsonAt(kept, "name");
  self->m_languageId = kept.is_null() ? 0 : jsonInt(jsonAt(kept, "id"));
  self->showLanguages();
}

QCoro::Task<void> WritingSettingsPanel::chooseModel(QString id)
{
  std::optional<DialogBase::Action> action = m_dialog->beginAction();
  if (!action) {
    // A change made while an action runs is undone by redrawing the dropdown on the previous
    // selection.
    showAccounts();
    co_return;
  }
  QPointer<WritingSettingsPanel> self(this);
  // Id 0 or a non-number picks the placeholder; an id missing from the list only redraws the
  // dropdown.
  Json account = id.toLongLong() > 0 ? findApiAccount(m_accounts, id.toLongLong()) : placeholder();
  if (account.is_null()) {
    showAccounts();
    co_return;
  }
  const qint64 accountId = jsonInt(jsonAt(account, "id"));
  if (accountId > 0 && !isUsableChoice(account)) {
    const std::optional<Json> edited = co_await showApiAccountEditDialog(account, false);
    if (!self)
      co_return;
    if (!edited) {
      self->showAccounts();
      co_return;
    }
    // The editor's result replaces or deletes the entry. Only a usable result becomes the
    // selection; otherwise the previous selection is shown again.
    const Json usable = applyEditedAccount(self->m_accounts, accountId, edited);
    if (usable.is_null()) {
      self->showAccounts();
      co_return;
    }
    account = usable;
  }
  self->m_selected = account;
  // Only usable choices are remembered, and only when the panel was built with rememberChoice.
  if (isUsableChoice(account) && self->m_rememberChoice)
    rememberAccountChoice(textAccountChoiceKey, account);
  self->showAccounts();
  // Choosing the placeholder does not reload the languages, so the current list stays.
  if (accountId > 0)
    co_await self->loadLanguages();
}

void WritingSettingsPanel::chooseLanguage(const QString &id)
{
  for (const Json &language : m_languages) {
    // An id that is not found leaves the record unchanged; the dropdown is redrawn either way.
    if (jsonText(jsonAt(language, "id")) != id)
      continue;
    m_dialog->record()["language"] = jsonAt(language, "name");
    m_languageId = jsonInt(jsonAt(language, "id"));
    break;
  }
  showLanguages();
}

void WritingSettingsPanel::chooseMode(const QString &mode)
{
  // Any mode other than simple ticks the professional box and shows the section rows.
  m_dialog->record()["mode"] = toStd(mode);
  const bool simple = mode == simpleMode;
  m_simple->setValue(simple);
  m_professional->setValue(!simple);
  m_wordsRow->setVisible(simple);
  m_sectionRows->setVisible(!simple);
}

QCoro::Task<void> WritingSettingsPanel::pickFromHistory()
{
  QPointer<WritingSettingsPanel> self(this);
  std::optional<Json> answer;
  {
    BusyScope spinner;
    // The spinner ends when this block closes, before the picker opens, so it does not cover the
    // picker.
    const Json found = co_await searchScriptHistory(aiWritingSettingsKey);
    if (!isSuccess(found)) {
      showNoticeToast(answerMessage(found));
      co_return;
    }
    answer = found;
  }
  // The picker opens only if the panel and its dialog still exist and the dialog has not finished.
  if (!self || !self->m_dialog || self->m_dialog->isDone())
    co_return;
  const Json &list = jsonAt(*answer, "script_list");
  ListPickerOptions options;
  options.width = 400;
  options.height = self->m_look.historyHeight;
  options.onDelete = deleteHistoryEntry;
  const std::optional<Json> picked = co_await DialogLauncher::showListPickerDialog(
      QStringLiteral("历史指令"), new EmptyPlaceholder(QStringLiteral("暂无历史指令")),
      list.is_array() ? list : Json::array(), options);
  if (!self || !picked)
    co_return;
  // A history entry holds the settings as JSON text in content; text that does not parse to an
  // object is ignored.
  const Json stored = parseJson(toStd(jsonText(jsonAt(*picked, "content"))));
  if (!stored.is_object())
    co_return;
  const Json match = languageNamed(self->m_languages, jsonText(jsonAt(stored, "language")));
  // The language id is set before setSettings so that showLanguages selects the matching entry; an
  // unknown name keeps the previous id.
  if (!match.is_null())
    self->m_languageId = jsonInt(jsonAt(match, "id"));
  self->setSettings(stored);
}

CategoryChips::CategoryChips(QWidget *parent) : QWidget(parent)
{
  columnOf(this, 0);
  setChoice(Json::object());
}

void CategoryChips::setChoice(const Json &choice)
{
  // Only array values of the two keys are taken; anything else resets to an empty array.
  m_choice = Json{{"cate_keys", Json::array()}, {"cate_list", Json::array()}};
  for (const char *key : {"cate_keys", "cate_list"})
    if (jsonAt(choice, key).is_array())
      m_choice[key] = jsonAt(choice, key);
  if (m_view) {
    // The old view is hidden now and deleted later, once control returns to the event loop.
    m_view->hide();
    m_view->deleteLater();
  }
  QPointer<CategoryChips> self(this);
  // The callback holds a QPointer, so a change reported after the chips are gone is dropped.
  m_view = aiWritingLinks().categoryChoice(m_choice, [self](Json changed) {
    if (!self)
      return;
    for (const char *key : {"cate_keys", "cate_list"})
      self->m_choice[key] = jsonAt(changed, key).is_array() ? jsonAt(changed, key) : Json::array();
  });
  layout()->addWidget(m_view);
}

Json applyEditedAccount(Json &accounts, qint64 id, const std::optional<Json> &edited)
{
  // A null result means there is no usable account: no edit, a deletion, a non-object result, or
  // an id that is not in the list.
  if (!edited || !accounts.is_array())
    return Json();
  for (auto it = accounts.begin(); it != accounts.end(); ++it) {
    if (jsonInt(jsonAt(*it, "id")) != id)
      continue;
    if (isDeletionResult(edited)) {
      accounts.erase(it);
      return Json();
    }
    if (!edited->is_object())
      return Json();
    *it = *edited;
    (*it)["title"] = toStd(accountDisplayName(*it));
    return isUsableChoice(*it) ? *it : Json();
  }
  return Json();
}

QPushButton *publishChoiceBox(std::function<void()> onPressed)
{
  auto *box = new QPushButton(QStringLiteral("写完后自动发布到网站"));
  box->setObjectName(QStringLiteral("publishChoice"));
  box->setCursor(Qt::PointingHandCursor);
  box->setMinimumHeight(36);
  // The callback is moved into the connection, which lives as long as the button does.
  QObject::connect(box, &QPushButton::clicked, box, [onPressed = std::move(onPressed)] { onPressed(); });
  setPublishChoiceOn(box, false);
  return box;
}

void setPublishChoiceOn(QPushButton *box, bool on)
{
  // The "on" property stores the state on the button; the style sheet shows it with the accent
  // colour and a thicker border.
  box->setProperty("on", on);
  const QString color = colorCss(on ? Colors::accent : Colors::grey);
  box->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: %2 solid %3;"
                                    " border-radius: 4px; padding: 6px 12px; }")
                         .arg(color, on ? QStringLiteral("1px") : QStringLiteral("0.5px"),
                              colorCss(on ? Colors::accent : Colors::divider)));
}

bool isPublishSettingOn(const Json &setting)
{
  // Any non-empty object counts as on; null, arrays and {} count as off.
  return setting.is_object() && !setting.empty();
}

} // namespace tarvik

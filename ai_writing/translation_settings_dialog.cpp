/*
 * Builds the translation dialog from a strip of account chips and two language dropdowns, and
 * stores each change at once through the translation choice helpers. load starts the stored
 * account's language lists and the account search together; applyAccounts renders the chips, and
 * applyLanguages fills both dropdowns. A chip press goes through chooseAccount, which either
 * selects a usable account or opens the account editor first. select then reloads the languages
 * under a new generation number, so answers for an earlier account are ignored. submitChoice
 * closes with m_choice only when all three entries are set.
 */
#include "ai_writing/translation_settings_dialog.h"

#include "ai_writing/ai_writing_requests.h"
#include "ai_writing/api_account_edit_dialog.h"
#include "ai_writing/translation_choice.h"
#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/dropdown_select.h"
#include "core/controls/form_parts.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kContentWidth = 440;
constexpr int kLabelWidth = 80;
constexpr int kChipsPerRow = 3;

// Only status 1 counts as usable; any other status sends a chip press to the account editor.
bool isUsable(const Json &account)
{
  return jsonInt(jsonAt(account, "status")) == 1;
}

QString nameOf(const Json &account)
{
  return jsonText(jsonAt(account, "name"));
}

// The languages of an answer, and whether the answer brought a list at all.
Json languagesOf(const Json &answer)
{
  const Json &list = jsonAt(answer, "lan_list");
  // A failed answer, or one without an array, gives null; applyLanguages treats that as no list
  // rather than an empty one.
  return isSuccess(answer) && list.is_array() ? list : Json();
}

bool listsId(const Json &languages, const QString &id)
{
  return std::any_of(languages.begin(), languages.end(),
                     [&id](const Json &language) { return jsonText(jsonAt(language, "id")) == id; });
}

} // namespace

TranslationSettingsDialog::TranslationSettingsDialog(QWidget *parent)
    : FormDialog(QStringLiteral("翻译文章"), Json::object(), parent), m_choice(storedTranslationChoice())
{
  auto *content = new QWidget;
  content->setFixedWidth(kContentWidth);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  m_strip = new QWidget;
  m_strip->setObjectName(QStringLiteral("translationAccounts"));
  m_strip->setAttribute(Qt::WA_StyledBackground, true);
  m_strip->setStyleSheet(QStringLiteral("#translationAccounts { border: 1px solid %1; border-radius: 4px; }")
                             .arg(colorCss(Colors::faintBorder)));
  m_strip->setMinimumHeight(46);
  m_chipGrid = new QGridLayout(m_strip);
  m_chipGrid->setContentsMargins(8, 8, 8, 8);
  m_chipGrid->setSpacing(8);
  m_chipGrid->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  column->addWidget(labeledRow(QStringLiteral("翻译助手"), m_strip, kLabelWidth));

  m_source = new DropdownSelect(QStringLiteral("选择当前文章语言"), jsonText(m_choice["lan_from"]), Json::array());
  m_source->setObjectName(QStringLiteral("sourceLanguage"));
  // Each pick is stored at once, so closing without submitting still keeps it.
  m_source->setOnChanged([this](const QString &id) {
    m_choice["lan_from"] = toStd(id);
    storeTranslationLanguage(true, id);
  });
  column->addWidget(labeledRow(QStringLiteral("源语言"), m_source, kLabelWidth));

  m_target = new DropdownSelect(QStringLiteral("选择翻译后的语言"), jsonText(m_choice["lan_to"]), Json::array());
  m_target->setObjectName(QStringLiteral("targetLanguage"));
  m_target->setOnChanged([this](const QString &id) {
    m_choice["lan_to"] = toStd(id);
    storeTranslationLanguage(false, id);
  });
  column->addWidget(labeledRow(QStringLiteral("目标语言"), m_target, kLabelWidth));

  column->addSpacing(6);
  column->addLayout(
      footer({.submitText = QStringLiteral("翻译"), .onSubmit = [this] { submitChoice(); }, .cancel = false}));
  contentLayout()->addWidget(content);
}

QCoro::Task<void> TranslationSettingsDialog::load()
{
  QPointer<TranslationSettingsDialog> self(this);
  BusyScope spinner;
  // Both requests go out at once; each part of the dialog fills in when its answer is in.
  QCoro::Task<void> languages = loadLanguages(self, jsonText(m_choice["api_name"]), ++m_languageGeneration, false);
  const ApiAccounts found = co_await searchApiAccountsOfType(QStringLiteral("trans"));
  // A failed search still reaches applyAccounts, which then renders the accounts already held
  // (none at first).
  if (!found.ok)
    showErrorToast(found.message);
  if (self)
    self->applyAccounts(found);
  co_await std::move(languages);
}

QCoro::Task<void> TranslationSettingsDialog::loadLanguages(QPointer<TranslationSettingsDialog> self, QString name,
                                                           quint64 generation, bool dropStale)
{
  QCoro::Task<Json> sources = getTranslationLanguages(name, true);
  QCoro::Task<Json> targets = getTranslationLanguages(name, false);
  // Both tasks are created before either is awaited, so the two requests run side by side.
  const Json sourceAnswer = co_await std::move(sources);
  const Json targetAnswer = co_await std::move(targets);
  // Lists of an account chosen before the latest choice are of no use any more.
  if (self && self->m_languageGeneration == generation)
    self->applyLanguages(languagesOf(sourceAnswer), languagesOf(targetAnswer), dropStale);
}

QCoro::Task<void> TranslationSettingsDialog::reloadLanguages(QPointer<TranslationSettingsDialog> self, QString name,
                                                             quint64 generation)
{
  BusyScope spinner;
  co_await loadLanguages(self, name, generation, true);
}

// The stored account is dropped here, once, when the accounts arrive: it is not usable now.
void TranslationSettingsDialog::applyAccounts(const ApiAccounts &found)
{
  // On failure m_accounts keeps what it held, and the chips are rendered either way.
  if (found.ok) {
    m_accounts = found.accounts;
    const QString chosen = jsonText(m_choice["api_name"]);
    // Only a stored name that is found among the accounts with an unusable status is dropped; a
    // name missing from the list is kept.
    const bool unusable = std::any_of(m_accounts.begin(), m_accounts.end(), [&chosen](const Json &account) {
      return nameOf(account) == chosen && !isUsable(account);
    });
    if (!chosen.isEmpty() && unusable) {
      m_choice["api_name"] = "";
      storeTranslationAccount(QString());
    }
  }
  renderChips();
}

// `sources` / `targets` are null when their answer brought no list: the list is then empty, and
// no choice is judged by it.
void TranslationSettingsDialog::applyLanguages(const Json &sources, const Json &targets, bool dropStale)
{
  const struct {
    const Json &languages;
    DropdownSelect *select;
    const char *key;
    bool source;
  } sides[] = {{sources, m_source, "lan_from", true}, {targets, m_target, "lan_to", false}};
  for (const auto &side : sides) {
    const QString chosen = jsonText(m_choice[side.key]);
    // A choice is dropped only on a reload after a new account, only when the answer brought a
    // list, and only when that list lacks a non-empty choice. For example, lan_to "de" against a
    // list of "en" and "fr" is cleared and its key is removed.
    if (dropStale && side.languages.is_array() && !chosen.isEmpty() && !listsId(side.languages, chosen)) {
      m_choice[side.key] = "";
      forgetTranslationLanguage(side.source);
    }
    side.select->setItems(side.languages.is_array() ? side.languages : Json::array());
    side.select->setSelectedId(jsonText(m_choice[side.key]));
  }
}

QCoro::Task<void> TranslationSettingsDialog::chooseAccount(Json account)
{
  // When beginAction yields no action, the press is dropped; the action held here lasts until the
  // coroutine ends.
  std::optional<Action> action = beginAction();
  if (!action)
    co_return;
  QPointer<TranslationSettingsDialog> self(this);
  if (isUsable(account)) {
    select(account);
    co_return;
  }
  // The id is read before the editor opens, because the edited result may differ from the pressed
  // account or be a deletion.
  const qint64 id = jsonInt(jsonAt(account, "id"));
  const std::optional<Json> result = co_await showApiAccountEditDialog(account, false);
  if (!self || !result)
    co_return;
  // The list takes what the editor saved (or loses what it deleted); only a usable account is chosen.
  Json &accounts = self->m_accounts;
  for (auto it = accounts.begin(); it != accounts.end(); ++it) {
    if (jsonInt(jsonAt(*it, "id")) != id)
      continue;
    if (isDeletionResult(result))
      accounts.erase(it);
    else if (result->is_object())
      *it = *result;
    // Only the first entry with that id changes; erase invalidates the iterator, so the loop stops
    // there.
    break;
  }
  if (!isDeletionResult(result) && result->is_object() && isUsable(*result))
    self->select(*result);
  else
    self->renderChips();
}

void TranslationSettingsDialog::select(const Json &account)
{
  const QString name = nameOf(account);
  // The languages are reloaded only for a different name, so pressing the chosen chip again keeps
  // the language choices.
  const bool another = name != jsonText(m_choice["api_name"]);
  m_choice["api_name"] = toStd(name);
  storeTranslationAccount(name);
  renderChips();
  if (another)
    reloadLanguages(QPointer<TranslationSettingsDialog>(this), name, ++m_languageGeneration);
}

void TranslationSettingsDialog::renderChips()
{
  // A chip may be the one whose press led here: it goes once the press is over.
  for (QPushButton *chip : std::as_const(m_chips)) {
    m_chipGrid->removeWidget(chip);
    chip->hide();
    chip->deleteLater();
  }
  m_chips.clear();
  const QString chosen = jsonText(m_choice["api_name"]);
  int index = 0;
  for (const Json &account : m_accounts) {
    QPushButton *chip =
        choiceButton(nameOf(account), nameOf(account) == chosen, [this, account] { chooseAccount(account); });
    chip->setObjectName(QStringLiteral("translationAccount"));
    m_chipGrid->addWidget(chip, index / kChipsPerRow, index % kChipsPerRow);
    m_chips << chip;
    ++index;
  }
}

void TranslationSettingsDialog::submitChoice()
{
  if (isActionRunning() || !validateForm())
    return;
  const std::pair<const char *, QString> required[] = {
      {"api_name", QStringLiteral("请选择翻译助手")},
      {"lan_from", QStringLiteral("请选择源语言")},
      {"lan_to", QStringLiteral("请选择目标语言")},
  };
  // Only the first empty entry is reported, in account, source, target order.
  for (const auto &[key, refusal] : required) {
    if (jsonText(m_choice[key]).isEmpty()) {
      showNoticeToast(refusal);
      return;
    }
  }
  done(m_choice);
}

QCoro::Task<std::optional<Json>> showTranslationSettingsDialog()
{
  auto *dialog = new TranslationSettingsDialog;
  // load is started from the callback and is not awaited there; the result is the map passed to
  // done.
  co_return co_await showLoadingDialog(dialog, [dialog] { dialog->load(); });
}

} // namespace tarvik

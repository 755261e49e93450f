#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace tarvik {

class DropdownSelect;
class FormDialog;
class LabeledCheckbox;
class TextInputField;

// What the AI write dialog and the AI writing options dialog share: the text account (模型) with
// its placeholder, the chosen model's languages, and the fields of the writing settings with their
// command history. The settings map is the record of the dialog's form, so validating the form
// stores the fields into it.
class WritingSettingsPanel : public QWidget {
  Q_OBJECT
public:
  struct Look {
    int labelWidth = 60;
    int commandHeight = 80;
    QString sectionWordsHint = QStringLiteral("数值越大每个章节的字数越多，参考范围：300～1000");
    bool sectionWordsInfo = false; // the advice as an icon's tooltip after the field
    int historyHeight = 300;
  };
  // `rememberChoice`: a usable model chosen here is kept in "text_select_gpt".
  WritingSettingsPanel(FormDialog *dialog, Look look, bool rememberChoice);

  // "模型", placed by the dialog.
  DropdownSelect *accountSelect() const { return m_account; }

  // The accounts ("api.account.search" with "text") under the spinner, `wantedId` preselected when
  // it is listed and usable; then the languages of the selection.
  QCoro::Task<void> loadAccounts(qint64 wantedId);
  // The selected model's languages; the settings' language is kept only when the model offers it.
  QCoro::Task<void> loadLanguages();
  // A pick in 模型 (the entry's id as text); an account that is not usable goes through the account
  // editor first.
  QCoro::Task<void> chooseModel(QString id);
  void chooseLanguage(const QString &id);
  void chooseMode(const QString &mode);
  // "历史指令": a stored map replaces the settings.
  QCoro::Task<void> pickFromHistory();

  Json &settings();
  // Replaces the whole map and shows it.
  void setSettings(Json settings);
  const Json &accounts() const { return m_accounts; }
  qint64 selectedAccountId() const;
  qint64 languageId() const { return m_languageId; }
  const Json &languages() const { return m_languages; }

  // Tests.
  TextInputField *field(const char *key) const;
  DropdownSelect *languageSelect() const { return m_language; }

private:
  void applyAccounts(const Json &list, qint64 wantedId);
  void showAccounts();
  void showLanguages();
  void showSettings();
  QWidget *commandRow();
  Json placeholder() const;

  QPointer<FormDialog> m_dialog;
  Look m_look;
  bool m_rememberChoice;
  Json m_accounts = Json::array();
  Json m_selected;
  Json m_languages = Json::array();
  qint64 m_languageId = 0;
  DropdownSelect *m_account;
  DropdownSelect *m_language;
  LabeledCheckbox *m_simple;
  LabeledCheckbox *m_professional;
  QWidget *m_wordsRow;
  QWidget *m_sectionRows;
  TextInputField *m_role;
  TextInputField *m_style;
  TextInputField *m_command;
  TextInputField *m_words;
  TextInputField *m_section;
  TextInputField *m_sectionWords;
};

// The chips of the chosen article categories with the link that adds one; keeps the choice
// {"cate_keys", "cate_list"} in step with them.
class CategoryChips : public QWidget {
  Q_OBJECT
public:
  explicit CategoryChips(QWidget *parent = nullptr);
  // Shows `choice` (its "cate_keys" and "cate_list").
  void setChoice(const Json &choice);
  const Json &choice() const { return m_choice; }

private:
  Json m_choice;
  QWidget *m_view = nullptr;
};

// The accounts after the account editor closed with `edited` for account `id`: a deletion removes
// the entry (the placeholder stays first in the drop-down), a saved account replaces it. Returns the
// account to select, the saved one when its status is 1, else null (the selection stays).
Json applyEditedAccount(Json &accounts, qint64 id, const std::optional<Json> &edited);

// The outlined "写完后自动发布到网站" box: indigo accent while a publish setting is on, light grey
// while it is off.
QPushButton *publishChoiceBox(std::function<void()> onPressed);
void setPublishChoiceOn(QPushButton *box, bool on);
// A publish setting counts as on when it is a map with something in it.
bool isPublishSettingOn(const Json &setting);

} // namespace tarvik

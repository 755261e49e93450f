#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QGridLayout;
class QPushButton;

namespace tarvik {

struct ApiAccounts;
class DropdownSelect;

// "翻译文章": which translation account translates, and from and into which language. Every choice
// is kept in the settings store the moment it is made (the account by its name only); "翻译"
// closes with {"api_name", "lan_from", "lan_to"}. An account that is not usable yet is set up
// through the account editor from here. The language lists are those of the chosen account:
// choosing another account loads its lists, and a language choice the new lists lack is dropped.
class TranslationSettingsDialog : public FormDialog {
  Q_OBJECT
public:
  explicit TranslationSettingsDialog(QWidget *parent = nullptr);

  // The accounts and the languages of the stored account, under the spinner.
  QCoro::Task<void> load();
  QCoro::Task<void> chooseAccount(Json account);
  void submitChoice();

  // Tests.
  const Json &choice() const { return m_choice; }
  const Json &accounts() const { return m_accounts; }
  QList<QPushButton *> chips() const { return m_chips; }
  DropdownSelect *sourceSelect() const { return m_source; }
  DropdownSelect *targetSelect() const { return m_target; }

private:
  void applyAccounts(const ApiAccounts &found);
  void applyLanguages(const Json &sources, const Json &targets, bool dropStale);
  void select(const Json &account);
  void renderChips();
  static QCoro::Task<void> loadLanguages(QPointer<TranslationSettingsDialog> self, QString name, quint64 generation,
                                         bool dropStale);
  static QCoro::Task<void> reloadLanguages(QPointer<TranslationSettingsDialog> self, QString name, quint64 generation);

  Json m_choice;
  Json m_accounts = Json::array();
  quint64 m_languageGeneration = 0;
  QWidget *m_strip;
  QGridLayout *m_chipGrid;
  QList<QPushButton *> m_chips;
  DropdownSelect *m_source;
  DropdownSelect *m_target;
};

// Opens the dialog over the current page: the choice map after "翻译", nothing when it was closed.
QCoro::Task<std::optional<Json>> showTranslationSettingsDialog();

} // namespace tarvik

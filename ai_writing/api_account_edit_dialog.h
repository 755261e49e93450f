#pragma once

#include "ai_writing/provider_table.h"
#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QHash>

namespace tarvik {

class DropdownSelect;
class TextInputField;
class TextLabel;

// The editor of one AI provider account: the provider's form (chosen by its name), save and,
// for keyed accounts already in use, delete. It works on a copy of the account, so its opener's
// list changes only with what the editor closes with:
// - the saved account as the backend answered it ("account" of "api.account.save"),
// - {"is_del": true} after a deletion,
// - nothing when it is closed otherwise (a failed save or a model chosen meanwhile included).
// With `isNew` the account is the template of a further account of the same provider: id 0, no
// alias, key fields empty.
class ApiAccountEditDialog : public FormDialog {
  Q_OBJECT
public:
  ApiAccountEditDialog(const Json &account, bool isNew, QWidget *parent = nullptr);

  QCoro::Task<std::optional<Json>> submitAccount();
  QCoro::Task<void> removeAccount();
  QCoro::Task<void> openKeyPage();

  bool isNew() const { return m_isNew; }
  bool offersDeletion() const { return m_offersDeletion; }
  // Tests: the text field of a row by its label ("API_KEY", "别名", ...); nullptr when not shown.
  TextInputField *field(const QString &label) const { return m_fields.value(label); }
  DropdownSelect *modelSelect() const { return m_modelSelect; }
  TextLabel *keyPageLink() const { return m_link; }
  // The warning under an address field (nullptr when the form has none).
  QWidget *plainAddressWarning() const { return m_plainAddressWarning; }

private:
  TextInputField *addField(const QString &label, const QString &hint, const std::string &key,
                           TextInputField::Validator check, bool secret);
  void addPlainAddressWarning(TextInputField *address);
  void addModelSelect();
  void addButtons();
  static QCoro::Task<void> removeConfirmed(Action action, qint64 id, QString name);

  Provider m_provider;
  bool m_isNew;
  bool m_offersDeletion;
  QVBoxLayout *m_rows = nullptr;
  QHash<QString, TextInputField *> m_fields;
  DropdownSelect *m_modelSelect = nullptr;
  TextLabel *m_link = nullptr;
  QWidget *m_plainAddressWarning = nullptr;
};

// Opens the editor over the current page; see ApiAccountEditDialog for what it resolves to.
QCoro::Task<std::optional<Json>> showApiAccountEditDialog(Json account, bool isNew = false);
// Whether an editor result is a deletion.
bool isDeletionResult(const std::optional<Json> &result);

} // namespace tarvik

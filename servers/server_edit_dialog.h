#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <optional>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace tarvik {

class DropdownSelect;
class LabeledCheckbox;
class SegmentedChoice;
class TextInputField;

// Opens the server edit dialog: without `values` it adds a server, with a server record it edits
// that server. The dialog works on a working copy of the record; it resolves to the saved record
// exactly as the backend answered it (`host`), or nothing when it was closed without saving.
// Callers put the returned record into their list in place of the one they gave.
QCoro::Task<std::optional<Json>> showServerEditDialog(QWidget *context, std::optional<Json> values = std::nullopt);

// The form behind showServerEditDialog.
class ServerEditDialog : public FormDialog {
  Q_OBJECT
public:
  explicit ServerEditDialog(std::optional<Json> values, QWidget *parent = nullptr);

  // Decrypts the password and loads the key pairs; run once when the dialog opens.
  QCoro::Task<void> loadServerKeyPairs();
  QCoro::Task<void> submitServerForm();
  QCoro::Task<void> createKeyPair();
  void setAuthMode(const QString &mode);

  QString authMode() const { return m_authMode; }
  const Json &serverForm() const { return record(); }
  const Json &keyPairs() const { return m_keyPairs; }

  // Tests.
  TextInputField *addressField() const { return m_address; }
  TextInputField *portField() const { return m_port; }
  TextInputField *passwordField() const { return m_password; }
  TextInputField *aliasField() const { return m_alias; }
  DropdownSelect *keyPairSelect() const { return m_keyPairSelect; }
  QList<LabeledCheckbox *> panelBoxes() const { return m_panelBoxes; }

private:
  static QCoro::Task<void> loadKeyPairs(QPointer<ServerEditDialog> self);
  static QCoro::Task<void> saveUntilDone(QPointer<ServerEditDialog> self, Action action);
  // The form made ready to send (panel and login choice settled), after its fields passed.
  Json readyForm();
  void showAuthMode();
  void showPanelChoice();
  void fillKeyPairSelect();

  bool m_editing;
  QString m_authMode = QStringLiteral("pwd");
  Json m_keyPairs = Json::array();
  TextInputField *m_address = nullptr;
  TextInputField *m_port = nullptr;
  TextInputField *m_user = nullptr;
  SegmentedChoice *m_authChoice = nullptr;
  QWidget *m_passwordRow = nullptr;
  TextInputField *m_password = nullptr;
  QWidget *m_keyPairRow = nullptr;
  QHBoxLayout *m_keyLayout = nullptr;
  DropdownSelect *m_keyPairSelect = nullptr;
  TextInputField *m_alias = nullptr;
  QList<LabeledCheckbox *> m_panelBoxes;
};

} // namespace tarvik

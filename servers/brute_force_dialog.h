#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace tarvik {

class LabeledCheckbox;
class NumberInputField;
class TextInputField;

// Sets the Fail2ban protection of one server. It works on a working copy of the server's settings;
// every successful "执行" records the settings the backend accepted, which the opener then keeps
// (also when the dialog was closed while the request ran).
class BruteForceProtectionDialog : public FormDialog {
  Q_OBJECT
public:
  BruteForceProtectionDialog(const Json &server, std::shared_ptr<std::optional<Json>> applied,
                             QWidget *parent = nullptr);

  QCoro::Task<std::optional<Json>> applyBruteForceProtection(); // "执行"

  // Tests.
  LabeledCheckbox *checkbox(const QString &key) const;
  NumberInputField *numberField(const QString &key) const;
  TextInputField *portField(const QString &key) const;

private:
  QWidget *buildRows();
  LabeledCheckbox *addCheckbox(const char *key, const QString &label);
  NumberInputField *addNumber(const char *key, const QString &hint);
  TextInputField *addPort(const char *key, const QString &hint);
  void redrawStatus();

  Json m_server;
  std::shared_ptr<std::optional<Json>> m_applied;
  QHash<QString, LabeledCheckbox *> m_checkboxes;
  QHash<QString, NumberInputField *> m_numbers;
  QHash<QString, TextInputField *> m_ports;
  LabeledCheckbox *m_on = nullptr;
  LabeledCheckbox *m_off = nullptr;
};

// Fills in the settings of `server` (12, 6, 86400 and "80,443" where they are 0 or empty) and opens
// the dialog. Resolves to the settings last applied successfully, or nothing when none were.
QCoro::Task<std::optional<Json>> showBruteForceProtectionDialog(QWidget *context, Json server);

} // namespace tarvik

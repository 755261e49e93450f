#pragma once

#include "core/base/json.h"
#include "core/controls/form_binding.h"
#include "core/dialogs/alerts.h"

namespace tarvik {

class TextInputField;

// "设置管理员": creates the first administrator, then restarts the page stack so that the
// start-up check leads to the login page. A refused save keeps the alert and its entries.
class FirstAdminAlert : public AlertBox {
  Q_OBJECT
public:
  explicit FirstAdminAlert(QWidget *parent = nullptr);

  TextInputField *usernameField() const { return m_username; }
  TextInputField *passwordField() const { return m_password; }
  TextInputField *repeatField() const { return m_repeat; }
  TextInputField *emailField() const { return m_email; }

  // "保存": validates, then sends "admin.add".
  QCoro::Task<void> save();

  // The e-mail check: nullopt when valid.
  static std::optional<QString> checkEmail(const QString &text);

private:
  FormBinding m_form;
  TextInputField *m_username;
  TextInputField *m_password;
  TextInputField *m_repeat;
  TextInputField *m_email;
};

// Opens the form that creates the first administrator (offered while none exists) and returns at
// once; the form stays until it is saved or closed.
QCoro::Task<void> showFirstAdminAlert();

} // namespace tarvik

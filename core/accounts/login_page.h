#pragma once

#include "core/base/json.h"
#include "core/controls/action_gate.h"
#include "core/controls/form_binding.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace tarvik {

class PageFrame;
class TextInputField;

// Route "/login": user name and password, then the page stack restarts at the home page. The
// "忘记密码?" link resets the password online or with an e-mailed code, as the backend says.
class LoginPage : public FramedPage {
  Q_OBJECT
public:
  explicit LoginPage(QWidget *parent = nullptr);

  QCoro::Task<void> login();
  QCoro::Task<void> forgotPassword();

  // Tests.
  TextInputField *usernameField() const { return m_username; }
  TextInputField *passwordField() const { return m_password; }
  QWidget *forgotLink() const { return m_forgotLink; } // nullptr when none is offered
  QPushButton *loginButton() const { return m_loginButton; }

protected:
  void firstShown() override; // the caret waits in the user name

private:
  static QCoro::Task<void> signIn(ActionGate::Ticket ticket, Json form);
  FormBinding m_form; // the entries the fields accepted: user name and password
  ActionGate m_gate;  // one login (or forgotten-password road) at a time
  TextInputField *m_username;
  TextInputField *m_password;
  QWidget *m_forgotLink = nullptr;
  QPushButton *m_loginButton = nullptr;
};

} // namespace tarvik

#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QPushButton;

namespace tarvik {

class PageFrame;
class TextInputField;

// What the login page keeps while it is shown: the entries the validators copied.
struct LoginPageState {
  Json form{{"username", ""}, {"password", ""}};
};

// Route "/login": user name and password, then the page stack restarts at the home page. The
// "忘记密码?" link resets the password online or with an e-mailed code, as the backend says.
class LoginPage : public QWidget {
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

private:
  LoginPageState m_state;
  PageFrame *m_frame;
  TextInputField *m_username;
  TextInputField *m_password;
  QWidget *m_forgotLink = nullptr;
  QPushButton *m_loginButton = nullptr;
};

} // namespace tarvik
